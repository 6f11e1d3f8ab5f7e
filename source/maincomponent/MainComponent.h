#pragma once

#include "application/ApplicationWithLifeCycleSupport.h"
#include "menu/MenuBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the main window: the wordmark, the page selector and the
// two pages. The shell issue fills in its polling, pages and timers.
class MainComponent : public juce::Component
{
public:
    static constexpr int kLargeWidth = 320, kLargeHeight = 790;
    static constexpr int kSmallWidth = 280, kSmallHeight = 620;

    explicit MainComponent(ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Sets this component's size from "Small Window Mode".
    void applyWindowSizeMode();
    // Rebuilds whatever depends on the appearance now in force.
    void applyTheme();

    MenuBar& getMenuModel() { return menuModel; }

    // Polling of the console; the quit rule asks whether it runs.
    bool isDevicePollingActive() const { return devicePollingActive; }

private:
    void rebuildWordmark();

    ApplicationWithLifeCycleSupport::LifeCycleCallbacks* lifeCycleCallbacks;
    juce::DrawableButton wordmarkButton{{}, juce::DrawableButton::ImageOnButtonBackground};
    MenuBar menuModel;
    bool devicePollingActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
