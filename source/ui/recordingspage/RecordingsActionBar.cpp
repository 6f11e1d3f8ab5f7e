/*
 * A one-line bar that either counts the selected recordings with Export and clear buttons, or
 * counts new recordings with a Select button, and stays hidden otherwise. The buttons only forward
 * to the optional onExport, onClear and onSelectNew callbacks. Each show call sets which buttons
 * are visible before calling resized, which lays out only the visible ones from the right edge and
 * gives the label what remains.
 */
#include "recordingspage/RecordingsActionBar.h"

#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr int kMargin = 8;        // pixels around the line's parts
constexpr int kButtonHeight = 24;
constexpr int kTextHeight = 20;    // the label's font is 0.7 of its height: a quiet 14
constexpr float kButtonFontHeight = 0.6f * kButtonHeight; // as the look and feel draws a button's text
constexpr int kButtonPadding = 20; // beside a button's text
constexpr juce::uint32 kBorderColour = 0xff7f7f7f;

// A hidden button measures 0 so resized skips it; a visible one gets its text width plus 20, but
// never less than 24, the button's height.
int buttonWidth(juce::TextButton& button)
{
    if (! button.isVisible())
        return 0;
    const auto textWidth = juce::roundToInt(std::ceil(getFont(kButtonFontHeight, 0).getStringWidthFloat(button.getButtonText())));
    return juce::jmax(kButtonHeight, textWidth + kButtonPadding);
}
} // namespace

RecordingsActionBar::RecordingsActionBar()
{
    setComponentID("RecordingsActionBar");
    text.setComponentID("RecordingsActionText");
    text.setJustificationType(juce::Justification::centredLeft);
    text.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    text.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(text);
    exportButton.setButtonText(TRANS("Export"));
    // A cross keeps the line short enough for the small window; the tooltip says what it does.
    clearButton.setButtonText(juce::String::fromUTF8("\xc3\x97"));
    clearButton.setTooltip(TRANS("Clear the selection"));
    selectButton.setButtonText(TRANS("Select them"));
    exportButton.onClick = [this] { if (onExport) onExport(); };
    clearButton.onClick = [this] { if (onClear) onClear(); };
    selectButton.onClick = [this] { if (onSelectNew) onSelectNew(); };
    for (auto* button : { &exportButton, &clearButton, &selectButton })
        addChildComponent(*button);
    // Hidden until showMarked or showNew is called.
    setVisible(false);
    lookAndFeelChanged();
}

void RecordingsActionBar::showMarked(int count)
{
    // fillIn puts the count into the translated text; a count of one has its own string.
    text.setText(count == 1 ? TRANS("1 recording selected")
                            : fillIn(TRANS("{count} recordings selected"), { { "count", juce::String(count) } }),
                 juce::dontSendNotification);
    exportButton.setVisible(true);
    clearButton.setVisible(true);
    selectButton.setVisible(false);
    setVisible(true);
    resized();
}

void RecordingsActionBar::showNew(int count)
{
    text.setText(count == 1 ? TRANS("1 new recording") : fillIn(TRANS("{count} new recordings"), { { "count", juce::String(count) } }),
                 juce::dontSendNotification);
    exportButton.setVisible(false);
    clearButton.setVisible(false);
    selectButton.setVisible(true);
    setVisible(true);
    resized();
}

void RecordingsActionBar::showNothing()
{
    setVisible(false);
}

void RecordingsActionBar::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
    g.setColour(juce::Colour(kBorderColour).withAlpha(0.5f));
    g.fillRect(0, 0, getWidth(), 1);
}

void RecordingsActionBar::resized()
{
    auto area = getLocalBounds().reduced(kMargin, 0);
    const int buttonY = (getHeight() - kButtonHeight) / 2;
    // Clear goes at the far right with Export to its left, while Select appears only on its own.
    // Each button keeps 4 pixels to its left, and the label gets the rest, 20 pixels high and
    // centred.
    for (auto* button : { &clearButton, &exportButton, &selectButton })
    {
        const int width = buttonWidth(*button);
        if (width == 0)
            continue;
        const auto slot = area.removeFromRight(width);
        button->setBounds(slot.getX(), buttonY, width, kButtonHeight);
        area.removeFromRight(kMargin / 2);
    }
    text.setBounds(area.withSizeKeepingCentre(area.getWidth(), kTextHeight));
}

void RecordingsActionBar::lookAndFeelChanged()
{
    text.setColour(juce::Label::textColourId, Palette::colour(2));
    repaint();
}
