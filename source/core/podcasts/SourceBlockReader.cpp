/*
 * Opens a WAV file's data chunk, checks that it holds 24-bit PCM or 32-bit float frames, seeks to
 * a start frame, and then reads one block per readBlock call. PCM blocks are handed out straight
 * from the read buffer. Float blocks are converted sample by sample into a second buffer of 3-byte
 * samples, and data() returns whichever buffer applies.
 */
#include "podcasts/SourceBlockReader.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kFullScale24 = 8388608.0f; // 2^23
constexpr std::int32_t kMax24 = 8388607;
constexpr std::int32_t kMin24 = -8388608;
} // namespace

std::int32_t SourceBlockReader::floatTo24(float value)
{
    // A NaN would make the float-to-int cast undefined, so it becomes silence instead.
    if (std::isnan(value))
        return 0;
    const float scaled = std::nearbyint(value * kFullScale24);
    // Clips to the 24-bit range. For example, 1.0 scales to 8388608 and is stored as 8388607, -1.0
    // stays -8388608, and 0.5 gives 4194304.
    if (scaled >= static_cast<float>(kMax24))
        return kMax24;
    if (scaled <= static_cast<float>(kMin24))
        return kMin24;
    return static_cast<std::int32_t>(scaled);
}

bool SourceBlockReader::open(const juce::String& path, std::uint32_t startFrame, int maxBlockFrames)
{
    wave = std::make_unique<CWaveFile>(path);
    if (! wave->IsHeaderValid() || ! wave->FindChunk(FourCC::data, false))
        return false;

    channels = wave->GetChannels();
    blockAlign = wave->GetBlockAlign();
    const int bits = wave->GetBitsPerSample();
    converted = wave->GetFormatTag() == CWaveFile::kFormatFloat && bits == 32;
    const bool pcm24 = wave->GetFormatTag() == CWaveFile::kFormatPcm && bits == 24;
    // Only these two layouts pass, and the frame size must match channels times sample size
    // exactly, so a padded block alignment is refused.
    if (channels <= 0 || (! converted && ! pcm24) || blockAlign != channels * bits / 8)
        return false;
    // A recording cut short may end in part of a frame; callers read whole frames only.

    const std::int64_t offset = static_cast<std::int64_t>(startFrame) * blockAlign;
    if (offset > 0)
    {
        // A start frame at or past the end of the data chunk fails here rather than seeking beyond
        // it; start frame 0 needs no seek.
        if (offset >= wave->GetCurrentChunk()->size || wave->SeekInChunk(offset) != RiffResults::success)
            return false;
    }
    raw.resize(static_cast<size_t>(blockAlign) * static_cast<size_t>(maxBlockFrames) + kSlackBytes);
    if (converted)
        packed.resize(static_cast<size_t>(getFrameBytes()) * static_cast<size_t>(maxBlockFrames) + kSlackBytes);
    return true;
}

bool SourceBlockReader::readBlock(int frames)
{
    const auto bytes = static_cast<std::int64_t>(frames) * blockAlign;
    if (static_cast<size_t>(bytes) > raw.size()
        || wave->ReadChunkData(bytes, raw.data()) != RiffResults::success)
        return false;
    if (converted)
    {
        const int samples = frames * channels;
        auto* out = packed.data();
        for (int i = 0; i < samples; ++i)
        {
            float value;
            std::memcpy(&value, raw.data() + 4 * i, sizeof(value)); // little-endian host
            const std::int32_t s = floatTo24(value);
            // The low byte goes first, so the packed block is little-endian like a 24-bit PCM file
            // and downstream code reads both the same way.
            out[3 * i] = static_cast<std::uint8_t>(s);
            out[3 * i + 1] = static_cast<std::uint8_t>(s >> 8);
            out[3 * i + 2] = static_cast<std::uint8_t>(s >> 16);
        }
    }
    return true;
}
