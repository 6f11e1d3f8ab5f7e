/*
 * Draws the About box: the wordmark as a transparent button at the top, then the version, firmware
 * and trademark lines with CJK-aware wrapping, then two fixed notice lines. The wordmark depends
 * on dark mode, so it is rebuilt at construction and on each look-and-feel change; the text is
 * rebuilt on every paint from the current firmware version.
 */
#include "aboutbox/AboutBox.h"

#include "appearance/Palette.h"
#include "appearance/Wordmark.h"
#include "common/AppInfo.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"
#include "versions/BuildTag.h"
#include "versions/FirmwareVersion.h"

namespace
{
// The wrapper counts both \r and \n as line breaks when measuring.
const char* const kLineBreak = "\r\n";

juce::Font sansSerif(const juce::String& style, float height)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), style, height);
}
} // namespace

AboutBox::AboutBox()
{
    setSize(kWidth, kHeight);
    // The wordmark needs no button face of its own.
    logoButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    logoButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    rebuildLogo();
    addAndMakeVisible(logoButton);
}

AboutBox::~AboutBox() = default;

void AboutBox::setFirmwareVersion(const VersionRecord& version)
{
    firmwareVersion = version;
    // The text is built during paint, so a repaint is all a new version needs.
    repaint();
}

juce::String AboutBox::trademarkNotice() { return TRANS("Moravox is a trademark of Tarvik."); }

juce::String AboutBox::legalNotice() { return juce::String(juce::CharPointer_UTF8("\xc2\xa9 2026 Tarvik")); }

void AboutBox::rebuildLogo()
{
    auto image = createWordmark(Palette::isDarkMode());
    // The same image for normal, over and down, so the wordmark does not change when hovered or
    // pressed; setImages keeps its own copies, so the temporary can go.
    logoButton.setImages(image.get(), image.get(), image.get());
}

void AboutBox::lookAndFeelChanged()
{
    rebuildLogo();
    repaint();
}

juce::AttributedString AboutBox::buildText() const
{
    const auto colour = Palette::colour(2);
    juce::AttributedString text;
    text.setJustification(juce::Justification::centred);
    text.setWordWrap(juce::AttributedString::byWord);

    text.append(TRANS("Version ") + AppInfo::version() + " [" + BuildTag::tag() + "]", sansSerif("Medium", 17.0f), colour);
    if (isBetaBuild())
        text.append("   BETA", sansSerif("Regular", 17.0f), colour);

    const auto firmwareFont = sansSerif("Medium", 15.0f);
    if (! firmwareVersion.isUnknown())
        text.append(kLineBreak + TRANS("Firmware Version ") + firmwareVersionText(firmwareVersion) + kLineBreak
                        + kLineBreak,
                    firmwareFont, colour);
    else
        text.append(juce::String(kLineBreak) + kLineBreak + kLineBreak, firmwareFont, colour); // keeps the height

    text.append(juce::String(kLineBreak) + kLineBreak + kLineBreak + trademarkNotice(), sansSerif("Regular", 13.0f),
                colour);
    return text;
}

void AboutBox::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(juce::Colour(Palette::isDarkMode() ? 0xff262626 : 0xffebebeb));

    const int bottom = logoButton.getBottom();
    // The text starts 8 pixels above the wordmark's bottom edge and is inset 8 pixels on each
    // side; jmax keeps the size at zero when the box is smaller.
    const auto area = juce::Rectangle<int>(8, bottom - 8, juce::jmax(0, w - 16), juce::jmax(0, h - bottom)).toFloat();
    juce::TextLayout layout;
    createWrappedLayout(layout, buildText(), area.getWidth());
    layout.draw(g, area);

    g.setColour(Palette::colour(2));
    g.setFont(getFont(15.0f, 0));
    // The two notice lines are drawn at fixed heights, not placed after the wrapped text.
    g.drawText(legalNotice(), 0, 150, w, 16, juce::Justification::centred, false);
    g.drawText(TRANS("All rights reserved"), 0, 164, w, 16, juce::Justification::centred, false);
}

void AboutBox::resized()
{
    const int w = getWidth(), h = getHeight();
    // The wordmark takes the top 40 percent less 32 pixels; at 260 by 230 that is 228 by 60 at
    // (16, 32).
    logoButton.setBounds(16, 32, juce::jmax(0, w - 32), juce::jmax(0, int(0.4 * h) - 32));
}
