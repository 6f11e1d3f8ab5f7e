/*
 * Limits a stereo stream with lookahead. The gain is computed from the newest frame's peak but
 * applied to the frame kLookaheadFrames older, taken from a ring buffer. Parameters are normalised
 * values mapped to decibels and times. computeGain follows, in dB, how far level plus threshold
 * rises above the ceiling: the envelope attacks toward that excess and holds it, then releases
 * toward a held level that drops by releaseStep per sample but never below a slow average. The
 * resulting gain brings the output to outputDb minus the envelope.
 */
#include "podcasts/LimiterStereoDspProcess.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSilenceLevel = 1.0e-5f;
constexpr float kSilenceDb = -100.0f;
constexpr float kReleaseWindowSeconds = 0.05f;
// The release step is fixed at construction for 48 kHz, whatever the rate.
constexpr float kConstructionReleaseRate = 48000.0f;
} // namespace

LimiterDspProcess::LimiterDspProcess(double rate)
{
    sampleRate = static_cast<float>(rate);
    attackSampleRate = sampleRate;
    releaseSampleRate = sampleRate;
    thresholdDb = thresholdParameter * thresholdRange + thresholdMinimum;
    thresholdLinear = std::pow(10.0f, thresholdDb / 20.0f);
    attackTime = attackMinimumTime * std::pow(10.0f, attackDecades * attackParameter);
    attackCoeff = attackCoefficient(attackTime, attackSampleRate);
    releaseMix = 0.5f;
    // 7 / (48000 * 0.05) = 7 / 2400, about 0.0029 dB per sample.
    releaseStep = 7.0f / (1.0f * kConstructionReleaseRate * kReleaseWindowSeconds);
    outputDb = outputParameter * outputRange + outputMinimum;
    outputLinear = std::pow(10.0f, outputDb / 20.0f);
}

float LimiterDspProcess::attackCoefficient(float seconds, float rate)
{
    const float omega = 5.0f / (seconds * rate);
    const float c = std::cos(omega);
    // For small omega this is close to omega: an attack of 5 ms at 48 kHz gives omega = 5 / 240 ≈
    // 0.0208 and a coefficient of about 0.0206.
    return c - 1.0f + std::sqrt(c * c - 4.0f * c + 3.0f);
}

void LimiterDspProcess::setParameter(int index, float value)
{
    switch (index)
    {
        case threshold:
            thresholdParameter = value;
            thresholdDb = value * thresholdRange + thresholdMinimum;
            thresholdLinear = std::pow(10.0f, thresholdDb / 20.0f);
            break;
        case attack:
            attackParameter = value;
            attackTime = attackMinimumTime * std::pow(10.0f, attackDecades * value);
            attackCoeff = attackCoefficient(attackTime, attackSampleRate);
            break;
        case release:
        {
            releaseParameter = value;
            // length equals 40 to the power value, times 0.05 s of samples: at 48 kHz, 2400
            // samples at value 0 and 96000 at value 1.
            const float length = std::pow(10.0f, std::log10(40.0f) * value) * releaseSampleRate * kReleaseWindowSeconds;
            // Only modes 0, 1 and 2 are handled; any other mode keeps the previous mix and step.
            if (releaseMode == 0)
            {
                releaseMix = 6.0f / length;
                releaseStep = 24.0f / length;
            }
            else if (releaseMode == 1)
            {
                releaseMix = 0.5f;
                releaseStep = 7.0f / length;
            }
            else if (releaseMode == 2)
            {
                releaseStep = 0.5f;
                releaseMix = 3.5f / length;
            }
            break;
        }
        case outputLevel:
            outputParameter = value;
            outputDb = value * outputRange + outputMinimum;
            outputLinear = std::pow(10.0f, outputDb / 20.0f);
            break;
        default:
            break;
    }
}

float LimiterDspProcess::getParameter(int index)
{
    switch (index)
    {
        case threshold: return thresholdParameter;
        case attack: return attackParameter;
        case release: return releaseParameter;
        case outputLevel: return outputParameter;
        default: return 0.0f;
    }
}

float LimiterDspProcess::computeGain(float level)
{
    // Levels below 1e-5 are treated as -100 dB, which also keeps log10 away from zero.
    const float levelDb = level < kSilenceLevel ? kSilenceDb : 20.0f * std::log10(level);
    const float over = std::max(0.0f, levelDb + thresholdDb - ceilingDb);

    // The slow average rises by 1e-4 of the gap per sample and falls at half that rate.
    if (over >= slowAverage)
        slowAverage = 0.9999f * slowAverage + 0.0001f * over;
    else
        slowAverage = 0.99995f * slowAverage + 0.00005f * over;

    if (over >= envelope)
    {
        envelope = (1.0f - attackCoeff) * envelope + attackCoeff * over;
        holdLevel = envelope;
    }
    else
    {
        // The release glides toward the held level, which drops by releaseStep each sample but
        // stays at or above slowAverage.
        envelope = (1.0f - releaseMix) * envelope + releaseMix * holdLevel;
        holdLevel -= releaseStep;
        if (slowAverage > holdLevel)
            holdLevel = slowAverage;
    }
    // An envelope of 0 gives the output level itself; an envelope of 6 gives the output level
    // minus 6 dB.
    return std::pow(10.0f, (outputDb - envelope) / 20.0f);
}

LimiterStereoDspProcess::LimiterStereoDspProcess(double rate) : LimiterDspProcess(rate) {}

void LimiterStereoDspProcess::processStereo(double* frames, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float left = static_cast<float>(frames[2 * i]);
        const float right = static_cast<float>(frames[2 * i + 1]);
        const int w = ringIndex;
        // The slot written kLookaheadFrames frames ago, wrapped modulo kRingFrames, so the output
        // lags the input by that many frames.
        const int r = (w - kLookaheadFrames + kRingFrames) % kRingFrames;
        ringLeft[static_cast<size_t>(w)] = left;
        ringRight[static_cast<size_t>(w)] = right;

        // The louder channel sets one gain for both channels, so both are scaled alike.
        const float gain = computeGain(std::max(std::fabs(left), std::fabs(right)));
        frames[2 * i] = static_cast<double>(gain * ringLeft[static_cast<size_t>(r)]);
        frames[2 * i + 1] = static_cast<double>(gain * ringRight[static_cast<size_t>(r)]);
        ringIndex = static_cast<std::uint8_t>((w + 1) % kRingFrames);
    }
}
