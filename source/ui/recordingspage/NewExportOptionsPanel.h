#pragma once

#include "podcasts/ExportOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Picks the podcast platform an export is made for and, behind "Advanced
// settings", edits the "Custom" preset. Works on the settings store's export
// options and saves them after every change.
class NewExportOptionsPanel : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    static constexpr int kComboWidth = 100;
    static constexpr int kRowHeight = 23;
    static constexpr int kFirstAdvancedRowY = 70;
    static constexpr int kAdvancedRowStep = 31;
    static constexpr int kBitrateNotApplicableId = -1000;
    static constexpr int kLoudnessOffId = 1;
    static constexpr int kLoudnessLoudest = -12, kLoudnessQuietest = -25;
    // The editor's project row: none, or a REAPER project beside a multitrack WAV export.
    static constexpr int kNoSessionId = 1, kReaperSessionId = 2;
    static constexpr int kAdvancedRows = 5;

    NewExportOptionsPanel();
    ~NewExportOptionsPanel() override;

    // Told when the advanced rows are shown (true) or hidden; the holder resizes itself.
    std::function<void(bool expanded)> onExpandedChanged;
    // Told after every change of the options.
    std::function<void()> onOptionsChanged;

    void setExpanded(bool expanded);
    bool isExpanded() const { return expandButton.getToggleState(); }

    // Shows the options as they are now.
    void update();

    void resized() override;
    void lookAndFeelChanged() override;
    void comboBoxChanged(juce::ComboBox* combo) override;
    void buttonClicked(juce::Button* button) override;

    juce::ComboBox platformCombo, formatCombo, sampleRateCombo, bitrateCombo, loudnessCombo, sessionCombo;
    juce::DrawableButton expandButton { "expand", juce::DrawableButton::ImageFitted };

private:
    void applyColours();
    void rebuildBitrateItems(bool mp3);
    ExportOptions& options();

    juce::Label platformLabel, advancedLabel, formatLabel, sampleRateLabel, bitrateLabel, loudnessLabel, sessionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NewExportOptionsPanel)
};
