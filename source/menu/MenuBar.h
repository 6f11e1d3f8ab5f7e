#pragma once

#include "application/ApplicationWithLifeCycleSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

// The application's menu model. Menu 0 is the application menu, opened from
// the main window's maximise button; menu 1 the effects preset menu.
class MenuBar : public juce::MenuBarModel
{
public:
    MenuBar(MainComponent& owner, ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

private:
    MainComponent& mainComponent;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks* lifeCycleCallbacks;
};
