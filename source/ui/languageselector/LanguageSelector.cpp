/*
 * Shows the language choice as a modal dialog of radio toggles, one for each entry of
 * languageTable(). The selected code is written to the user settings whenever a toggle turns on,
 * and OK ends the dialog. While a selector exists, its own TarvikLookAndFeel is held by
 * desktopLookAndFeel and every desktop window is told of the change. The destructor releases it
 * and tells them again. runFirstRunLanguageStep shows the dialog only when the stored first-run
 * flag is still true. applyStoredLanguage applies the stored code to translations and fonts.
 */
#include "languageselector/LanguageSelector.h"

#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "localisation/Localisation.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
// Toggle n sits at y = 50 + 36n. Being 34 tall, each toggle leaves a 2-pixel gap before the next.
constexpr int kToggleX = 80, kToggleWidth = 200, kToggleHeight = 34;
constexpr int kFirstToggleY = 50, kToggleStep = 36;
constexpr int kOkWidth = 100, kOkHeight = 25, kOkBottomMargin = 50;
constexpr int kPromptBandHeight = 50;
constexpr float kPromptFontHeight = 15.0f;

// Notifies each top-level desktop component so it restyles with the look-and-feel now in force.
void tellEveryWindowTheLookAndFeelChanged()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent(i))
            window->sendLookAndFeelChange();
}
} // namespace

LanguageSelector::LanguageSelector()
{
    // Created before any child, and kept as a member, so it lives as long as the install.
    lookAndFeel = std::make_unique<TarvikLookAndFeel>();
    desktopLookAndFeel.install(*lookAndFeel);
    tellEveryWindowTheLookAndFeelChanged();

    int y = kFirstToggleY;
    for (const auto& language : languageTable())
    {
        // The name holds the language code, which getToggle and buttonClicked match on; the button
        // text is what the user reads.
        auto* toggle = toggles.add(new juce::ToggleButton(language.displayText));
        toggle->setName(language.code);
        toggle->setComponentID("juceStyle");
        // Sharing one group means turning a toggle on turns the others off.
        toggle->setRadioGroupId(kRadioGroup);
        toggle->setBounds(kToggleX, y, kToggleWidth, kToggleHeight);
        toggle->addListener(this);
        addAndMakeVisible(toggle);
        y += kToggleStep;
    }

    okButton.setButtonText(TRANS("OK"));
    okButton.addListener(this);
    addAndMakeVisible(okButton);
    setSize(kWidth, kHeight);

    // Set without notification, so no settings write happens. An unknown stored code leaves every
    // toggle off.
    if (auto* current = getToggle(Settings::getInstance()->getDisplayLanguage()))
        current->setToggleState(true, juce::dontSendNotification);
}

LanguageSelector::~LanguageSelector()
{
    // The look-and-feel is released and the windows told before the toggles are deleted.
    desktopLookAndFeel.release();
    tellEveryWindowTheLookAndFeelChanged();
    toggles.clear();
}

void LanguageSelector::paint(juce::Graphics& g)
{
    const bool dark = Palette::isDarkMode();
    g.fillAll(juce::Colour(dark ? 0xff262626 : 0xffebebeb));
    g.setColour(juce::Colour(dark ? 0xffcccccc : 0xff191919));
    g.setFont(getFont(kPromptFontHeight, 1));
    // One line; a long translation is squeezed a little rather than cut.
    g.drawFittedText(TRANS("Please select your preferred language."), 0, 0, getWidth(), kPromptBandHeight,
                     juce::Justification::centred, 1, 0.8f);
}

void LanguageSelector::resized()
{
    okButton.setBounds(getWidth() / 2 - kOkWidth / 2, getHeight() - kOkBottomMargin, kOkWidth, kOkHeight);
}

void LanguageSelector::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        // Ends the runModalLoop in showLanguageSelectorDialog with result 0.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState(0);
        return;
    }

    // Only a toggle that is now on writes its code, so a click that leaves a button off writes
    // nothing.
    for (auto* toggle : toggles)
        if (toggle == button && toggle->getToggleState())
            Settings::getInstance()->getUserSettings()->setValue(SettingsKeys::displayLanguage, toggle->getName());
}

juce::ToggleButton* LanguageSelector::getToggle(const juce::String& code) const
{
    for (auto* toggle : toggles)
        if (toggle->getName() == code)
            return toggle;
    return nullptr;
}

void showLanguageSelectorDialog()
{
    // The dialog does not own the selector: it goes when this returns.
    LanguageSelector selector;
    juce::DialogWindow::LaunchOptions options;
    // Not owned, because the selector lives on this function's stack.
    options.content.setNonOwned(&selector);
    options.dialogTitle = AppInfo::name();
    options.dialogBackgroundColour = juce::Colours::white;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    // The stock dialog sizes itself for JUCE's own title bar before switching to
    // the native one, which would leave the content 2 by 28 pixels too big.
    std::unique_ptr<juce::DialogWindow> dialog(options.create());
    // Resets the content to 360-independent kWidth by kHeight after create, then recentres with
    // the corrected window size.
    dialog->setContentComponentSize(LanguageSelector::kWidth, LanguageSelector::kHeight);
    dialog->centreWithSize(dialog->getWidth(), dialog->getHeight());
    dialog->runModalLoop();
}

bool runFirstRunLanguageStep()
{
    auto* settings = Settings::getInstance()->getUserSettings();
    // A missing key reads as true, so a fresh install counts as a first run.
    const bool firstRun = settings->getBoolValue(SettingsKeys::firstRun, true);
    // Stored empty, which reads back as false.
    settings->setValue(SettingsKeys::firstRun, juce::String());
    if (! firstRun)
        return false;
    // Returns true only when the dialog was shown.
    showLanguageSelectorDialog();
    return true;
}

void applyStoredLanguage()
{
    // One stored code drives both the translations and the font choice.
    const auto language = Settings::getInstance()->getDisplayLanguage();
    applyLanguage(language);
    setFontLanguage(language);
}
