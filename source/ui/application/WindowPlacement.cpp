#include "application/WindowPlacement.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
constexpr int kDisplayMargin = 30;

// A window-state text is "x y w h", optionally after "fs " and followed by
// the frame sizes ("frame l t r b").
int savedHeight(const juce::String& savedState)
{
    juce::StringArray tokens;
    tokens.addTokens(savedState.trim(), " ", {});
    tokens.removeEmptyStrings();
    if (tokens[0] == "fs")
        tokens.remove(0);
    if (tokens.size() < 4)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (! tokens[i].trimCharactersAtStart("-").containsOnly("0123456789") || tokens[i].isEmpty())
            return -1;
    return tokens[3].getIntValue();
}
} // namespace

WindowPlacement decideWindowPlacement(const juce::String& savedState, int windowHeight, int usableHeight,
                                      bool isSmallWindow)
{
    if (savedState.isNotEmpty() && savedHeight(savedState) == windowHeight)
        return WindowPlacement::restoreSaved;
    if (usableHeight - kDisplayMargin < windowHeight && ! isSmallWindow)
        return WindowPlacement::smallTopLeft;
    return WindowPlacement::topLeft;
}
