#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The soundboard's SVG icons from the embedded resources, drawn in black and
// recoloured for the appearance in force.
namespace SoundboardIcons
{
// resourceName as BinaryData names it, e.g. "bank_next_svg". Null when missing.
std::unique_ptr<juce::Drawable> create(const char* resourceName, juce::Colour replacementForBlack);

// The bank arrows' colour: 0xFFB3B3B3 in dark mode, 0xFF7F7F7F in light mode.
juce::Colour arrowColour();
} // namespace SoundboardIcons
