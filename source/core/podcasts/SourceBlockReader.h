#pragma once

#include "filesystem/CWaveFile.h"

#include <memory>
#include <vector>

// Reads one recording file's frames in blocks and hands them out as packed
// 24-bit little-endian samples. Float recordings are converted on the way
// (rounded and clipped), so everything downstream sees one sample format.
class SourceBlockReader
{
public:
    static constexpr int kBytesOut = 3;
    // Readable bytes past the end of a block, so the last sample can be
    // loaded as a 32-bit word like every other.
    static constexpr int kSlackBytes = 1;

    // Opens path and positions at startFrame; false when the file is unusable.
    bool open(const juce::String& path, std::uint32_t startFrame, int maxBlockFrames);

    // Reads frames (≤ the block size) into the internal buffer.
    bool readBlock(int frames);

    // The block just read, channels × 3 bytes per frame.
    const std::uint8_t* data() const { return converted ? packed.data() : raw.data(); }
    int getChannels() const { return channels; }
    int getFrameBytes() const { return channels * kBytesOut; }
    // Bytes a frame takes in the file, as read.
    int getBlockAlign() const { return blockAlign; }

    static std::int32_t floatTo24(float value);

private:
    std::unique_ptr<CWaveFile> wave;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> packed;
    int channels = 0;
    int blockAlign = 0;
    bool converted = false;
};
