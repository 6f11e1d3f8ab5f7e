#pragma once

// Several recordings exported into one folder as one job: each under its own
// name, the overall progress over all of them, and a recording that fails
// not stopping the others. Used by the recordings page's job and the
// command-line tool.

#include "podcasts/PodcastExport.h"

#include <functional>
#include <vector>

namespace BatchExport
{
// Why one recording of a batch was not exported, for the one message at the end.
enum class Failure
{
    cardChanged,       // its files are not the ones listed (the card was changed)
    nameTooLong,       // an output's name would pass what file systems take
    replacesRecording, // an output would replace a recording on the card
    empty,             // it holds no audio
    failed             // reading or writing failed; message says how
};

struct FailedRecording
{
    juce::String name;
    Failure why = Failure::failed;
    juce::String message; // for the log and the command line
};

struct Outcome
{
    int exported = 0;
    bool stopped = false; // the rest was not started; the one running left nothing behind
    std::vector<FailedRecording> failures;
};

// The names the recordings are written under, one each: the recording's own
// name, made a file name, with " (2)", " (3)" ... for a name already taken in
// this batch, so no export of the batch replaces another's files.
juce::StringArray baseNames(const std::vector<RecordingInfo>& recordings);

// Every existing file the batch would replace, for the one question before it starts.
juce::Array<juce::File> existingTargets(const juce::File& folder, const std::vector<RecordingInfo>& recordings,
                                        const ExportSettings& settings);

// Runs on the caller's thread. control's progress is the whole batch's, in
// percent, weighted by each recording's length; its stop ends the batch.
// exported hears each recording that was written, as soon as it is.
Outcome run(const juce::File& folder, const std::vector<RecordingInfo>& recordings, const ExportSettings& settings,
            const ExportControl& control,
            const std::function<void(const RecordingInfo&, const ExportResult&)>& exported = {});
} // namespace BatchExport
