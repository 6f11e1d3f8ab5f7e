#pragma once

#include "podcasts/RecordingOverview.h"

// The overview as a PNG picture for a web page or a report, drawn without a
// window: the mix large and a thin lane per track, peak and RMS, the markers
// and the ruler's ticks, in the light appearance.
namespace OverviewPicture
{
// width × height RGB pixels of overview; empty when the size is unusable.
std::vector<std::uint8_t> render(const RecordingOverview& overview, int width, int height);

// The pixels as a PNG file's bytes.
juce::MemoryBlock encodePng(const std::vector<std::uint8_t>& rgb, int width, int height);
} // namespace OverviewPicture
