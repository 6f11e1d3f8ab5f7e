#pragma once

#include "podcasts/ExportStages.h"

namespace ExportStages
{
struct ExportOutputs;

// Room the local mix copy of a one-pass export needs, in bytes.
std::uint64_t mixCopyBytes(const RecordingInfo& recording, const std::vector<ExportTrack>& tracks,
                           const ExportSettings& settings);
// Whether the cache's disk has room for that copy, and some to spare. A
// disk that does not say is taken to have room: the copy's writer still
// fails cleanly on a full one.
bool mixCopyFits(const RecordingInfo& recording, const std::vector<ExportTrack>& tracks, const ExportSettings& settings);

// Normalised, reading the card once: output 0 is measured and kept locally,
// then gained from that copy. The other outputs are written in the card
// pass, but for the one an MP3 export keeps in the copy to encode beside it.
bool exportInOneCardPass(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                         const std::vector<ExportTrack>& tracks, const ExportSettings& settings,
                         LoudnessResult& loudness, const ExportControl& control);
} // namespace ExportStages
