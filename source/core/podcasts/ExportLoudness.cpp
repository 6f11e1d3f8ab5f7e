/*
 * Measures the EBU R 128 loudness of output 0 and applies the gain derived from it.
 * measureLoudness reads each source file block by block into interleaved doubles and feeds the
 * meter through ShortTermLoudness. readLoudnessFigures then fills the result, and decideGain turns
 * it into a gain and an optional limiter. During export, applyGain rescales 24-bit blocks in
 * place.
 */
#include "podcasts/ExportLoudness.h"

#include "podcasts/ExportStages.h"
#include "podcasts/ShortTermLoudness.h"

#include <algorithm>
#include <cmath>

namespace ExportStages
{
ebur128_state* openLoudnessMeter(std::uint32_t sampleRate)
{
    return ebur128_init(2, sampleRate,
                        EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                            | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
}

void readLoudnessFigures(ebur128_state* state, LoudnessResult& result)
{
    ebur128_loudness_global(state, &result.integratedLoudness);
    double peak = 0.0;
    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double truePeak = 0.0, samplePeak = 0.0;
        ebur128_true_peak(state, channel, &truePeak);
        ebur128_sample_peak(state, channel, &samplePeak);
        // The peak is the highest true peak or sample peak seen on either channel.
        peak = std::max({ peak, truePeak, samplePeak });
    }
    // Fully silent input leaves peak at 0, so the figure becomes minus infinity dB.
    result.peak = 20.0 * std::log10(peak);
    ebur128_loudness_range(state, &result.loudnessRange);
    result.measured = true;
}

void decideGain(LoudnessResult& loudness, const ExportSettings& settings, std::uint32_t sampleRate)
{
    // Silence measures as minus infinity. In that case the gain, the limiter and the output meter
    // are all left untouched.
    if (std::isinf(loudness.integratedLoudness))
        return;
    // Example: a target of -16 and a measured -20 give +4 dB. A -3 dBFS peak would then reach +1,
    // and the limiter is made whenever that sum passes kLimiterThresholdDb.
    loudness.gain = settings.loudnessTarget - loudness.integratedLoudness;
    if (loudness.gain + loudness.peak > PodcastExport::kLimiterThresholdDb)
    {
        loudness.limiter = std::make_unique<LimiterStereoDspProcess>(sampleRate);
        loudness.limiterUsed = true;
    }
    loudness.outputMeter = std::make_unique<OutputLoudnessMeter>(2, sampleRate);
}

void applyGain(std::uint8_t* bytes, int frames, int channels, LoudnessResult& loudness, std::vector<double>& scratch)
{
    // Converts decibels to a linear factor; +6 dB is about 1.995.
    const double g = std::pow(10.0, loudness.gain / 20.0);
    const int samples = frames * channels;
    // Without a limiter, samples are scaled directly in integer range. With one, they are scaled
    // to unit range, limited, and scaled back.
    if (loudness.limiter == nullptr)
    {
        for (int i = 0; i < samples; ++i)
            store24(bytes + 3 * i, toInt32(load24(bytes + 3 * i) * g));
        return;
    }
    for (int i = 0; i < samples; ++i)
        scratch[static_cast<size_t>(i)] = load24(bytes + 3 * i) * kToUnit * g;
    loudness.limiter->processStereo(scratch.data(), frames);
    for (int i = 0; i < samples; ++i)
        store24(bytes + 3 * i, toInt32(scratch[static_cast<size_t>(i)] * kFromUnit));
}
} // namespace ExportStages

namespace PodcastExport
{
bool measureLoudness(const RecordingInfo& recording, const std::vector<ExportTrack>& outputs, LoudnessResult& result,
                     const ExportControl& control)
{
    using namespace ExportStages;
    // The meter is stereo only, so a first output of any other width cannot be measured.
    if (outputs.empty() || outputs[0].channels != 2)
        return false;
    auto* meter = openLoudnessMeter(recording.sampleRate);
    if (meter == nullptr)
        return false;
    // The deleter destroys the meter on every return path, including the early ones below.
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> owner(meter, [](ebur128_state* s) { ebur128_destroy(&s); });

    std::vector<double> frames(static_cast<size_t>(2 * kBlockFrames));
    ShortTermLoudness series(recording.sampleRate);
    std::uint64_t done = 0;
    for (size_t f = 0; f < static_cast<size_t>(recording.files.size()); ++f)
    {
        if (stopRequested(control))
            return false;
        SourceBlockReader source;
        if (! source.open(recording.files[static_cast<int>(f)], 0, kBlockFrames))
            return false;
        // A file with no entry in framesPerFile contributes no frames.
        std::uint32_t left = f < recording.framesPerFile.size() ? recording.framesPerFile[f] : 0;
        while (left > 0)
        {
            if (stopRequested(control))
                return false;
            // Blocks never exceed kBlockFrames, the size the reader was opened with and the
            // capacity of the frames buffer.
            const int n = static_cast<int>(std::min<std::uint32_t>(left, kBlockFrames));
            if (! source.readBlock(n))
                return false;
            noteSourceRead(control, source, n);
            const std::uint8_t* in = source.data();
            // Two values per frame are converted. Stepping by the reader's frame size keeps each
            // frame aligned.
            for (int i = 0; i < n; ++i, in += source.getFrameBytes())
                toDoubles(in, 2, frames.data() + 2 * i);
            // If the short-term series fails, the whole measurement fails.
            if (! series.add(meter, frames.data(), static_cast<size_t>(n), 2))
                return false;
            left -= static_cast<std::uint32_t>(n);
            done += static_cast<std::uint64_t>(n);
            // Progress counts frames across all files against the recording's total.
            reportProgress(control, done, recording.totalFrames);
        }
    }

    // The figures are read only after every file completes, so any early return leaves result
    // unfilled.
    readLoudnessFigures(meter, result);
    result.shortTermBefore = series.getValues();
    return true;
}
} // namespace PodcastExport
