#pragma once

#include "podcasts/PodcastExport.h"
#include "podcasts/ShortTermLoudness.h"

#include <ebur128.h>

#include <cstdint>
#include <memory>
#include <vector>

class CWaveFile;

namespace ExportStages
{
struct ExportOutputs;

// Takes output 0's frames during the card pass: measures them and keeps them,
// unnormalised, in a local file for the mix pass, together with any other
// output the mix pass is to write. The meter is fed in the
// same blocks as a separate measuring pass would feed it (1,024 frames from
// each card file's start), so the figures, and the gain, are the same.
class MixTap
{
public:
    MixTap();
    ~MixTap();

    // Byte ranges of a tapped frame the copy keeps, output 0's first.
    struct Range
    {
        int offset, width;
    };

    bool open(const juce::File& copy, const RecordingInfo& source, std::vector<Range> keep);

    // frames of frameBytes each, output 0's two samples first in each.
    bool add(const std::uint8_t* frames, int count, int frameBytes);

    // Closes the local copy and fills the loudness figures.
    bool finish(LoudnessResult& result, ExportOutputs& outputs);

    // Why the copy could not be written, if it could not.
    juce::String getWriteError() const;

private:
    std::uint64_t firstFrames() const;
    bool flush();

    const RecordingInfo* recording = nullptr;
    ebur128_state* meter = nullptr;
    std::unique_ptr<ShortTermLoudness> series; // fed with the meter
    std::unique_ptr<CWaveFile> writer;
    std::vector<double> staging; // 2 × kBlockFrames
    std::vector<Range> kept;
    int keptBytes = 0;
    std::vector<std::uint8_t> packed; // keptBytes × kBlockFrames
    int staged = 0;
    size_t fileIndex = 0;
    std::uint64_t leftInFile = 0;
};
} // namespace ExportStages
