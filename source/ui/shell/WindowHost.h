#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the effects and firmware windows and the menu ask of the component
// that hosts them (the main component), so none of them depends on it.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    // remember: the choice is kept for the next start.
    virtual void showEffectsWindow(bool show, bool remember) = 0;
    virtual bool isEffectsWindowShown() const = 0;
    // Shows the effects window after edit mode changed from the menu.
    virtual void openEffectsEditor() = 0;

    // The firmware window blocks the host and the effects window while it shows.
    virtual void showFirmwareUpdateWindow(bool show) = 0;
    // The menu's "Update Firmware...": offers the carried firmware again.
    virtual void offerFirmwareReinstall() = 0;

    // The application menu (index 0) and the effects preset menu (index 1).
    virtual juce::MenuBarModel& getMenuModel() = 0;
    // Sets the host's size from the stored window-size mode.
    virtual void applyWindowSizeMode() = 0;
};
