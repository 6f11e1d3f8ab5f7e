#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;

// Normalised, reading the card once: output 0 is measured and kept locally,
// then gained from that copy. The other outputs are written in the card
// pass, but for the one an MP3 export keeps in the copy to encode beside it.
bool exportInOneCardPass(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                         const std::vector<ExportTrack>& tracks, const ExportSettings& settings,
                         LoudnessResult& loudness, const ExportControl& control);
} // namespace ExportStages
