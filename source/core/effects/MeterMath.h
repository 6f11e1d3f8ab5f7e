#pragma once

#include "effects/EffectsRecord.h"

#include <vector>

// The numbers behind the compressor editor's meters and graph, kept apart from
// the drawing so they can be checked without a display.
namespace MeterMath
{
// What the meters, scales and graph show: +6 dB at the top, -64 dB at the bottom.
inline constexpr float kRangeDb = 70.0f;
inline constexpr float kTopDb = 6.0f;
inline constexpr float kSilentDb = -100.0f;

// The y of a level in a component of height h.
int dbToY(float db, int height);

// One-pole smoothing applied to every meter update.
float smooth(float previous, float sample);

// A level meter's peak: jumps to a level more than 3 dB above it, otherwise
// falls a little, its distance from the top growing by 0.5 % per update.
float nextPeak(float peak, int level);

// The gain reduction meter's peak falls by 0.33 dB per update.
float nextPeakReduction(float peakReduction, float reduction);

// The smoothed levels of the compressor editor, from the six meter values of
// a channel (tenths of a dB).
struct CompressorLevels
{
    float inputLevel = kSilentDb;
    float inputAfterReduction = kSilentDb;
    float secondLevel = kSilentDb;
    float secondAfterReduction = kSilentDb;
    float gainReduction = 0.0f; // dB taken off by the compressor (0 or more)

    void update(const MeterValues& meters);
    void reset() { *this = {}; }
};
} // namespace MeterMath

// The compressor's static curve as the graph draws it.
namespace CompressorMath
{
inline constexpr float kSoftKneeWidthDb = 15.0f;
inline constexpr int kLowestInputDb = -70;
inline constexpr int kHighestInputDb = 6;

struct CurvePoint
{
    float input;  // dB
    float output; // dB
};

// The threshold in dB from the slider position of "CompThreshold".
float thresholdDb(double thresholdPosition);
// 1 / ratio from the slider position of "CompRatio".
float inverseRatio(double ratioPosition);
// The make-up gain drawn above the curve, in dB, from "CompGain" (tenths of a dB).
float makeUpDb(int compGain);

// Output level for each input from -70 to +6 dB, one point per dB.
std::vector<CurvePoint> staticCurve(float thresholdDb, float inverseRatio, bool softKnee);
} // namespace CompressorMath
