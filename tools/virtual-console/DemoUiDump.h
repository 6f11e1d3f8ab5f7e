#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// For scripts that drive the demo with real X input: every few hundred
// milliseconds, every showing component of every window (menus and call-out
// boxes included) with its screen bounds, component ID, name, type, the text
// a screen reader would read and its button, slider or text state, written
// as JSON to a file (replaced whole, never seen half-written).
class DemoUiDump : private juce::Timer
{
public:
    explicit DemoUiDump(juce::File target, int intervalMs = 150);
    ~DemoUiDump() override;

    // The JSON text of the current windows.
    static juce::String describeDesktop();

private:
    void timerCallback() override;

    juce::File target;
    juce::String lastWritten;
};
