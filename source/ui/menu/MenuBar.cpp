/*
 * Builds the application's two popup menus from a fresh snapshot of device, console and window
 * state, and turns each chosen item into an ApplicationActions call, a settings toggle, a window
 * change or an About dialog. MenuConditions::current only reads singletons that already exist, so
 * a menu opened before the device manager or console hub exist shows the items that depend on them
 * disabled. createMenu is static and takes its conditions as a parameter, so the enabling can be
 * built for any state; getMenuForIndex hands it the live one. Clearing a bank, restoring factory
 * sounds and restarting pass through an OK/Cancel box first, and About dialogs stay owned by the
 * model until closed.
 */
#include "menu/MenuBar.h"

#include "aboutbox/AboutBox.h"
#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "devicemanager/DeviceManager.h"
#include "localisation/Localisation.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "versions/FirmwareVersion.h"

namespace
{
// The first firmware with the effects: 2.1.0 beta 1.
constexpr VersionRecord kEffectsFirmware { 2, 1, 0, 1 };

// Sets one boolean key and saves the user settings straight away if anything changed.
void writeBool(const char* key, bool value)
{
    auto* settings = Settings::getInstance()->getUserSettings();
    settings->setValue(key, value);
    settings->saveIfNeeded();
}
} // namespace

//==============================================================================
MenuConditions MenuConditions::current(const WindowHost* host)
{
    // Every field starts false, so a missing device manager, protocol or console hub leaves the
    // items that depend on them disabled.
    MenuConditions c;
    // Uses getInstanceWithoutCreating, so building a menu never brings the device manager into
    // being.
    if (auto* manager = DeviceManager::getInstanceWithoutCreating(); manager != nullptr && manager->protocol != nullptr)
    {
        const auto& protocol = *manager->protocol;
        c.connected = protocol.isConnected();
        c.firstProduct = protocol.isFirstProduct.load() != 0;
        // upToDate also needs a connection, so a disconnected console is never counted as up to
        // date whatever version was last seen.
        c.upToDate = c.connected && ! protocol.isFirmwareOutdated();
        const auto version = protocol.firmwareVersion.load();
        // An unknown version counts as lacking the effects; a known one qualifies unless it is
        // older than kEffectsFirmware, so 2.1.0 beta 1 itself qualifies.
        c.effectsFirmware = ! version.isUnknown() && ! isVersionOutdated(version, kEffectsFirmware);
    }
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
    {
        c.busy = hub->consoleBusy.load() != 0;
        // Only bank 0 matters here: a busy console with bank 3 current leaves bankZeroBusy false.
        c.bankZeroBusy = c.busy && hub->soundboard.getCurrentBank() == 0;
    }
    // A null host leaves effectsWindowShown false, which disables both preset items.
    if (host != nullptr)
        c.effectsWindowShown = host->isEffectsWindowShown();
    return c;
}

//==============================================================================
MenuBar::MenuBar(WindowHost& owner, ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks)
    : host(owner), lifeCycleCallbacks(callbacks)
{
}

MenuBar::~MenuBar() = default;

// Index 0 is the application menu and index 1 the preset menu; createMenu and menuItemSelected
// switch on these same numbers.
juce::StringArray MenuBar::getMenuBarNames() { return { TRANS("File"), TRANS("About") }; }

juce::PopupMenu MenuBar::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    // The conditions are read each time a menu opens, so its enabling follows the console's state
    // at that moment.
    return createMenu(topLevelMenuIndex, MenuConditions::current(&host));
}

juce::PopupMenu MenuBar::createMenu(int topLevelMenuIndex, const MenuConditions& c)
{
    juce::PopupMenu menu;
    // Menu 1 holds only the two preset items, enabled just while the effects window is shown.
    if (topLevelMenuIndex == 1)
    {
        menu.addItem(saveEffectsPresetId, TRANS("Save Effects Preset..."), c.effectsWindowShown);
        menu.addItem(loadEffectsPresetId, TRANS("Load Effects Preset..."), c.effectsWindowShown);
        return menu;
    }
    // Any other index gets an empty menu.
    if (topLevelMenuIndex != 0)
        return menu;

    auto& settings = *Settings::getInstance();
    // Shared gate for the file commands; for example, a connected, up-to-date console that is busy
    // disables Save Show, Load Show, Restore Factory Sounds and both settings-file items together.
    const bool fileCommands = c.upToDate && ! c.firstProduct && ! c.busy;

    // The effects editor ignores the busy flag but needs effects firmware, the later product and
    // up-to-date firmware.
    menu.addItem(openEffectsEditorId, TRANS("Open Effects Editor"), c.effectsFirmware && ! c.firstProduct && c.upToDate);
    menu.addSeparator();
    // A busy console blocks clearing only while bank 0 is current.
    menu.addItem(clearCurrentBankId, TRANS("Clear Current Bank"), c.upToDate && ! c.firstProduct && ! c.bankZeroBusy);
    menu.addSeparator();
    menu.addItem(saveShowId, TRANS("Save Show..."), fileCommands);
    menu.addItem(loadShowId, TRANS("Load Show..."), fileCommands);
    menu.addSeparator();
    menu.addItem(restoreFactorySoundsId, TRANS("Restore Factory Sounds"), fileCommands);
    menu.addSeparator();
    // Needs a connection but not up-to-date firmware, so an outdated console can still be offered
    // the update.
    menu.addItem(updateFirmwareId, TRANS("Update Firmware..."), c.connected && ! c.firstProduct && ! c.busy);
    menu.addSeparator();
    // Always enabled; the tick reflects the stored setting.
    menu.addItem(smallWindowId, TRANS("Small Window"), true, settings.getSmallWindowMode());
    menu.addSeparator();

    juce::PopupMenu advanced;
    advanced.addItem(saveSettingsId, TRANS("Save Settings..."), fileCommands);
    advanced.addItem(loadSettingsId, TRANS("Load Settings..."), fileCommands);
    advanced.addSeparator();
    advanced.addItem(syncTimeId, TRANS("Automatically Sync Time To Computer"), true, settings.getSyncTime());
    advanced.addSeparator();
    // Depends on up-to-date firmware alone, not on the product or the busy state.
    advanced.addItem(deleteSoundsCacheId, TRANS("Delete Sounds Cache"), c.upToDate);
    advanced.addSeparator();
    advanced.addItem(save64BitPodcastsId, TRANS("Save 64bit Podcasts"), true, settings.getSave64BitPodcasts());
    menu.addSubMenu(TRANS("Advanced"), advanced);
    menu.addSeparator();

    // The ticks show the stored choice, not the appearance in force.
    const auto mode = settings.getLightDarkMode();
    juce::PopupMenu userInterface;
    userInterface.addItem(darkModeId, TRANS("Dark Mode"), true, mode == AppearanceModes::dark);
    userInterface.addItem(lightModeId, TRANS("Light Mode"), true, mode == AppearanceModes::light);
    userInterface.addItem(osNativeModeId, TRANS("OS Native Mode"), true, mode == AppearanceModes::osNative);
    menu.addSubMenu(TRANS("User Interface"), userInterface);
    menu.addSeparator();

    // Always enabled, with the application's name filled into the title.
    menu.addItem(aboutId, fillIn(TRANS("About {product}"), { { "product", AppInfo::name() } }));
    menu.addSeparator();
    menu.addItem(restartToChangeLanguageId, TRANS("Restart To Change Language"), c.connected && ! c.firstProduct);
    return menu;
}

// Only the three commands sent through confirmThen have a question; every other id gets an empty
// string.
juce::String MenuBar::confirmationFor(int menuItemID)
{
    switch (menuItemID)
    {
        case clearCurrentBankId: return TRANS("Are you sure you want to clear all sounds on the bank?");
        case restoreFactorySoundsId: return TRANS("Are you sure you want to restore the factory sounds?");
        case restartToChangeLanguageId:
            return TRANS("Are you sure you want to quit the application? You will need to restart to change the language");
        default: return {};
    }
}

// The command is copied into the modal callback, so it is still there when the box is answered
// after this call returns.
void MenuBar::confirmThen(int menuItemID, std::function<void()> command)
{
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, AppInfo::name(), confirmationFor(menuItemID),
                                       TRANS("OK"), TRANS("Cancel"), nullptr,
                                       juce::ModalCallbackFunction::create([command](int result)
                                                                           {
                                                                               // The box reports 1 for OK and 0 for Cancel or
                                                                               // dismissal; only OK runs the command.
                                                                               if (result != 0)
                                                                                   command();
                                                                           }));
}

void MenuBar::menuItemSelected(int menuItemID, int topLevelMenuIndex)
{
    // Preset menu items go straight to ApplicationActions with no confirmation.
    if (topLevelMenuIndex == 1)
    {
        if (menuItemID == saveEffectsPresetId)
            ApplicationActions::get().saveEffectsPreset();
        else if (menuItemID == loadEffectsPresetId)
            ApplicationActions::get().loadEffectsPreset();
        return;
    }
    if (topLevelMenuIndex != 0)
        return;

    auto& settings = *Settings::getInstance();
    switch (menuItemID)
    {
        // The host is passed on so the actions can show the effects window in it.
        case openEffectsEditorId: ApplicationActions::get().openEffectsEditor(host); break;
        case clearCurrentBankId:
            // The bank is the one current when the user says OK.
            confirmThen(menuItemID, []
                        { ApplicationActions::get().clearCurrentBank(PodcastComms::getInstance()->soundboard.getCurrentBank()); });
            break;
        case saveShowId: ApplicationActions::get().saveShow(); break;
        case loadShowId: ApplicationActions::get().chooseAndLoadShow(); break;
        case restoreFactorySoundsId: confirmThen(menuItemID, [] { ApplicationActions::get().restoreFactorySounds(); }); break;
        case updateFirmwareId: host.offerFirmwareReinstall(); break;
        // The stored mode is flipped first, then the host applies the window size for it.
        case smallWindowId:
            settings.setSmallWindowMode(! settings.getSmallWindowMode());
            host.applyWindowSizeMode();
            break;
        case saveSettingsId: ApplicationActions::get().saveSettingsFile(); break;
        case loadSettingsId: ApplicationActions::get().loadSettingsFile(); break;
        // Toggles by writing the negation of the stored value and saving it at once.
        case syncTimeId: writeBool(SettingsKeys::syncTime, ! settings.getSyncTime()); break;
        case deleteSoundsCacheId: ApplicationActions::get().deleteSoundsCache(); break;
        case save64BitPodcastsId: writeBool(SettingsKeys::save64BitPodcasts, ! settings.getSave64BitPodcasts()); break;
        // The appearance check applies the new choice within half a second.
        case darkModeId: settings.setLightDarkMode(AppearanceModes::dark); break;
        case lightModeId: settings.setLightDarkMode(AppearanceModes::light); break;
        case osNativeModeId: settings.setLightDarkMode(AppearanceModes::osNative); break;
        case aboutId: showAboutBox(); break;
        // Captures this, so the model must still exist when OK is pressed.
        case restartToChangeLanguageId: confirmThen(menuItemID, [this] { restartToChangeLanguage(); }); break;
        default: break;
    }
}

// firstRun is written and saved before anything else, so it is stored even when there are no
// callbacks to run.
void MenuBar::restartToChangeLanguage()
{
    writeBool(SettingsKeys::firstRun, true);
    // With no callback list there is nothing more to do, but the flag stays set.
    if (lifeCycleCallbacks == nullptr)
        return;
    // A copy: the restart deletes the main component, and this model with it.
    juce::MessageManager::callAsync([callbacks = *lifeCycleCallbacks]
                                    {
                                        // Runs after the current message has been handled; each
                                        // non-empty callback is called in list order.
                                        for (const auto& callback : callbacks)
                                            if (callback)
                                                callback();
                                    });
}

// Not modal, and several may be open: each is owned by the menu model and
// handed back to it when closed.
class MenuBar::AboutDialog : public juce::DialogWindow
{
public:
    // The window takes the box as its owned content and resizes to it, so getWidth and getHeight
    // used for centring are the box's size.
    AboutDialog(std::unique_ptr<AboutBox> box, std::function<void(juce::DialogWindow*)> whenClosed)
        : juce::DialogWindow(" ", Palette::colour(3), true, true), onClose(std::move(whenClosed))
    {
        setUsingNativeTitleBar(false);
        setContentOwned(box.release(), true);
        setResizable(false, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }

    // Hidden at once; removing and deleting it is left to a later message.
    void closeButtonPressed() override
    {
        setVisible(false);
        // Not deleted inside its own callback.
        juce::MessageManager::callAsync([close = onClose, self = juce::Component::SafePointer<juce::DialogWindow>(this)]
                                        {
                                            // The SafePointer skips the close handler if the
                                            // window was already deleted before the message
                                            // arrived.
                                            if (self != nullptr)
                                                close(self.getComponent());
                                        });
    }

    // Escape behaves like the close button and reports the key as handled.
    bool escapeKeyPressed() override
    {
        closeButtonPressed();
        return true;
    }

private:
    // Hands this window back to the model, which removes and deletes it.
    std::function<void(juce::DialogWindow*)> onClose;
};

// The firmware version is set only when a protocol exists; otherwise the box shows what it holds
// by default.
void MenuBar::showAboutBox()
{
    auto box = std::make_unique<AboutBox>();
    if (auto* deviceManager = DeviceManager::getInstanceWithoutCreating(); deviceManager != nullptr && deviceManager->protocol != nullptr)
        box->setFirmwareVersion(deviceManager->protocol->firmwareVersion.load());
    // aboutDialogs owns each dialog; the close handler removes it from the array, which deletes
    // it.
    aboutDialogs.add(new AboutDialog(std::move(box), [this](juce::DialogWindow* dialog) { aboutDialogs.removeObject(dialog); }));
}
