/*
 * Runs a multi-recording export as a chain of callbacks: the folder dialog, a check for target
 * files that already exist, one replace question, then runJob, which runs the export thread and
 * reports failures. A PollingPause shared by every callback in the chain is created at the start
 * and ended in finish, which every path reaches once the folder dialog has answered, and which
 * then calls done. folderDialogOpen keeps a second call from opening another dialog while one is
 * up.
 */
#include "recordingspage/BatchExportLauncher.h"

#include "localisation/Localisation.h"
#include "podcastercomms/PollingPause.h"
#include "settings/Settings.h"

#include <memory>

namespace
{
// One folder dialog at a time. Message thread only.
bool folderDialogOpen = false;

using SharedPause = std::shared_ptr<PollingPause>;
using Done = std::function<void(const BatchExportLauncher::Outcome&)>;

// The pause ends before done is called, so done always sees polling resumed.
void finish(const BatchExportLauncher::Outcome& outcome, const Done& done, const SharedPause& pause)
{
    pause->end();
    if (done)
        done(outcome);
}

void runJob(const std::vector<RecordingInfo>& recordings, const ExportSettings& settings, RecordingsDialogs& dialogs,
            BatchExportLauncher::Outcome outcome, const Done& done, const SharedPause& pause)
{
    // started is set only here, so a cancelled folder dialog or a refused replace leaves it false.
    outcome.started = true;
    auto job = std::make_unique<AudioUtils::BatchExportThread>(outcome.folder, recordings, settings);
    // runThread returns once the job ends; a false result is taken as cancellation.
    outcome.cancelled = ! job->runThread();
    // exported and failures are read even after a cancel, covering what finished before it.
    outcome.exported = job->getExported();
    outcome.failures = job->getOutcome().failures;
    // Cancelled, the user knows why the rest was not exported; what failed before still is told.
    if (! outcome.failures.empty())
        dialogs.showMessage(BatchExportLauncher::failureMessage(outcome.failures));
    finish(outcome, done, pause);
}
} // namespace

namespace BatchExportLauncher
{
// Failure::failed, and any value not listed, fall through to the generic text.
juce::String describeFailure(BatchExport::Failure why)
{
    switch (why)
    {
        case BatchExport::Failure::cardChanged: return TRANS("Its files changed since the list was read (was the card changed?)");
        case BatchExport::Failure::nameTooLong: return TRANS("The name is too long");
        case BatchExport::Failure::replacesRecording: return TRANS("It would replace a recording on the card");
        case BatchExport::Failure::empty: return TRANS("It holds no audio");
        case BatchExport::Failure::failed: break;
    }
    return TRANS("Its files could not be written");
}

juce::String failureMessage(const std::vector<BatchExport::FailedRecording>& failures)
{
    juce::StringArray lines;
    for (const auto& failure : failures)
        lines.add(fillIn(TRANS("{name}: {reason}"), { { "name", failure.name }, { "reason", describeFailure(failure.why) } }));
    // For two failures: the heading, a blank line, then one "name: reason" line for each.
    return TRANS("These recordings were not exported:") + "\n\n" + lines.joinIntoString("\n");
}

void exportRecordings(std::vector<RecordingInfo> recordings, RecordingsDialogs& dialogs, std::function<void(const Outcome&)> done)
{
    // An empty list or an open dialog returns before any pause is made, and done is not called.
    if (folderDialogOpen || recordings.empty())
        return;
    folderDialogOpen = true;
    // Shared, so every callback copy holds the same pause and finish ends it once.
    auto pause = std::make_shared<PollingPause>();
    const auto start = Settings::getInstance()->getLastSavePosition();
    // dialogs is captured by reference, so it must outlive both the folder dialog and the replace
    // question.
    dialogs.chooseFolder(start, [recordings, &dialogs, done, pause](const juce::File& folder) {
        // Cleared as soon as the folder dialog answers, whatever the answer.
        folderDialogOpen = false;
        Outcome outcome;
        // A cancelled dialog gives an empty File; that, or a path that is not a directory, ends
        // with started false.
        if (folder == juce::File() || ! folder.isDirectory())
        {
            finish(outcome, done, pause);
            return;
        }
        outcome.folder = folder;
        // The folder is remembered before the replace question, so it is kept even if the user
        // then cancels.
        Settings::getInstance()->setLastSavePosition(folder);
        const auto settings = Settings::getInstance()->getExportSettings();
        juce::StringArray replaced;
        // Only file names go into the question, not full paths.
        for (const auto& file : BatchExport::existingTargets(folder, recordings, settings))
            replaced.add(file.getFileName());
        if (replaced.isEmpty())
        {
            runJob(recordings, settings, dialogs, outcome, done, pause);
            return;
        }
        dialogs.askOkCancel(TRANS("These files already exist. Replace them?") + "\n\n" + replaced.joinIntoString("\n"),
                            TRANS("OK"), TRANS("Cancel"), [recordings, settings, &dialogs, outcome, done, pause](bool replace) {
                                if (replace)
                                    runJob(recordings, settings, dialogs, outcome, done, pause);
                                else
                                    finish(outcome, done, pause);
                            });
    });
}
} // namespace BatchExportLauncher
