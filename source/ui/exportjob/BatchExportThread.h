#pragma once

#include "podcasts/BatchExport.h"
#include "threadwithprogress/ThreadWithProgress.h"

#include <vector>

namespace AudioUtils
{
// Exports several recordings into one folder behind one progress panel, the
// time remaining counted over all of them. Cancel removes what the running
// export had staged; the recordings already finished stay.
class BatchExportThread : public ThreadWithProgress
{
public:
    BatchExportThread(const juce::File& folder, std::vector<RecordingInfo> recordings, const ExportSettings& settings);
    ~BatchExportThread() override;

    void run() override;

    // Read once the job has ended.
    const BatchExport::Outcome& getOutcome() const { return outcome; }
    const std::vector<RecordingInfo>& getExported() const { return exported; }

    // "Exporting 3 recordings", in the interface language; one recording's name alone.
    static juce::String titleFor(const std::vector<RecordingInfo>& recordings);

private:
    const juce::File folder;
    const std::vector<RecordingInfo> recordings;
    const ExportSettings settings;
    BatchExport::Outcome outcome;        // written by run(), read after the job ended
    std::vector<RecordingInfo> exported; // written by run(), read after the job ended
};
} // namespace AudioUtils
