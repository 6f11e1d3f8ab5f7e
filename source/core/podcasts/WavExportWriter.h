#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;
class MixTap;

// Writes the outputs writeTrack selects as WAV files (split into parts past
// the frame limit, each with its markers), and output 0's frames into tap.
bool writeWavFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control, const TrackMask& writeTrack, MixTap* tap);
} // namespace ExportStages
