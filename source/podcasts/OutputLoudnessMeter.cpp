/*
 * Measures integrated loudness of interleaved audio fed in blocks, either as packed 24-bit bytes
 * or as -1..1 doubles, through a libebur128 state in integrated mode only. The state lives in
 * Meter, which destroys it. If it cannot be created, meter stays null, every add does nothing and
 * integratedLoudness returns minus infinity.
 */
#include "podcasts/OutputLoudnessMeter.h"

#include <ebur128.h>

#include <limits>

namespace
{
constexpr int kScratchFrames = 1024;
}

// Wraps the raw state so the unique_ptr releases it through ebur128_destroy.
struct OutputLoudnessMeter::Meter
{
    ebur128_state* state = nullptr;
    ~Meter()
    {
        if (state != nullptr)
            ebur128_destroy(&state);
    }
};

// scratch holds 1,024 frames of ints for addPacked24, for example 2,048 for stereo. It is
// allocated even when the state cannot be made.
OutputLoudnessMeter::OutputLoudnessMeter(int channelCount, std::uint32_t sampleRate)
    : channels(channelCount), scratch(new int[static_cast<size_t>(kScratchFrames * channelCount)])
{
    auto* state = ebur128_init(static_cast<unsigned>(channelCount), sampleRate, EBUR128_MODE_I);
    if (state != nullptr)
    {
        meter = std::make_unique<Meter>();
        meter->state = state;
    }
}

OutputLoudnessMeter::~OutputLoudnessMeter() = default;

void OutputLoudnessMeter::addPacked24(const std::uint8_t* bytes, int frames)
{
    if (meter == nullptr)
        return;
    // Conversion happens in chunks of at most 1,024 frames: 2,500 frames go as 1,024, 1,024 and
    // 452.
    for (int start = 0; start < frames; start += kScratchFrames)
    {
        const int n = frames - start < kScratchFrames ? frames - start : kScratchFrames;
        // A frame takes 3 × channels bytes, so the chunk starting at frame 1,024 in stereo begins
        // at byte 6,144. Bytes 00 00 40 reach the meter as 0x40000000, half of full scale.
        const std::uint8_t* p = bytes + 3 * channels * start;
        // The sample in the upper 24 bits: the meter reads int as a fraction of 2^31.
        for (int i = 0; i < n * channels; ++i, p += 3)
            scratch[static_cast<size_t>(i)] = static_cast<int>(static_cast<std::uint32_t>(p[0]) << 8
                                                              | static_cast<std::uint32_t>(p[1]) << 16
                                                              | static_cast<std::uint32_t>(p[2]) << 24);
        ebur128_add_frames_int(meter->state, scratch.get(), static_cast<size_t>(n));
    }
}

void OutputLoudnessMeter::addFrames(const double* samples, int frames)
{
    if (meter != nullptr)
        ebur128_add_frames_double(meter->state, samples, static_cast<size_t>(frames));
}

double OutputLoudnessMeter::integratedLoudness() const
{
    double loudness = -std::numeric_limits<double>::infinity();
    // A library error also reads as minus infinity, the same as silence.
    if (meter == nullptr || ebur128_loudness_global(meter->state, &loudness) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return loudness;
}
