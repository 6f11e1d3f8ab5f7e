#pragma once

#include "podcasts/PodcastExport.h"
#include "podcasts/RecordingInfo.h"
#include "threadwithprogress/ThreadWithProgress.h"

namespace AudioUtils
{
// Exports one recording from the console's card, one file per track, behind
// the progress panel. A cancelled export leaves no files behind.
class DeinterleavePodcastThread : public ThreadWithProgress
{
public:
    DeinterleavePodcastThread(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName);
    ~DeinterleavePodcastThread() override;

    // The base class deletes the files of a cancelled export before threadComplete.
    void run() override;

    bool succeeded() const { return success.load(); }
    // What the finished export reported (cut short, empty, why it failed). Read after the job ends.
    const ExportResult& getResult() const { return result; }

    // What the loudness stage measured and did to the mix; read once the job has ended.
    struct LoudnessSummary
    {
        bool measured = false;
        double integratedLoudness = 0.0; // LUFS, before
        double peak = 0.0;               // dBTP, before
        double loudnessRange = 0.0;      // LU
        double gain = 0.0;               // dB applied to the mix
        bool limited = false;
        double outputLoudness = 0.0;     // LUFS of the mix as written, measured
        bool outputMeasured = false;
        double target = 0.0;             // LUFS the export aimed at
        // Short-term loudness of the mix (LUFS, one a second), as read and as written.
        std::vector<float> shortTermBefore, shortTermAfter;
    };
    LoudnessSummary getLoudness() const { return loudness; }

    // The podcast icon with its black redrawn to stand out on the panel.
    static std::unique_ptr<juce::Drawable> createIcon(bool darkBackground);

    // The export on a job thread: the settings store's options, stopped by
    // job's exit flag, a failure written to the log. What run() does.
    static bool exportOnThread(juce::Thread& job, const juce::File& folder, const RecordingInfo& recording,
                               const juce::String& baseName, std::function<void(float)> progress,
                               ExportResult* result = nullptr);

private:
    std::atomic<bool> success { false };
    ExportResult result; // written by run(), read once the job has ended
    const juce::File folder;
    const RecordingInfo recording;
    const juce::String baseName;
    LoudnessSummary loudness; // written by run() only, read after the job has ended
};
} // namespace AudioUtils
