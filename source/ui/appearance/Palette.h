#pragma once

#include <juce_graphics/juce_graphics.h>

// The process-wide appearance (dark or light) and the 25-entry palette that
// every component paints with. Colours are looked up at paint time.
namespace Palette
{
constexpr int kNumColours = 25;

// Stores the appearance; returns true when it changed.
bool setDarkMode(bool dark);
bool isDarkMode();

// Entry 0..24 for the appearance in force; anything else is transparent black.
juce::Colour colour(int entry);

// The same entry for a given appearance, whatever is in force now.
juce::Colour colourFor(int entry, bool dark);

// Plain panels: background and text. The text colour is also the one for
// headings and names that stand out from the palette's grey labels.
juce::Colour panelBackground();
juce::Colour panelText();
} // namespace Palette
