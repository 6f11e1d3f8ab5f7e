/*
 * A menu model with no menus yet: it reports no names, returns empty menus and ignores selections.
 */
#include "menu/MenuBar.h"

MenuBar::MenuBar(MainComponent& owner, ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks)
    : mainComponent(owner), lifeCycleCallbacks(callbacks)
{
}

juce::StringArray MenuBar::getMenuBarNames()
{
    return {};
}

juce::PopupMenu MenuBar::getMenuForIndex(int, const juce::String&)
{
    return {};
}

void MenuBar::menuItemSelected(int, int)
{
}
