#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;
class MixTap;

// Writes the outputs writeTrack selects as MP3 files, tagged with the
// recording's chapters and time, and output 0's frames into tap.
bool writeMp3Files(ExportOutputs& files, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control, const TrackMask& writeTrack, MixTap* tap);
} // namespace ExportStages
