/*
 * Chooses where the main window opens from the stored window-state text, the window's current
 * height and the usable height of the display.
 */
#include "application/WindowPlacement.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
constexpr int kDisplayMargin = 30;

// A window-state text is "x y w h", optionally after "fs ".
int savedHeight(const juce::String& savedState)
{
    auto text = savedState.trim();
    if (text.startsWith("fs "))
        text = text.substring(3);
    juce::StringArray tokens;
    tokens.addTokens(text, " ,", {});
    tokens.removeEmptyStrings();
    // "fs 10 20 800 600" leaves four tokens and gives height 600. A fifth token or a non-digit
    // height returns -1, which never equals a real window height.
    if (tokens.size() != 4 || ! tokens[3].containsOnly("0123456789"))
        return -1;
    return juce::Rectangle<int>::fromString(text).getHeight();
}
} // namespace

WindowPlacement decideWindowPlacement(const juce::String& savedState, int windowHeight, int usableHeight)
{
    if (savedState.isNotEmpty() && savedHeight(savedState) == windowHeight)
        return WindowPlacement::restoreSaved;
    if (usableHeight - kDisplayMargin < windowHeight)
        return WindowPlacement::flipSizeTopLeft;
    return WindowPlacement::topLeft;
}
