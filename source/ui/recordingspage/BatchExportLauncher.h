#pragma once

#include "exportjob/BatchExportThread.h"
#include "recordingspage/RecordingsDialogs.h"

#include <functional>
#include <vector>

// Exporting several recordings from the page: one folder dialog, one question
// naming every file that would be replaced, one job behind one progress
// panel, and at the end one message naming those that failed and why. The
// console's polling is paused throughout, as for a single export.
namespace BatchExportLauncher
{
struct Outcome
{
    bool started = false; // a folder was chosen and the job ran
    bool cancelled = false;
    juce::File folder;
    std::vector<RecordingInfo> exported;
    std::vector<BatchExport::FailedRecording> failures;
};

// Why a recording failed, as the message at the end says it.
juce::String describeFailure(BatchExport::Failure why);
// The one message for the failures: a line each, the recording's name and why.
juce::String failureMessage(const std::vector<BatchExport::FailedRecording>& failures);

// Message thread. done (optional) hears how it ended, after polling resumed.
// While its folder dialog is open, another call does nothing (and done is not called).
void exportRecordings(std::vector<RecordingInfo> recordings, RecordingsDialogs& dialogs,
                      std::function<void(const Outcome&)> done = {});
} // namespace BatchExportLauncher
