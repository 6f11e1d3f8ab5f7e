#pragma once

// The loudness stage: the EBU R 128 meter over output 0, the gain to the
// target and whether the limiter is needed. measureLoudness, the separate
// measuring pass, is declared in PodcastExport.h.

#include "podcasts/PodcastExport.h"

#include <ebur128.h>

#include <cstdint>
#include <vector>

namespace ExportStages
{
// A stereo meter with every figure the export reports; nullptr when it cannot be made.
ebur128_state* openLoudnessMeter(std::uint32_t sampleRate);

// The figures state has gathered so far.
void readLoudnessFigures(ebur128_state* state, LoudnessResult& result);

// Gain to the target and, when gain and peak pass the threshold, the limiter.
void decideGain(LoudnessResult& loudness, const ExportSettings& settings, std::uint32_t sampleRate);

// Output 0's gain (and limiter) on a packed stereo 24-bit block, in place.
void applyGain(std::uint8_t* bytes, int frames, int channels, LoudnessResult& loudness, std::vector<double>& scratch);
} // namespace ExportStages
