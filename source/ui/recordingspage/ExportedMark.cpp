/*
 * Draws a mark text and a link text side by side, right-aligned, hides itself while no export
 * record is set, and on a click hands the record's folder to onShowFolder. getIdealWidth measures
 * with the same font and gap as paint, so a row given that width shows both texts without
 * clipping.
 */
#include "recordingspage/ExportedMark.h"

#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr juce::uint32 kLinkColourDark = 0xff6fb0f0;
constexpr juce::uint32 kLinkColourLight = 0xff1f6fbf;
constexpr int kGap = 6; // between the mark and its link, pixels
} // namespace

ExportedMark::ExportedMark()
{
    setComponentID("ExportedMark");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Hidden until setRecord supplies a record.
    setVisible(false);
}

void ExportedMark::setRecord(const std::optional<ExportedRecordings::Record>& newRecord)
{
    record = newRecord;
    setVisible(record.has_value());
    // An empty string removes the tooltip; the date uses the locale's date format and 24-hour
    // time.
    setTooltip(record.has_value()
                   ? fillIn(TRANS("Exported to {folder} on {date}"),
                            { { "folder", record->folder.getFullPathName() }, { "date", record->when.formatted("%x %H:%M") } })
                   : juce::String());
    repaint();
}

void ExportedMark::setOnHighlight(bool isOnHighlight)
{
    onHighlight = isOnHighlight;
    repaint();
}

void ExportedMark::setTextHeight(float height)
{
    textHeight = height;
    repaint();
}

juce::String ExportedMark::markText() const
{
    return juce::String::fromUTF8("\xe2\x9c\x93 ") + TRANS("Exported");
}

juce::String ExportedMark::linkText() const
{
    return TRANS("Show in folder");
}

int ExportedMark::getIdealWidth() const
{
    const auto font = getFont(textHeight, 0);
    // Widths are rounded up with ceil, and 2 pixels are added as slack.
    return juce::roundToInt(std::ceil(font.getStringWidthFloat(markText()) + kGap + font.getStringWidthFloat(linkText()))) + 2;
}

void ExportedMark::paint(juce::Graphics& g)
{
    const auto font = getFont(textHeight, 0);
    g.setFont(font);
    const bool dark = Palette::isDarkMode();
    auto area = getLocalBounds();
    // The link takes the right-hand end, 1 pixel wider than its text; the mark is right-aligned in
    // what is left after the gap.
    const int linkWidth = juce::roundToInt(std::ceil(font.getStringWidthFloat(linkText()))) + 1;
    const auto linkArea = area.removeFromRight(linkWidth);
    area.removeFromRight(kGap);
    g.setColour(onHighlight ? juce::Colours::white : Palette::colour(2));
    g.drawText(markText(), area, juce::Justification::centredRight, true);
    g.setColour(onHighlight ? juce::Colours::white : juce::Colour(dark ? kLinkColourDark : kLinkColourLight));
    g.drawText(linkText(), linkArea, juce::Justification::centredRight, true);
    // Underlined only while hovered, half a font height below the link's centre; mouseEnter and
    // mouseExit repaint to switch it.
    if (isMouseOver())
        g.fillRect(linkArea.getX(), linkArea.getCentreY() + juce::roundToInt(font.getHeight() / 2.0f) - 1, linkArea.getWidth(), 1);
}

void ExportedMark::mouseUp(const juce::MouseEvent& e)
{
    // A release outside the bounds, such as after dragging off, does nothing.
    if (record.has_value() && onShowFolder && getLocalBounds().contains(e.getPosition()))
        onShowFolder(record->folder);
}
