/*
 * Turns a channel's meter readings, given in tenths of a dB, into the smoothed levels, falling
 * peaks and pixel positions the compressor editor draws, and computes the compressor's static
 * curve. The peak helpers fall by a fixed amount on each call, so each one is meant to be called
 * once per meter update.
 */
#include "effects/MeterMath.h"

#include <cmath>

namespace MeterMath
{
namespace
{
// The two weights sum to 1, so a steady input is approached without overshoot.
constexpr float kKeep = 0.65f;
constexpr float kTake = 0.35f;
constexpr float kPeakJumpDb = 3.0f;
constexpr float kPeakFallFactor = 1.005f;
constexpr float kReductionFallDb = 0.33f;
} // namespace

int dbToY(float db, int height)
{
    // With a height of 140, +6 dB gives (6 - 6 + 70) * 2 = 140 and so y 0, while -64 dB gives y
    // 140.
    return height - int((db - kTopDb + kRangeDb) * (float(height) / kRangeDb));
}

float smooth(float previous, float sample)
{
    return kKeep * previous + kTake * sample;
}

float nextPeak(float peak, int level)
{
    if (float(level) > peak + kPeakJumpDb)
        return float(level);

    // A peak at -6 dB has a position of 0 here and falls to (1 - 1.005) * 70 - 6 = -6.35 dB.
    return (1.0f - (1.0f - (peak + kTopDb) / kRangeDb) * kPeakFallFactor) * kRangeDb - kTopDb;
}

float nextPeakReduction(float peakReduction, float reduction)
{
    if (reduction > peakReduction)
        return reduction;

    // The peak never falls below the current reduction.
    return std::max(reduction, peakReduction - kReductionFallDb);
}

void CompressorLevels::update(const MeterValues& m)
{
    const auto db = [](int tenths) { return float(tenths) / 10.0f; };
    inputLevel = smooth(inputLevel, db(m[0]));
    // m[2] is the reduction subtracted from both the input level and the second level.
    inputAfterReduction = smooth(inputAfterReduction, db(m[0] - m[2]));
    secondLevel = smooth(secondLevel, db(m[3]));
    secondAfterReduction = smooth(secondAfterReduction, db(m[3] - m[2]));
    // No reduction means the compressor has let go: the meter clears at once.
    gainReduction = m[2] == 0 ? 0.0f : smooth(gainReduction, db(m[2]));
}
} // namespace MeterMath

namespace CompressorMath
{
float thresholdDb(double thresholdPosition)
{
    // Linear mapping from position to threshold: position 0 gives -60 dB and position 1 gives 0
    // dB.
    return -(1.0f - float(thresholdPosition)) * 60.0f;
}

float inverseRatio(double ratioPosition)
{
    const float p = float(ratioPosition);
    // The ratio is 1 + 9p², so p 0 gives 1:1, p 1 gives 10:1 (0.1) and p 0.5 gives 3.25:1.
    return 1.0f / (9.0f * p * p + 1.0f);
}

float makeUpDb(int compGain)
{
    return float(compGain) / 10.0f;
}

std::vector<CurvePoint> staticCurve(float threshold, float inverse, bool softKnee)
{
    const float knee = softKnee ? kSoftKneeWidthDb : 1.0f;
    const float k = 1.0f - inverse;

    std::vector<CurvePoint> points;
    points.reserve(size_t(kHighestInputDb - kLowestInputDb + 1));
    for (int db = kLowestInputDb; db <= kHighestInputDb; ++db)
    {
        const float x = float(db);
        float over = juce::jlimit(0.0f, MeterMath::kRangeDb, x - threshold);
        if (softKnee)
        {
            if (over <= knee * 0.5f)
                over = (knee * 0.5f + over) * (knee * 0.5f + over) * 0.5f / knee;
            over -= 1.0f;
        }
        const float reduction = k == 0.0f ? 0.0f : over * k;
        points.push_back({ x, x - reduction });
    }
    return points;
}
} // namespace CompressorMath
