#pragma once

#include "exportjob/DeinterleavePodcastThread.h"
#include "recordingspage/RecordingsDialogs.h"

#include <functional>

// Exporting a recording from the page: the save dialog, then the export job
// behind the progress panel, with the console's polling paused throughout so
// the card's mount changes are not taken for a new card.
namespace PodcastExportLauncher
{
struct Outcome
{
    bool started = false;   // a file was chosen and the job ran
    bool cancelled = false;
    bool succeeded = false;
    juce::File folder;
    juce::String baseName;
    AudioUtils::DeinterleavePodcastThread::LoudnessSummary loudness;
};

// The save dialog's pattern for the export format now chosen.
juce::String filePattern();
// Where the save dialog opens: the last export's folder, else Documents, else the home folder.
juce::File startFolder();

// The names of the existing outputs the user is asked about: all but the file
// chosen in the save dialog, which the dialog asked about itself.
juce::StringArray filesToConfirm(const juce::Array<juce::File>& existing, const juce::File& chosen);

// Message thread. done (optional) hears how it ended, after polling resumed.
// An export that would replace existing files asks first, naming them.
// While an export's save dialog is open, another call does nothing (and done is not called).
void exportPodcast(const RecordingInfo& recording, RecordingsDialogs& dialogs,
                   std::function<void(const Outcome&)> done = {});
} // namespace PodcastExportLauncher
