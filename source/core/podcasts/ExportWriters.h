#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;
class MixTap;

// One pass over recording that writes the outputs writeTrack selects, and
// output 0's frames into tap when there is one.
using OutputsWriter = bool(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                           const std::vector<ExportTrack>& tracks, const ExportSettings& settings,
                           LoudnessResult& loudness, const ExportControl& control, const TrackMask& writeTrack,
                           MixTap* tap);

// In the export's format.
OutputsWriter writeOutputs;
// As WAV files, split into parts past the frame limit, each with its markers.
OutputsWriter writeWavFiles;
// As MP3 files, tagged with the recording's chapters and time.
OutputsWriter writeMp3Files;
} // namespace ExportStages
