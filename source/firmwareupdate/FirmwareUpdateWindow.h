#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

// The window that offers and runs a firmware update. Created with the main
// component, put on the desktop only when an update is offered.
class FirmwareUpdateWindow : public juce::DocumentWindow
{
public:
    FirmwareUpdateWindow(const juce::String& title, MainComponent& owner);
    ~FirmwareUpdateWindow() override;

    void closeButtonPressed() override {}

private:
    MainComponent& mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FirmwareUpdateWindow)
};
