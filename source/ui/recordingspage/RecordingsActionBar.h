#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The quiet line under the recordings: how many are marked, with Export and
// Clear; or, with nothing marked, how many were never exported, with an
// action that marks them. Hidden when it has nothing to say.
class RecordingsActionBar : public juce::Component
{
public:
    static constexpr int kHeight = 34;

    RecordingsActionBar();

    void showMarked(int count);
    void showNew(int count);
    void showNothing();

    std::function<void()> onExport, onClear, onSelectNew;

    juce::Label& getText() { return text; }
    juce::TextButton& getExportButton() { return exportButton; }
    juce::TextButton& getClearButton() { return clearButton; }
    juce::TextButton& getSelectButton() { return selectButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    juce::Label text;
    juce::TextButton exportButton, clearButton, selectButton;
};
