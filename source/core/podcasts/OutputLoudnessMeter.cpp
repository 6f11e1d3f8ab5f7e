/*
 * Output samples reach libebur128 through a bounded queue served by a thread of its own. The add
 * methods copy each block, packed 24-bit or doubles, and queue it; the meter thread pops blocks
 * one by one and converts them before handing them to ShortTermLoudness with the library state.
 * finish marks the queue ended, and the thread drains every block still queued before it returns.
 * Only after that do the two result methods read the library state and the series.
 */
#include "podcasts/OutputLoudnessMeter.h"

#include "podcasts/ShortTermLoudness.h"

#include <ebur128.h>

#include <limits>

namespace
{
// Blocks waiting for the meter; a writer that outruns it waits here rather
// than piling up memory.
constexpr size_t kMaxPendingBlocks = 256;
} // namespace

struct OutputLoudnessMeter::Meter
{
    ebur128_state* state = nullptr;
    ~Meter()
    {
        if (state != nullptr)
            ebur128_destroy(&state);
    }
};

OutputLoudnessMeter::OutputLoudnessMeter(int channelCount, std::uint32_t sampleRate)
    : juce::Thread("Output Meter"), channels(channelCount)
{
    // When the library refuses these channels or this rate, meter stays null and no thread is
    // started: every add is ignored, integratedLoudness gives minus infinity and shortTermLoudness
    // an empty series.
    auto* state = ebur128_init(static_cast<unsigned>(channelCount), sampleRate, EBUR128_MODE_I | EBUR128_MODE_S);
    if (state == nullptr)
        return;
    meter = std::make_unique<Meter>();
    meter->state = state;
    series = std::make_unique<ShortTermLoudness>(sampleRate);
    startThread();
}

OutputLoudnessMeter::~OutputLoudnessMeter()
{
    finish();
}

void OutputLoudnessMeter::addPacked24(const std::uint8_t* bytes, int frames)
{
    if (meter == nullptr || frames <= 0)
        return;
    Block block;
    // Three bytes per sample per channel, copied so the caller may reuse its buffer: 1,024 stereo
    // frames are 6,144 bytes.
    block.packed.assign(bytes, bytes + 3 * channels * frames);
    block.frames = frames;
    push(std::move(block));
}

void OutputLoudnessMeter::addFrames(const double* samples, int frames)
{
    if (meter == nullptr || frames <= 0)
        return;
    Block block;
    block.samples.assign(samples, samples + channels * frames);
    block.frames = frames;
    push(std::move(block));
}

void OutputLoudnessMeter::push(Block block)
{
    std::unique_lock<std::mutex> guard(lock);
    // The meter thread notifies after each pop, so a full queue wakes the writer as soon as one
    // block has gone.
    changed.wait(guard, [this] { return pending.size() < kMaxPendingBlocks; });
    pending.push_back(std::move(block));
    // notify_all because one condition variable serves both the waiting writer and the waiting
    // meter thread.
    changed.notify_all();
}

void OutputLoudnessMeter::run()
{
    for (;;)
    {
        Block block;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] { return ! pending.empty() || ended; });
            // The queue can only be empty here once ended is set, so blocks queued before finish
            // are still measured before the thread returns.
            if (pending.empty())
                return;
            block = std::move(pending.front());
            pending.pop_front();
            changed.notify_all();
        }
        // Measured outside the lock so the writer can queue further blocks meanwhile.
        measure(block);
    }
}

void OutputLoudnessMeter::measure(const Block& block)
{
    if (! block.samples.empty())
    {
        series->add(meter->state, block.samples.data(), static_cast<size_t>(block.frames), channels);
        return;
    }
    // The 24-bit sample as a fraction of full scale, as the WAV file holds it.
    constexpr double kToUnit = 1.0 / 8388608.0;
    scratch.resize(block.packed.size() / 3);
    const std::uint8_t* p = block.packed.data();
    for (auto& sample : scratch)
    {
        // The three little-endian bytes go into the top 24 bits and the arithmetic shift by 8
        // carries the sign down: bytes 00 00 80 become 0x80000000, then -8388608, which is -1.0;
        // bytes ff ff ff become -1.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                                     | static_cast<std::uint32_t>(p[2]) << 24) >> 8;
        sample = value * kToUnit;
        p += 3;
    }
    series->add(meter->state, scratch.data(), static_cast<size_t>(block.frames), channels);
}

void OutputLoudnessMeter::finish()
{
    if (finished)
        return;
    // Unlocked because only the adding thread calls finish, directly or from the destructor or the
    // result methods, so a second call returns here.
    finished = true;
    {
        const std::lock_guard<std::mutex> guard(lock);
        ended = true;
    }
    changed.notify_all();
    // No timeout: run leaves by itself once the queue is drained, so this waits for the last block
    // to be measured.
    stopThread(-1);
}

double OutputLoudnessMeter::integratedLoudness()
{
    finish();
    double loudness = -std::numeric_limits<double>::infinity();
    if (meter == nullptr || ebur128_loudness_global(meter->state, &loudness) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return loudness;
}

std::vector<float> OutputLoudnessMeter::shortTermLoudness()
{
    finish();
    return series != nullptr ? series->getValues() : std::vector<float>();
}
