#pragma once

#include <juce_core/juce_core.h>

// Where the main window opens.
enum class WindowPlacement
{
    restoreSaved,     // the saved "WinPos" belongs to this window size
    topLeft,          // no usable saved position
    flipSizeTopLeft   // the window does not fit the display: switch size, then top left
};

// savedState is the stored window-state text; windowHeight the height the
// window has now (title bar included), usableHeight the main display's.
WindowPlacement decideWindowPlacement(const juce::String& savedState, int windowHeight, int usableHeight);
