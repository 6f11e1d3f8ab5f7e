#pragma once

#include "shell/ApplicationWithLifeCycleSupport.h"
#include "shell/WindowHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What decides the menus' enabling, read fresh each time a menu is built.
struct MenuConditions
{
    bool connected = false;       // present in normal operation, either product id
    bool firstProduct = false;
    bool busy = false;
    bool bankZeroBusy = false;    // bank 0 is the current bank and the console is busy
    bool upToDate = false;        // connected with firmware no older than the carried image
    bool effectsFirmware = false; // known firmware that has the effects (2.1.0 beta 1 on)
    bool effectsWindowShown = false;

    static MenuConditions current(const WindowHost* host);
};

// The application's menu model. Menu 0 is the application menu, opened from
// the main window's maximise button; menu 1 the effects preset menu, opened
// from the effects window's. No menu bar is shown.
class MenuBar : public juce::MenuBarModel
{
public:
    enum CommandId
    {
        clearCurrentBankId = 1,
        saveShowId = 2,
        loadShowId = 3,
        restoreFactorySoundsId = 4,
        saveSettingsId = 5,
        loadSettingsId = 6,
        syncTimeId = 7,
        deleteSoundsCacheId = 8,
        smallWindowId = 10,
        save64BitPodcastsId = 11,
        openEffectsEditorId = 12,
        saveEffectsPresetId = 13,
        loadEffectsPresetId = 14,
        updateFirmwareId = 15,
        darkModeId = 18,
        lightModeId = 19,
        osNativeModeId = 20,
        restartToChangeLanguageId = 21,
        aboutId = 22
    };

    MenuBar(WindowHost& host, ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks);
    ~MenuBar() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    // The menus for given conditions; getMenuForIndex passes the current ones.
    static juce::PopupMenu createMenu(int topLevelMenuIndex, const MenuConditions& conditions);

    static juce::String confirmationFor(int menuItemID);

    // The About dialogs open now; each goes when it is closed.
    int getNumAboutDialogs() const { return aboutDialogs.size(); }

private:
    class AboutDialog;

    void confirmThen(int menuItemID, std::function<void()> command);
    void restartToChangeLanguage();
    void showAboutBox();

    WindowHost& host;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks* lifeCycleCallbacks;
    juce::OwnedArray<juce::DialogWindow> aboutDialogs;

    JUCE_DECLARE_NON_COPYABLE(MenuBar)
};
