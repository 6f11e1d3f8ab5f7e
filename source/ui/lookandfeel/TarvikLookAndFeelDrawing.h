#pragma once

// The colours, sizes and small drawing helpers the look and feel's sources
// share. Internal to lookandfeel/.

#include "appearance/Palette.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace TarvikDrawing
{
inline bool dark()
{
    return Palette::isDarkMode();
}

inline juce::Colour pick(juce::uint32 darkValue, juce::uint32 lightValue)
{
    return juce::Colour(dark() ? darkValue : lightValue);
}

// The accent: teal in the dark appearance, blue in the light one.
inline juce::Colour accent()
{
    return pick(0xff4cb29e, 0xff3081d4);
}

inline juce::Colour titleBarBackground()
{
    return pick(0xff262626, 0xffebebeb);
}

inline juce::Colour titleBarText()
{
    return pick(0xffcccccc, 0xff191919);
}

inline juce::Colour buttonOutline()
{
    return pick(0xffb3b3b3, 0xff7f7f7f);
}

inline juce::Colour fieldBackground()
{
    return pick(0xff131313, 0xffffffff);
}

inline constexpr float kButtonCorner = 4.0f;
inline constexpr juce::uint32 kSquareButtonDownColour = 0xff666666;
inline constexpr float kPopupMenuFontHeight = 17.0f;
inline constexpr float kSliderTextBoxFontHeight = 16.0f;

inline void drawKnobShadow(juce::Graphics& g, const juce::Path& knob)
{
    juce::DropShadow(juce::Colours::black.withAlpha(0.4f), 4, {}).drawForPath(g, knob);
}
} // namespace TarvikDrawing
