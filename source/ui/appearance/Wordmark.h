#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product wordmark (view box 1275 x 292) for the given appearance: drawn
// in 0xff231f20, or 0xffbfbfbf in dark mode.
std::unique_ptr<juce::Drawable> createWordmark(bool dark);
