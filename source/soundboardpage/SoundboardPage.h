#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Sounds" page: the current bank's eight pads, the bank selector and
// the console's free memory.
class SoundboardPage : public juce::Component
{
public:
    SoundboardPage();

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundboardPage)
};
