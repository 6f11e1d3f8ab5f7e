#pragma once

#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The first-run dialog's content: one round toggle per interface language and
// an "OK" button. A choice is stored at once, so it holds even when the dialog
// is closed with Escape or the close button.
class LanguageSelector : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int kWidth = 300, kHeight = 440;
    static constexpr int kRadioGroup = 1234;

    LanguageSelector();
    ~LanguageSelector() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // The toggle for a language code, or nullptr.
    juce::ToggleButton* getToggle(const juce::String& code) const;
    int getNumToggles() const { return toggles.size(); }
    juce::TextButton& getOkButton() { return okButton; }

private:
    // Declared first so it outlives every child drawn with it.
    std::unique_ptr<TarvikLookAndFeel> lookAndFeel;
    DefaultLookAndFeelScope desktopLookAndFeel;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LanguageSelector)
};

// Start-up's language steps, before the main window exists.
// Reads and clears "First Run"; on a first run shows the selector in a modal
// dialog and returns once it is closed. Returns whether it was shown.
bool runFirstRunLanguageStep();

// The modal dialog alone, titled with the application's name.
void showLanguageSelectorDialog();

// Applies the stored "DisplayLanguage" to the interface texts and the fonts.
void applyStoredLanguage();
