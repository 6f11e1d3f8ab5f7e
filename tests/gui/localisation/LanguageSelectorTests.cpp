/*
 * Drives the first-run language dialog and takes screenshots of real windows.
 * runFirstRunLanguageStep runs the dialog modally. A DialogDriver timer, created beforehand, finds
 * the dialog on the desktop and performs one scripted step per tick inside that modal loop, so
 * clicks and keys arrive through the window peer. The fixture points XDG_CONFIG_HOME at a fresh
 * temporary folder after dropping the Settings singleton, so each test starts with an empty store.
 * TearDown restores light mode, English and the default font language.
 */
#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"
#include "appearance/Palette.h"
#include "languageselector/LanguageSelector.h"
#include "localisation/Localisation.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Writes a snapshot of the component's own bounds to name.png. The earlier file is deleted first
// because a FileOutputStream opened on an existing file writes at its end.
void saveScreenshot(juce::Component& component, const juce::String& name)
{
    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto image = component.createComponentSnapshot(component.getLocalBounds());
    auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// A left click on the middle of a component, delivered through its window's peer
// as the windowing system would (hit-testing, modal blocking and all).
void clickThroughPeer(juce::Component& target)
{
    // Move, press and release at the same point, 10 ms apart, so the peer sees one left click.
    const auto centre = target.getLocalBounds().getCentre();
    const auto time = juce::Time::currentTimeMillis();
    TestSupport::sendMouse(target, centre, {}, time);
    TestSupport::sendMouse(target, centre, juce::ModifierKeys::leftButtonModifier, time + 10);
    TestSupport::sendMouse(target, centre, {}, time + 20);
}

juce::DialogWindow* findLanguageDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    // Searches the top-level desktop components for a showing DialogWindow whose content is a
    // LanguageSelector. Returns nullptr when none is open, which the tests also use to confirm the
    // dialog has closed.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            if (dialog->isShowing() && dynamic_cast<LanguageSelector*>(dialog->getContentComponent()) != nullptr)
                return dialog;
    return nullptr;
}

// Works the first-run dialog from inside its modal loop: once the dialog is on
// screen, one step per tick. A dialog still open after the time limit is closed,
// so a fault fails the test instead of hanging it.
class DialogDriver : private juce::Timer
{
public:
    using Step = std::function<void(juce::DialogWindow&, LanguageSelector&)>;

    // The timer starts at once, so the driver must exist before the modal call it works in and
    // must outlive it.
    explicit DialogDriver(std::vector<Step> stepsToRun) : steps(std::move(stepsToRun)) { startTimer(50); }
    ~DialogDriver() override { stopTimer(); }

    // True only when every step ran; a dialog that closes early leaves steps unrun.
    bool ranEveryStep() const { return next == steps.size(); }
    bool timedOut = false;

private:
    void timerCallback() override
    {
        auto* dialog = findLanguageDialog();
        // Ticks before the dialog appears, or after the last step, run no step but still count
        // toward the limit.
        if (dialog != nullptr && next < steps.size())
            steps[next++](*dialog, *static_cast<LanguageSelector*>(dialog->getContentComponent()));
        // Past 200 ticks, about ten seconds at 50 ms, an open dialog is closed with result 0 so
        // the modal call returns and the test fails instead of hanging.
        if (++ticks > 200 && dialog != nullptr)
        {
            timedOut = true;
            dialog->exitModalState(0);
        }
    }

    std::vector<Step> steps;
    size_t next = 0;
    int ticks = 0;
};

class LanguageSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting the singleton first means the next getInstance call creates it after
        // XDG_CONFIG_HOME points at the fresh folder.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("language");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        Palette::setDarkMode(false);
        applyLanguage("en");
        setFontLanguage({});
        Settings::deleteInstance();
    }

    // The user settings that the code under test reads and writes, fetched again on each call
    // after the singleton has been replaced.
    static juce::PropertiesFile& stored() { return *Settings::getInstance()->getUserSettings(); }

    // Passed only to the main window built in the screenshot test.
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
};
} // namespace

TEST_F(LanguageSelectorTest, FirstRunAsksOnceAndAClickStoresTheChoiceAtOnce)
{
    // The fresh config folder holds no first-run mark, so the dialog must appear.
    ASSERT_FALSE(stored().containsKey(SettingsKeys::firstRun));

    // The steps run one per tick: check the layout, click Korean, click Japanese, then click OK.
    // Each click must store its code at once, before OK.
    DialogDriver driver({
        [](juce::DialogWindow& dialog, LanguageSelector& selector) {
            EXPECT_EQ(dialog.getName(), "Moravox");
            EXPECT_TRUE(dialog.isCurrentlyModal());
            EXPECT_EQ(selector.getWidth(), 300);
            EXPECT_EQ(selector.getHeight(), 440);
            ASSERT_EQ(selector.getNumToggles(), 9);
            EXPECT_TRUE(selector.getToggle("en")->getToggleState()) << "the stored default is on";
        },
        [this](juce::DialogWindow&, LanguageSelector& selector) {
            clickThroughPeer(*selector.getToggle("ko"));
            EXPECT_TRUE(selector.getToggle("ko")->getToggleState());
            EXPECT_FALSE(selector.getToggle("en")->getToggleState()) << "one radio group";
            EXPECT_EQ(stored().getValue(SettingsKeys::displayLanguage), "ko") << "stored before OK";
        },
        [this](juce::DialogWindow&, LanguageSelector& selector) {
            clickThroughPeer(*selector.getToggle("jp"));
            EXPECT_EQ(stored().getValue(SettingsKeys::displayLanguage), "jp");
        },
        [](juce::DialogWindow&, LanguageSelector& selector) { clickThroughPeer(selector.getOkButton()); },
    });
    // Blocks in the dialog's modal loop while the driver's timer works it; true reports that the
    // dialog was shown.
    EXPECT_TRUE(runFirstRunLanguageStep());
    EXPECT_TRUE(driver.ranEveryStep());
    EXPECT_FALSE(driver.timedOut) << "OK did not close the dialog";
    EXPECT_EQ(findLanguageDialog(), nullptr);

    // The first-run key is stored with an empty value that reads as false, which is what makes the
    // next call skip the dialog.
    EXPECT_TRUE(stored().containsKey(SettingsKeys::firstRun));
    EXPECT_EQ(stored().getValue(SettingsKeys::firstRun), "");
    EXPECT_FALSE(stored().getBoolValue(SettingsKeys::firstRun, true));

    // Applying the stored code sets both the interface language and the font language; the
    // Japanese Cancel text shows the translation loaded.
    applyStoredLanguage();
    EXPECT_EQ(getCurrentLanguage(), "jp");
    EXPECT_EQ(getFontLanguage(), "jp");
    EXPECT_EQ(TRANS("Cancel"), juce::String::fromUTF8("キャンセル"));

    // The next start does not ask again.
    EXPECT_FALSE(runFirstRunLanguageStep());
}

TEST_F(LanguageSelectorTest, EscapeClosesWithoutChangingTheLanguage)
{
    stored().setValue(SettingsKeys::displayLanguage, "de");
    DialogDriver driver({
        [](juce::DialogWindow&, LanguageSelector& selector) {
            EXPECT_TRUE(selector.getToggle("de")->getToggleState());
        },
        [](juce::DialogWindow& dialog, LanguageSelector&) {
            // Escape goes through the dialog's peer, as a key from the system would arrive; the
            // stored code must stay de.
            dialog.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        },
    });
    EXPECT_TRUE(runFirstRunLanguageStep());
    EXPECT_TRUE(driver.ranEveryStep());
    EXPECT_FALSE(driver.timedOut) << "Escape did not close the dialog";
    EXPECT_EQ(stored().getValue(SettingsKeys::displayLanguage), "de");
}

TEST_F(LanguageSelectorTest, AStoredCodeOutsideTheTableTurnsNoToggleOnAndLeavesEnglish)
{
    // ja, EN and xx match no code in the table, which uses jp and en. So no toggle starts on and
    // the texts stay English, while the font language still takes the code as stored.
    for (const char* code : {"ja", "EN", "xx"})
    {
        stored().setValue(SettingsKeys::displayLanguage, code);
        {
            // Scoped so the selector is destroyed before the next code is stored.
            LanguageSelector selector;
            for (const auto& language : languageTable())
                EXPECT_FALSE(selector.getToggle(language.code)->getToggleState()) << code;
        }
        applyStoredLanguage();
        EXPECT_EQ(TRANS("Cancel"), "Cancel") << code;
        EXPECT_EQ(getFontLanguage(), code);
    }
}

TEST_F(LanguageSelectorTest, EveryLanguagesTextsFitTheSelector)
{
    // The prompt shows in the language in force (a restart to change language
    // keeps the old one until the new choice is applied).
    for (const auto& language : languageTable())
    {
        // The language and font language are set before the selector is built, so its texts and
        // fonts are those of the language being checked.
        applyLanguage(language.code);
        setFontLanguage(language.code);
        LanguageSelector selector;
        const auto prompt = TRANS("Please select your preferred language.");
        // The bold prompt at size 15 must fit in the selector width less 10, for example 290 for
        // the 300-wide selector.
        EXPECT_LE(getFont(15.0f, 1).getStringWidthFloat(prompt), float(selector.getWidth() - 10))
            << language.code << ": " << prompt;
        for (const auto& entry : languageTable())
        {
            auto* toggle = selector.getToggle(entry.code);
            const float room = float(toggle->getWidth() - 24); // the round tick and its gap
            EXPECT_LE(getFont(15.0f, 0).getStringWidthFloat(toggle->getButtonText()), room) << entry.code;
        }
        auto& ok = selector.getOkButton();
        // The OK font comes from the look-and-feel for the button's height, so the text is
        // measured as drawn, with a margin of 8.
        const auto okFont = selector.getLookAndFeel().getTextButtonFont(ok, ok.getHeight());
        EXPECT_LE(okFont.getStringWidthFloat(ok.getButtonText()), float(ok.getWidth() - 8)) << language.code;
    }
}

TEST_F(LanguageSelectorTest, ScreenshotsOfTheSelectorAndTheMainWindowInJapaneseGermanAndKorean)
{
    for (const char* code : {"jp", "de", "ko"})
        for (bool dark : {false, true})
        {
            // Names each shot by code and mode, for example jp-dark.
            const juce::String suffix = juce::String(code) + (dark ? "-dark" : "-light");
            // Stored too: the main window's appearance check would otherwise turn it back to light.
            stored().setValue(SettingsKeys::lightDarkMode, dark ? "DarkMode" : "LightMode");
            // Mode, language, font language and stored code are all set before any window is
            // built, so each shot shows them.
            Palette::setDarkMode(dark);
            applyLanguage(code);
            setFontLanguage(code);
            stored().setValue(SettingsKeys::displayLanguage, code);
            {
                LanguageSelector selector;
                // Shown as the application shows it. The selector is not owned by the dialog, so
                // clearContentComponent detaches it before both leave this scope.
                juce::DialogWindow dialog("Moravox", juce::Colours::white, true, true);
                dialog.setUsingNativeTitleBar(true);
                dialog.setContentNonOwned(&selector, true);
                dialog.centreWithSize(selector.getWidth(), selector.getHeight());
                dialog.setVisible(true);
                // Runs the message loop long enough for the window to be laid out and painted
                // before the snapshot.
                TestSupport::pumpFor(100);
                EXPECT_TRUE(selector.getToggle(code)->getToggleState());
                saveScreenshot(selector, "language-selector-" + suffix);
                dialog.clearContentComponent();
            }
            {
                BellhavenApp::MainWindow window("Moravox", &callbacks);
                window.getMainComponent().applyTheme();
                TestSupport::pumpFor(300);
                // The first page label confirms the main window was built in the chosen language.
                EXPECT_EQ(window.getMainComponent().getPageSelector().getLabels()[0], TRANS("Sounds"));
                saveScreenshot(window, "main-window-" + suffix);

                // The longest confirmation the application asks, as the menu shows it.
                juce::AlertWindow alert("", TRANS("Are you sure you want to quit the application? You will need "
                                                  "to restart to change the language"),
                                        juce::MessageBoxIconType::NoIcon);
                alert.addButton(TRANS("OK"), 1);
                alert.addButton(TRANS("Cancel"), 0);
                alert.centreAroundComponent(&window, alert.getWidth(), alert.getHeight());
                alert.setVisible(true);
                TestSupport::pumpFor(100);
                // The longest question must wrap into an alert no wider than 600 in every language
                // shot.
                EXPECT_LE(alert.getWidth(), 600) << code;
                saveScreenshot(alert, "alert-quit-to-change-language-" + suffix);
                alert.setVisible(false);

                // The application menu, as the maximise button opens it: a pop-up
                // stays only while the window is in front.
                window.toFront(true);
                TestSupport::pumpUntil([&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 2000);
                // The menu opens asynchronously, so a rise in the desktop's component count shows
                // it arrived and the newest component is saved. If it never arrives, no menu shot
                // is taken.
                const int before = juce::Desktop::getInstance().getNumComponents();
                window.getMainComponent().getMenuModel().getMenuForIndex(0, {}).showMenuAsync(
                    juce::PopupMenu::Options().withTargetScreenArea({ 40, 40, 1, 1 }));
                if (TestSupport::pumpUntil([before] { return juce::Desktop::getInstance().getNumComponents() > before; }))
                {
                    TestSupport::pumpFor(150);
                    auto& desktop = juce::Desktop::getInstance();
                    saveScreenshot(*desktop.getComponent(desktop.getNumComponents() - 1), "menu-0-" + suffix);
                }
                juce::PopupMenu::dismissAllActiveMenus();
                TestSupport::pumpFor(100);

                // A page: the podcasts page with its empty card.
                auto& main = window.getMainComponent();
                // Page 1 is chosen on the selector and announced to the main component by calling
                // segmentChanged directly.
                main.getPageSelector().setSelectedIndex(1);
                main.segmentChanged(&main.getPageSelector(), 1);
                TestSupport::pumpFor(400);
                EXPECT_EQ(Palette::isDarkMode(), dark) << "the shot is in the appearance its name says";
                saveScreenshot(window, "page-podcasts-" + suffix);
                // Stops the recordings page's rescanning before the window is destroyed at the end
                // of this scope.
                main.getRecordingsPage().stopRescanning();
            }
        }
}
