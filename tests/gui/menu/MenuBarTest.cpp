// The application menu and the About box: enabling and ticks for the
// console's states, the confirmations, the restart, the appearance commands,
// the menu opened from the main window's maximise button.

#include "VirtualConsole.h"

#include "aboutbox/AboutBox.h"
#include "appearance/AppearanceMode.h"
#include "appearance/Palette.h"
#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "versions/BuildTag.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Ids = std::set<int>;

// Ids enabled and ticked anywhere in a menu, sub-menus included.
void collect(const juce::PopupMenu& menu, Ids& enabled, Ids& ticked, Ids* all = nullptr)
{
    // Walks one level of the menu, recursing into each sub-menu; the results are sets, so an id
    // found twice counts once.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // A sub-menu entry is not counted itself; only the items inside it are.
        if (item.subMenu != nullptr)
        {
            collect(*item.subMenu, enabled, ticked, all);
            continue;
        }
        // Items with id 0, such as separators, carry no command and are skipped.
        if (item.itemID == 0)
            continue;
        // The set of all ids is optional and filled only when a caller passes one.
        if (all != nullptr)
            all->insert(item.itemID);
        if (item.isEnabled)
            enabled.insert(item.itemID);
        if (item.isTicked)
            ticked.insert(item.itemID);
    }
}

// Ids of the enabled items, sub-menus included; the ticked set is built and thrown away.
Ids enabledIn(const juce::PopupMenu& menu)
{
    Ids enabled, ticked;
    collect(menu, enabled, ticked);
    return enabled;
}

// Ids of the ticked items, sub-menus included.
Ids tickedIn(const juce::PopupMenu& menu)
{
    Ids enabled, ticked;
    collect(menu, enabled, ticked);
    return ticked;
}

// Spells a set out for failure messages, e.g. {7, 10} gives "7 10 ".
std::string describe(const Ids& ids)
{
    std::string s;
    for (int id : ids)
        s += std::to_string(id) + " ";
    return s;
}

// kAlwaysEnabled is what the tests expect with no console; kEveryCommand is what they expect with
// the second product and current firmware. Ids 13 and 14 belong to menu 1.
const Ids kAlwaysEnabled { 7, 10, 11, 18, 19, 20, 22 };
const Ids kEveryCommand { 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 15, 18, 19, 20, 21, 22 };

// Works on a copy, so the constant sets passed in stay unchanged.
Ids plus(Ids a, const Ids& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Erasing an id that is absent does nothing, e.g. minus(kEveryCommand, { 12 }) drops only 12.
Ids minus(Ids a, const Ids& b)
{
    for (int id : b)
        a.erase(id);
    return a;
}

struct RecordingTarget : ApplicationActions
{
    void openEffectsEditor(WindowHost&) override { calls.add("openEffectsEditor"); }
    void clearCurrentBank(int bank) override { calls.add("clearCurrentBank " + juce::String(bank)); }
    void saveShow() override { calls.add("saveShow"); }
    void chooseAndLoadShow() override { calls.add("chooseAndLoadShow"); }
    void restoreFactorySounds() override { calls.add("restoreFactorySounds"); }
    void saveSettingsFile() override { calls.add("saveSettingsFile"); }
    void loadSettingsFile() override { calls.add("loadSettingsFile"); }
    void deleteSoundsCache() override { calls.add("deleteSoundsCache"); }
    void saveEffectsPreset() override { calls.add("saveEffectsPreset"); }
    void loadEffectsPreset() override { calls.add("loadEffectsPreset"); }
    // A fixed wildcard, enough for the menu code that asks for one.
    juce::String audioFileWildcard() override { return "*.wav"; }
    void transferSoundFiles(const juce::StringArray&, int firstPad, int) override { calls.add("transferSoundFiles " + juce::String(firstPad)); }
    void loadSoundsIntoPad(int pad) override { calls.add("loadSoundsIntoPad " + juce::String(pad)); }
    void savePadSoundToComputer(int pad) override { calls.add("savePadSoundToComputer " + juce::String(pad)); }
    void loadShow(const juce::File&) override { calls.add("loadShow"); }
    juce::StringArray calls;
};

// The desktop's theme, which tells of its changes as the real one does.
struct FakeTheme : SystemTheme
{
    // An empty optional means the desktop states no preference.
    std::optional<bool> prefersDark() override { return dark; }
    // Stores the new preference and, when a listener is set, calls it at once, so the component
    // hears of the change without polling.
    void set(std::optional<bool> newDark)
    {
        dark = newDark;
        if (onChange)
            onChange();
    }
    std::optional<bool> dark;
};

using TestSupport::click;
using TestSupport::openAlert;
using TestSupport::savePng;
using TestSupport::sendMouse;

// Answers the open confirmation by clicking one of its buttons.
void answer(const juce::String& buttonText)
{
    // Finds the open alert and clicks the first text button whose label matches exactly.
    auto* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == buttonText)
        {
            click(*button);
            TestSupport::pumpUntil([] { return openAlert() == nullptr; }, 2000);
            TestSupport::pumpFor(50); // the box's answer arrives after it has closed
            return;
        }
    // No button carried that text; the test fails here and the alert stays open for TearDown to
    // cancel.
    FAIL() << "no button " << buttonText;
}

template <typename Type>
Type* findOnDesktop()
{
    // Searches from the last desktop component down to the first and returns the first of the
    // requested type, or nullptr if there is none.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<Type*>(desktop.getComponent(i)))
            return c;
    return nullptr;
}

// Fixture for the menu tests: a shared virtual console, fresh settings, a new MainComponent and
// the recording action target for each test.
class MenuBarTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    void SetUp() override
    {
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("menu");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        Palette::setDarkMode(false);
        // Faults, busy state and firmware release are reset each test, so a busy console or a
        // changed release from an earlier test does not carry over.
        console->clearFaults();
        console->setBusy(false);
        console->setFirmwareRelease(0x0212);
        // The component is built only after the settings have been reset, so it reads the fresh
        // ones.
        main = std::make_unique<MainComponent>(&callbacks);
        // Installs the recorder, so menu commands land in target.calls instead of running.
        ApplicationActions::set(&target);
        // Lets the new component settle before the test starts.
        TestSupport::pumpFor(150);
    }

    void TearDown() override
    {
        // Closes any alert or dialog a failed test left open, so it cannot block the next test.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        if (console->isPluggedIn())
            console->unplug();
        TestSupport::pumpFor(150);
        // The component is destroyed before the recorder is removed, and the recorder outlives
        // both since it is a fixture member.
        main.reset();
        ApplicationActions::set(nullptr);
        Palette::setDarkMode(false);
    }

    // Plugs the console in and fails the test unless polling starts within 3000 ms.
    void plugIn(VirtualConsole::Identity identity)
    {
        console->plugIn(identity);
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 3000));
    }

    // Builds a new PopupMenu from the model on each call, so it reflects the state at the moment
    // of the call.
    juce::PopupMenu menu(int index) { return main->getMenuModel().getMenuForIndex(index, {}); }

    static std::shared_ptr<VirtualConsole> console;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
    std::unique_ptr<MainComponent> main;
    RecordingTarget target;
};

std::shared_ptr<VirtualConsole> MenuBarTest::console;
} // namespace

TEST_F(MenuBarTest, NamesOrderAndTexts)
{
    // Two menu names: File at index 0 and About at index 1.
    EXPECT_EQ(main->getMenuModel().getMenuBarNames(), juce::StringArray({ "File", "About" }));
    juce::StringArray texts;
    const auto applicationMenu = menu(0);
    // Flattens menu 0's top level into texts, separators as "-"; the items inside sub-menus are
    // not listed.
    for (juce::PopupMenu::MenuItemIterator it(applicationMenu); it.next();)
        texts.add(it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_EQ(texts.joinIntoString("|"),
              "Open Effects Editor|-|Clear Current Bank|-|Save Show...|Load Show...|-|Restore Factory Sounds|-|"
              "Update Firmware...|-|Small Window|-|Advanced|-|User Interface|-|About Moravox|-|Restart To Change Language");
    // Index 2 is past both names and gives an empty menu.
    EXPECT_EQ(menu(2).getNumItems(), 0);
    EXPECT_EQ(menu(1).getNumItems(), 2);
}

TEST_F(MenuBarTest, EnablingFollowsTheConsolesState)
{
    // No console.
    EXPECT_EQ(enabledIn(menu(0)), kAlwaysEnabled) << describe(enabledIn(menu(0)));

    // The first product id with current firmware: only the cache besides the always-enabled.
    plugIn(VirtualConsole::Identity::firstProduct);
    // The first product with current firmware adds only 8 to the always-enabled set.
    EXPECT_EQ(enabledIn(menu(0)), plus(kAlwaysEnabled, { 8 })) << describe(enabledIn(menu(0)));
    console->unplug();
    // The console must be seen as gone before the second product is plugged in.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! main->isDevicePollingActive(); }, 3000));

    // The second product id: everything.
    plugIn(VirtualConsole::Identity::secondProduct);
    EXPECT_EQ(enabledIn(menu(0)), kEveryCommand) << describe(enabledIn(menu(0)));

    // Busy: the file commands and the update go; clearing goes only while bank 0 is current.
    console->setBusy(true);
    // Waits until the comms layer has seen the busy flag, or the menu would still show the idle
    // state.
    ASSERT_TRUE(TestSupport::pumpUntil([] { return PodcastComms::getInstance()->consoleBusy.load() != 0; }, 3000));
    auto& soundboard = PodcastComms::getInstance()->soundboard;
    soundboard.setCurrentBank(0);
    // Busy at bank 0 disables 1 to 6 and 15; at bank 3, below, only 1 comes back.
    EXPECT_EQ(enabledIn(menu(0)), minus(kEveryCommand, { 1, 2, 3, 4, 5, 6, 15 })) << describe(enabledIn(menu(0)));
    soundboard.setCurrentBank(3);
    EXPECT_EQ(enabledIn(menu(0)), minus(kEveryCommand, { 2, 3, 4, 5, 6, 15 })) << describe(enabledIn(menu(0)));
    soundboard.setCurrentBank(0);
    console->setBusy(false);
    // The console is made idle again before the firmware version is changed, so the next check
    // tests the firmware alone.
    ASSERT_TRUE(TestSupport::pumpUntil([] { return PodcastComms::getInstance()->consoleBusy.load() == 0; }, 3000));

    // Unknown firmware: no effects editor, the rest as before.
    DeviceManager::getInstance()->protocol->firmwareVersion = VersionRecord::unknown();
    EXPECT_EQ(enabledIn(menu(0)), minus(kEveryCommand, { 12 })) << describe(enabledIn(menu(0)));
}

// Tests MenuBar::createMenu straight from MenuConditions, with no console involved.
TEST_F(MenuBarTest, EnablingRulesForEveryCondition)
{
    struct Case
    {
        MenuConditions conditions;
        Ids enabled;
    };
    MenuConditions second;
    // The other condition flags keep their defaults, so each variant below differs from this one
    // in one respect.
    second.connected = second.upToDate = second.effectsFirmware = true;
    auto outdated = second;
    outdated.upToDate = false;
    auto oldEffects = second;
    oldEffects.effectsFirmware = false;
    auto bankZero = second;
    // Both flags together give the same set that the busy console at bank 0 gave in the previous
    // test.
    bankZero.busy = bankZero.bankZeroBusy = true;
    const Case cases[] = {
        { {}, kAlwaysEnabled },
        { second, kEveryCommand },
        // An outdated console: only the update and the restart besides the always-enabled.
        { outdated, plus(kAlwaysEnabled, { 15, 21 }) },
        { oldEffects, minus(kEveryCommand, { 12 }) },
        { bankZero, minus(kEveryCommand, { 1, 2, 3, 4, 5, 6, 15 }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(enabledIn(MenuBar::createMenu(0, c.conditions)), c.enabled)
            << describe(enabledIn(MenuBar::createMenu(0, c.conditions)));

    MenuConditions shown;
    shown.effectsWindowShown = true;
    // Menu 1 enables 13 and 14 only when the effects window is shown; with default conditions it
    // enables nothing.
    EXPECT_EQ(enabledIn(MenuBar::createMenu(1, shown)), Ids({ 13, 14 }));
    EXPECT_EQ(enabledIn(MenuBar::createMenu(1, {})), Ids());
}

TEST_F(MenuBarTest, EffectsPresetItemsOnlyWhileTheEffectsWindowShows)
{
    auto& effectsWindow = main->getEffectsWindow();
    effectsWindow.setVisible(false);
    EXPECT_EQ(enabledIn(menu(1)), Ids());
    main->getMenuModel().menuItemSelected(MenuBar::saveEffectsPresetId, 0); // wrong menu: nothing
    EXPECT_TRUE(target.calls.isEmpty());

    // The window is put on the desktop only if it is not there already, before it is made visible.
    if (! effectsWindow.isOnDesktop())
        effectsWindow.addToDesktop();
    effectsWindow.setVisible(true);
    EXPECT_EQ(enabledIn(menu(1)), Ids({ 13, 14 }));
    main->getMenuModel().menuItemSelected(MenuBar::saveEffectsPresetId, 1);
    main->getMenuModel().menuItemSelected(MenuBar::loadEffectsPresetId, 1);
    main->getMenuModel().menuItemSelected(MenuBar::saveShowId, 1); // a menu 0 id on menu 1: nothing
    // Only the two menu 1 ids reached the target, in the order they were chosen.
    EXPECT_EQ(target.calls, juce::StringArray({ "saveEffectsPreset", "loadEffectsPreset" }));
    effectsWindow.setVisible(false);
}

TEST_F(MenuBarTest, TogglesAndTicks)
{
    auto& model = main->getMenuModel();
    auto& settings = *Settings::getInstance();
    EXPECT_EQ(tickedIn(menu(0)), Ids({ 7, 19 })) << "sync time on by default, light mode stored";

    // Selecting a toggle id flips its setting; afterwards 7 is no longer ticked and 11 is.
    model.menuItemSelected(MenuBar::syncTimeId, 0);
    model.menuItemSelected(MenuBar::save64BitPodcastsId, 0);
    EXPECT_FALSE(settings.getSyncTime());
    EXPECT_TRUE(settings.getSave64BitPodcasts());
    EXPECT_EQ(tickedIn(menu(0)), Ids({ 11, 19 }));
    // Written to the file at once.
    juce::PropertiesFile reread(Settings::settingsFileLocation(), Settings::storageOptions());
    EXPECT_FALSE(reread.getBoolValue("SyncTime", true));
    EXPECT_TRUE(reread.getBoolValue("Save 64bit Podcasts", false));

    const int largeHeight = main->getHeight();
    // Small Window resizes the component to kSmallHeight and ticks 10; choosing it again restores
    // the height saved above.
    model.menuItemSelected(MenuBar::smallWindowId, 0);
    EXPECT_TRUE(settings.getSmallWindowMode());
    EXPECT_EQ(main->getHeight(), MainComponent::kSmallHeight);
    EXPECT_TRUE(tickedIn(menu(0)).count(10));
    model.menuItemSelected(MenuBar::smallWindowId, 0);
    EXPECT_EQ(main->getHeight(), largeHeight);
}

TEST_F(MenuBarTest, OsNativeModeTicksAtOnceAndFollowsTheDesktop)
{
    auto theme = std::make_unique<FakeTheme>();
    auto* desktopTheme = theme.get();
    // The fake reports dark before it is installed, and the component takes ownership of it.
    desktopTheme->dark = true;
    main->setSystemTheme(std::move(theme));
    // Gives more than the 600 ms allowed for a switch elsewhere, so staying light is not a matter
    // of timing.
    TestSupport::pumpFor(600);
    EXPECT_FALSE(Palette::isDarkMode()) << "\"LightMode\" stays light on a dark desktop";
    EXPECT_EQ(tickedIn(menu(0)).count(MenuBar::lightModeId), 1u);

    main->getMenuModel().menuItemSelected(MenuBar::osNativeModeId, 0);
    const auto ticked = tickedIn(menu(0));
    // The tick follows the stored choice at once, even though the palette turns dark only later.
    EXPECT_EQ(ticked.count(MenuBar::osNativeModeId), 1u) << "ticked before the appearance has changed";
    EXPECT_EQ(ticked.count(MenuBar::lightModeId), 0u);
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(TestSupport::pumpUntil([] { return Palette::isDarkMode(); }, 1000));
    EXPECT_LE(juce::Time::getMillisecondCounter() - start, 600u);

    // set calls onChange, and the palette must follow the desktop back to light.
    desktopTheme->set(false);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return ! Palette::isDarkMode(); }, 1000)) << "follows the desktop back";

    // An explicit dark choice is stored as "DarkMode" and turns the palette dark although the fake
    // desktop now prefers light.
    main->getMenuModel().menuItemSelected(MenuBar::darkModeId, 0);
    EXPECT_EQ(Settings::getInstance()->getLightDarkMode(), "DarkMode");
    ASSERT_TRUE(TestSupport::pumpUntil([] { return Palette::isDarkMode(); }, 1000));
}

TEST_F(MenuBarTest, ConfirmationsRunTheirCommandOnlyOnOk)
{
    plugIn(VirtualConsole::Identity::secondProduct);
    auto& model = main->getMenuModel();
    // Bank 2 is made current so the expected call shows the clear command receives the current
    // bank.
    PodcastComms::getInstance()->soundboard.setCurrentBank(2);

    struct Case
    {
        int id;
        const char* message;
        const char* call;
    };
    const Case cases[] = {
        { MenuBar::clearCurrentBankId, "Are you sure you want to clear all sounds on the bank?", "clearCurrentBank 2" },
        { MenuBar::restoreFactorySoundsId, "Are you sure you want to restore the factory sounds?", "restoreFactorySounds" },
    };
    for (const auto& c : cases)
    {
        target.calls.clear();
        // Each choice opens an alert titled "Moravox"; Cancel leaves calls empty, and a second
        // choice answered OK runs the command exactly once.
        model.menuItemSelected(c.id, 0);
        ASSERT_NE(openAlert(), nullptr);
        EXPECT_EQ(openAlert()->getName(), "Moravox");
        EXPECT_EQ(MenuBar::confirmationFor(c.id), c.message);
        answer("Cancel");
        EXPECT_TRUE(target.calls.isEmpty());
        model.menuItemSelected(c.id, 0);
        answer("OK");
        EXPECT_EQ(target.calls, juce::StringArray({ c.call }));
    }

    // The commands without a question go straight through.
    target.calls.clear();
    // These ids run without an alert, and the recorded order follows the ids: 2 save show, 3 load
    // show, 5 and 6 the settings file, 8 the cache, 12 the effects editor.
    for (int id : { 2, 3, 5, 6, 8, 12 })
        model.menuItemSelected(id, 0);
    EXPECT_EQ(target.calls, juce::StringArray({ "saveShow", "chooseAndLoadShow", "saveSettingsFile", "loadSettingsFile",
                                                "deleteSoundsCache", "openEffectsEditor" }));
    EXPECT_EQ(openAlert(), nullptr);
}

TEST_F(MenuBarTest, RestartQuestionCancelledLeavesFirstRunAsItWas)
{
    auto& settings = *Settings::getInstance()->getUserSettings();
    int restarts = 0;
    // The callback counts restarts, so the test sees whether the restart was requested.
    callbacks.push_back([&restarts] { ++restarts; });

    // Two starting states: "First Run" stored as "0", and no key at all; Cancel must leave each
    // exactly as it was, absence included.
    for (const juce::String before : { "0", "" })
    {
        if (before.isEmpty())
            settings.removeValue("First Run");
        else
            settings.setValue("First Run", before);
        main->getMenuModel().menuItemSelected(MenuBar::restartToChangeLanguageId, 0);
        EXPECT_EQ(MenuBar::confirmationFor(MenuBar::restartToChangeLanguageId),
                  "Are you sure you want to quit the application? You will need to restart to change the language");
        answer("Cancel");
        TestSupport::pumpFor(50);
        EXPECT_EQ(settings.containsKey("First Run"), before.isNotEmpty());
        EXPECT_EQ(settings.getValue("First Run"), before);
        EXPECT_EQ(restarts, 0);
    }

    main->getMenuModel().menuItemSelected(MenuBar::restartToChangeLanguageId, 0);
    answer("OK");
    // OK sets "First Run" true and writes it to the file at once, and the restart callback must
    // then run within 1000 ms.
    EXPECT_TRUE(settings.getBoolValue("First Run", false));
    juce::PropertiesFile reread(Settings::settingsFileLocation(), Settings::storageOptions());
    EXPECT_TRUE(reread.getBoolValue("First Run", false)) << "saved at once";
    ASSERT_TRUE(TestSupport::pumpUntil([&restarts] { return restarts == 1; }, 1000));
}

TEST_F(MenuBarTest, UpdateFirmwareOffersTheReinstall)
{
    plugIn(VirtualConsole::Identity::secondProduct);
    main->getMenuModel().menuItemSelected(MenuBar::updateFirmwareId, 0);
    auto& window = main->getFirmwareUpdateWindow();
    EXPECT_TRUE(window.isShowing());
    // With the release set in SetUp, the page reports 2.1.2 as up to date and offers the reinstall
    // with a "No thanks" button.
    EXPECT_TRUE(window.getPage().buildText().getText().startsWith("Your firmware version 2.1.2 is up to date."));
    EXPECT_EQ(window.getPage().laterButton.getButtonText(), "No thanks");
    // The main component stays disabled while the update window shows, and closing the window
    // enables it again.
    EXPECT_FALSE(main->isEnabled());
    main->showFirmwareUpdateWindow(false);
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(MenuBarTest, AboutBoxNamesVersionBuildAndFirmware)
{
    // A first connection, an unplug and a second connection with the beta release, so the About
    // box shows the version read on the last connection.
    plugIn(VirtualConsole::Identity::secondProduct);
    console->unplug();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! main->isDevicePollingActive(); }, 3000));
    console->setFirmwareRelease(0xD212); // 2.1.2 beta 13: newer than the carried beta 12
    plugIn(VirtualConsole::Identity::secondProduct);

    for (const bool dark : { false, true })
    {
        Palette::setDarkMode(dark);
        main->getMenuModel().menuItemSelected(MenuBar::aboutId, 0);
        ASSERT_TRUE(TestSupport::pumpUntil([] { return findOnDesktop<juce::DialogWindow>() != nullptr; }));
        auto* dialog = findOnDesktop<juce::DialogWindow>();
        auto* box = dynamic_cast<AboutBox*>(dialog->getContentComponent());
        ASSERT_NE(box, nullptr);
        // The dialog's title is a single space.
        EXPECT_EQ(dialog->getName(), " ");
        EXPECT_FALSE(dialog->isResizable());
        EXPECT_FALSE(dialog->isCurrentlyModal()) << "the About box is not modal";
        EXPECT_EQ(box->getBounds().getWidth(), 260);
        EXPECT_EQ(box->getBounds().getHeight(), 230);
        EXPECT_EQ(box->getLogoButton().getBounds(), juce::Rectangle<int>(16, 32, 228, 60));
        // The wordmark placed as the application's image buttons place images, not at JUCE's 114 x 30.
        EXPECT_EQ(box->getLogoButton().getImageBounds(), juce::Rectangle<float>(28.0f, 10.0f, 172.0f, 40.0f));
        EXPECT_EQ(box->getFirmwareVersion(), (VersionRecord { 2, 1, 2, 13 }));

        const auto text = box->buildText().getText();
        const auto tag = BuildTag::tag();
        EXPECT_FALSE(tag.isEmpty());
        // Lines end in CRLF: the version with the build tag and BETA, then the firmware line.
        EXPECT_TRUE(text.startsWith("Version 2.1.2b [" + tag + "]   BETA\r\nFirmware Version 2.1.2 beta d\r\n")) << text;
        // An empty tag would show as "[]".
        EXPECT_FALSE(text.contains("[]"));
        EXPECT_TRUE(text.endsWith(AboutBox::trademarkNotice()));
        TestSupport::pumpFor(100);
        EXPECT_TRUE(savePng(dialog->createComponentSnapshot(dialog->getLocalBounds()),
                            juce::String("about-box-") + (dark ? "dark" : "light") + ".png"));

        // Escape closes it.
        ASSERT_NE(dialog->getPeer(), nullptr);
        // Escape sent through the peer closes the dialog, and the model's count of open About
        // dialogs drops to zero.
        dialog->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(TestSupport::pumpUntil([] { return findOnDesktop<juce::DialogWindow>() == nullptr; }));
        EXPECT_EQ(main->getMenuModel().getNumAboutDialogs(), 0);
    }

    // Several at once.
    main->getMenuModel().menuItemSelected(MenuBar::aboutId, 0);
    main->getMenuModel().menuItemSelected(MenuBar::aboutId, 0);
    EXPECT_EQ(main->getMenuModel().getNumAboutDialogs(), 2);
    Palette::setDarkMode(false);

    // Without a console the firmware line is left blank, keeping the layout's height.
    AboutBox unknown;
    const auto text = unknown.buildText().getText();
    EXPECT_FALSE(text.contains("Firmware Version"));
    // After BETA come six CRLFs before the trademark notice, where a console would have given a
    // firmware line.
    EXPECT_EQ(text.fromFirstOccurrenceOf("BETA", false, false), "\r\n\r\n\r\n\r\n\r\n\r\n" + AboutBox::trademarkNotice());
}

TEST_F(MenuBarTest, MaximiseButtonOpensTheApplicationMenu)
{
    // The fixture's component is dropped, so the only MainComponent is the window's.
    main.reset();
    BellhavenApp::MainWindow window("Moravox", &callbacks);
    ASSERT_TRUE(TestSupport::pumpUntil([&window] { return window.isShowing(); }));
    auto* maximise = window.getMaximiseButton();
    ASSERT_NE(maximise, nullptr);
    EXPECT_FALSE(Settings::getInstance()->getSmallWindowMode());

    // The menu runs its own loop inside the click: watch it from a timer, and
    // pick the first enabled item with the keyboard, as a person might.
    struct MenuDriver : juce::Timer
    {
        // Looks for a modal desktop component with a peer, takes one snapshot of it, then presses
        // down and return to choose the first enabled item, and stops.
        void timerCallback() override
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = desktop.getNumComponents(); --i >= 0;)
            {
                auto* c = desktop.getComponent(i);
                // The false argument lets any modal component count, not only the foremost.
                if (c == nullptr || c->getPeer() == nullptr || ! c->isCurrentlyModal(false))
                    continue;
                if (shots == 0)
                {
                    ++shots;
                    savePng(c->createComponentSnapshot(c->getLocalBounds()), "menu-application-light.png");
                }
                seenMenu = true;
                c->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
                c->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
                stopTimer();
                return;
            }
        }
        bool seenMenu = false;
        int shots = 0;
    } driver;
    driver.startTimer(20);
    // A real click on the display: the menu follows the system's pointer. The
    // window must be mapped and ready for input first.
    TestSupport::pumpFor(500);
    // The click is aimed at the centre of the maximise button in screen coordinates.
    const auto centre = maximise->getScreenBounds().getCentre();
    juce::ChildProcess xdotool;
    // Runs xdotool as a child process to move the system pointer and press button 1; the test
    // fails if it cannot start.
    ASSERT_TRUE(xdotool.start(juce::StringArray { "xdotool", "mousemove", juce::String(centre.x), juce::String(centre.y),
                                                  "click", "1" }));
    // Success is judged by the small-window setting turning on, with up to 5000 ms for the click
    // and the menu.
    ASSERT_TRUE(TestSupport::pumpUntil([] { return Settings::getInstance()->getSmallWindowMode(); }, 5000));
    driver.stopTimer();
    EXPECT_TRUE(driver.seenMenu);
    EXPECT_EQ(window.getMainComponent().getHeight(), MainComponent::kSmallHeight)
        << "\"Small Window\" is the first item enabled with no console";
    // The click opened the menu and did not maximise the window.
    EXPECT_FALSE(window.isFullScreen());
    // Restores the large mode for the tests that follow.
    Settings::getInstance()->setSmallWindowMode(false);
}

TEST_F(MenuBarTest, MenuScreenshots)
{
    plugIn(VirtualConsole::Identity::secondProduct);
    // A pop-up stays only while the application is in front.
    juce::DocumentWindow host(" ", juce::Colours::black, juce::DocumentWindow::allButtons);
    // JUCE draws the title bar itself.
    host.setUsingNativeTitleBar(false);
    host.setContentNonOwned(main.get(), true);
    host.setVisible(true);
    host.toFront(true);
    // Waits for focus as well as showing, since a pop-up stays open only while the application is
    // in front.
    ASSERT_TRUE(TestSupport::pumpUntil([&host] { return host.isShowing() && host.getPeer()->isFocused(); }, 2000));
    for (const bool dark : { false, true })
    {
        const juce::String mode = dark ? "dark" : "light";
        // The mode is changed through the settings, and the test waits for the palette to follow.
        Settings::getInstance()->setLightDarkMode(dark ? "DarkMode" : "LightMode");
        ASSERT_TRUE(TestSupport::pumpUntil([dark] { return Palette::isDarkMode() == dark; }, 2000));
        // Both menus, and the two sub-menus of menu 0 on their own.
        std::vector<std::pair<juce::String, juce::PopupMenu>> menus { { "0", menu(0) }, { "1", menu(1) } };
        const auto applicationMenu = menu(0);
        for (juce::PopupMenu::MenuItemIterator it(applicationMenu); it.next();)
            if (it.getItem().subMenu != nullptr)
                menus.emplace_back(it.getItem().text.removeCharacters(" ").toLowerCase(), *it.getItem().subMenu);
        // Four menus: the two top-level ones and two sub-menus of menu 0.
        ASSERT_EQ(menus.size(), 4u);
        for (auto& [name, shown] : menus)
        {
            // The count from before the menu opens identifies the new window as the last desktop
            // component.
            const int before = juce::Desktop::getInstance().getNumComponents();
            shown.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ 60, 60, 1, 1 }));
            ASSERT_TRUE(TestSupport::pumpUntil([before] { return juce::Desktop::getInstance().getNumComponents() > before; }));
            // A SafePointer becomes null if the menu window is deleted during the pump, and the
            // assert below then fails instead of touching a deleted window.
            juce::Component::SafePointer<juce::Component> menuWindow =
                juce::Desktop::getInstance().getComponent(juce::Desktop::getInstance().getNumComponents() - 1);
            TestSupport::pumpFor(150);
            ASSERT_NE(menuWindow.getComponent(), nullptr) << name;
            EXPECT_TRUE(savePng(menuWindow->createComponentSnapshot(menuWindow->getLocalBounds()),
                                "menu-" + name + "-" + mode + ".png"));
            // Closes the menu before the next one opens, so the count taken next is clean.
            juce::PopupMenu::dismissAllActiveMenus();
            TestSupport::pumpFor(100);
        }
    }
}

// With no console on the cable the About box keeps its height and names no firmware.
TEST_F(MenuBarTest, AboutBoxWithoutAConsoleLightAndDark)
{
    for (const bool dark : { false, true })
    {
        // The stored mode and the palette are set directly, and applyTheme brings the component in
        // line with them.
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", dark ? "DarkMode" : "LightMode");
        Palette::setDarkMode(dark);
        main->applyTheme();
        main->getMenuModel().menuItemSelected(MenuBar::aboutId, 0);
        ASSERT_TRUE(TestSupport::pumpUntil([] { return findOnDesktop<juce::DialogWindow>() != nullptr; }));
        auto* dialog = findOnDesktop<juce::DialogWindow>();
        auto* box = dynamic_cast<AboutBox*>(dialog->getContentComponent());
        ASSERT_NE(box, nullptr);
        // With no console the box holds an unknown version and no firmware line, while keeping its
        // 230-pixel height.
        EXPECT_TRUE(box->getFirmwareVersion().isUnknown());
        EXPECT_FALSE(box->buildText().getText().contains("Firmware Version"));
        EXPECT_EQ(box->getBounds().getHeight(), 230);
        TestSupport::pumpFor(100);
        EXPECT_TRUE(savePng(dialog->createComponentSnapshot(dialog->getLocalBounds()),
                            juce::String("about-box-no-console-") + (dark ? "dark" : "light") + ".png"));
        // Escape closes each box before the next appearance is tried.
        dialog->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(TestSupport::pumpUntil([] { return findOnDesktop<juce::DialogWindow>() == nullptr; }));
    }
}
