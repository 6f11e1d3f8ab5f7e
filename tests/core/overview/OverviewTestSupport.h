#pragma once

#include "core/export/ExportTestSupport.h"

namespace OverviewTest
{
// A 24-bit sample of its own for every channel and frame, each channel at its
// own level, so a lane mixed up with another shows.
inline std::int32_t sample(int channel, std::uint32_t frame)
{
    std::uint32_t h = frame * 2654435761u ^ static_cast<std::uint32_t>(channel + 1) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const std::int32_t full = static_cast<std::int32_t>(h % 16777213u) - 8388606; // within ±(2^23 - 2)
    return full / (channel + 1);
}

// A recording of those samples in parts of framesPerPart frames, discovered as the page would.
inline RecordingInfo writeRecording(const juce::File& root, int channels, std::uint32_t frames,
                                    std::uint32_t framesPerPart, const std::vector<std::uint32_t>& markers = {})
{
    ExportTest::forgetUserData();
    CardFixture::Recording r;
    r.channels = channels;
    r.samples = [](int channel, std::uint32_t frame) { return sample(channel, frame) / 8388607.0; };
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(root), "REC", r, frames, framesPerPart, markers);
    return ExportTest::discoverOne(root);
}

inline std::uint64_t audioBytes(const RecordingInfo& recording)
{
    return static_cast<std::uint64_t>(recording.totalFrames) * static_cast<std::uint64_t>(recording.channels) * 3u;
}
} // namespace OverviewTest
