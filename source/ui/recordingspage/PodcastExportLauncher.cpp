#include "recordingspage/PodcastExportLauncher.h"

#include "podcastercomms/PollingPause.h"
#include "podcasts/PodcastExport.h"
#include "settings/Settings.h"
#include "storage/FileNames.h"

#include <memory>

namespace
{
// One save dialog at a time: a second Export while it is open would pull the
// dialog away from under the user. Message thread only.
bool saveDialogOpen = false;
} // namespace

namespace PodcastExportLauncher
{
juce::String filePattern()
{
    return Settings::getInstance()->exportOptions.getFormat() == ExportOptions::formatWav ? "*.wav" : "*.mp3";
}

juce::File startFolder()
{
    // The last export's folder while it exists, else Documents, else home.
    return Settings::getInstance()->getLastSavePosition();
}

namespace
{
// The polls stay paused from the save dialog to the end of the export, or
// until the user has said no.
using SharedPause = std::shared_ptr<PollingPause>;

void finish(const Outcome& outcome, const std::function<void(const Outcome&)>& done, const SharedPause& pause)
{
    pause->end();
    if (done)
        done(outcome);
}

void runJob(const RecordingInfo& recording, RecordingsDialogs& dialogs, Outcome outcome,
            const std::function<void(const Outcome&)>& done, const SharedPause& pause)
{
    outcome.started = true;
    auto job = std::make_unique<AudioUtils::DeinterleavePodcastThread>(outcome.folder, recording, outcome.baseName);
    outcome.cancelled = ! job->runThread();
    outcome.succeeded = job->succeeded();
    outcome.loudness = job->getLoudness();
    if (! outcome.cancelled && ! outcome.succeeded)
        dialogs.showMessage(TRANS("Error downloading podcast"));
    else if (outcome.succeeded && job->getResult().cutShort)
        dialogs.showMessage(TRANS("This recording was cut short, perhaps by a power cut: everything it holds was exported."));
    finish(outcome, done, pause);
}
} // namespace

juce::StringArray filesToConfirm(const juce::Array<juce::File>& existing, const juce::File& chosen)
{
    juce::StringArray names;
    for (const auto& file : existing)
        if (file != chosen)
            names.add(file.getFileName());
    return names;
}

void exportPodcast(const RecordingInfo& recording, RecordingsDialogs& dialogs, std::function<void(const Outcome&)> done)
{
    if (saveDialogOpen)
        return;
    saveDialogOpen = true;
    auto pause = std::make_shared<PollingPause>();
    // A user's name may hold a slash or be "..": it names a file, never a path.
    auto fileName = FileNames::sanitise(recording.name);
    if (fileName.containsOnly("."))
        fileName = "Podcast";
    const auto start = startFolder().getChildFile(fileName);
    dialogs.chooseFileToSave(start, filePattern(), [recording, &dialogs, done, pause](const juce::File& chosen) {
        saveDialogOpen = false;
        Outcome outcome;
        if (chosen == juce::File())
        {
            finish(outcome, done, pause);
            return;
        }
        outcome.folder = chosen.getParentDirectory();
        outcome.baseName = PodcastExport::baseNameFromChosenFile(chosen);
        Settings::getInstance()->setLastSavePosition(outcome.folder);

        const auto check = PodcastExport::checkTargets(outcome.folder, recording, outcome.baseName,
                                                       Settings::getInstance()->getExportSettings());
        if (check.problem == TargetCheck::Problem::nameTooLong)
        {
            juce::Logger::writeToLog(check.message);
            dialogs.showMessage(TRANS("The name is too long"));
            finish(outcome, done, pause);
            return;
        }
        // The save dialog asked about the file it names; the other outputs of
        // a multitrack export are asked about here, by name.
        const auto replaced = filesToConfirm(check.existing, chosen);
        if (check.problem != TargetCheck::Problem::none || replaced.isEmpty())
        {
            runJob(recording, dialogs, outcome, done, pause);
            return;
        }
        dialogs.askOkCancel(TRANS("These files already exist. Replace them?") + "\n\n" + replaced.joinIntoString("\n"),
                            TRANS("OK"), TRANS("Cancel"), [recording, &dialogs, outcome, done, pause](bool replace) {
                                if (replace)
                                    runJob(recording, dialogs, outcome, done, pause);
                                else
                                    finish(outcome, done, pause);
                            });
    });
}
} // namespace PodcastExportLauncher
