#pragma once

#include <juce_core/juce_core.h>

// Where the main window opens.
enum class WindowPlacement
{
    restoreSaved,     // the saved "WinPos" belongs to this window size
    topLeft,          // no usable saved position
    smallTopLeft      // the large window does not fit the display: switch to small, then top left
};

// savedState is the stored window-state text; windowHeight the height the
// window has now (title bar included), usableHeight the main display's.
// A window that is already small stays small even when it does not fit:
// switching to large would only make it fit less.
WindowPlacement decideWindowPlacement(const juce::String& savedState, int windowHeight, int usableHeight,
                                      bool isSmallWindow);
