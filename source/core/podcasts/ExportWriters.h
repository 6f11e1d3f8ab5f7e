#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;
class MixTap;

// One pass over recording: the outputs writeTrack selects, in the export's
// format, and output 0's frames into tap when there is one.
bool writeOutputs(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                  const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                  const ExportControl& control, const TrackMask& writeTrack, MixTap* tap);
} // namespace ExportStages
