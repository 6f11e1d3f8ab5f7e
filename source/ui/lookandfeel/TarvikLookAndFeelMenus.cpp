// Popup menus and the menu bar.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

void TarvikLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // Frames the whole menu with a 1 px line in the same palette entry used for separators and the
    // menu bar's bottom line.
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    g.setColour(Palette::colour(11));
    g.drawRect(0, 0, width, height, 1);
}

void TarvikLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour(Palette::colour(11));
        g.fillRect(area.reduced(8, 0).withSizeKeepingCentre(area.getWidth() - 16, 1));
        return;
    }

    // The item's own text colour wins over the menu's, unless the item is highlighted, when the
    // highlighted text colour replaces it.
    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1, 0);
    // Only active items get the highlight, so inactive ones never lose their dimming to it.
    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle(r.toFloat().reduced(2.0f, 1.0f), 3.0f);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // Inactive items are dimmed to 40%. This colour is also the base for the tick, the arrow and
    // the shortcut.
    colour = colour.withMultipliedAlpha(isActive ? 1.0f : 0.4f);
    g.setColour(colour);

    r.reduce(8, 0);
    const auto font = getPopupMenuFont();
    g.setFont(font);
    // A square column one font height wide is reserved even when it holds neither an icon nor a
    // tick, so the item texts line up.
    const auto markArea = r.removeFromLeft(juce::roundToInt(font.getHeight())).toFloat();
    if (icon != nullptr)
        icon->drawWithin(g, markArea.reduced(2.0f), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        // Scales the tick to fit the column with a 22% margin on each side.
        g.fillPath(tick, tick.getTransformToScaleToFit(markArea.reduced(markArea.getWidth() * 0.22f), true));
    }
    r.removeFromLeft(6);

    if (hasSubMenu)
    {
        const float arrow = font.getHeight() * 0.3f;
        // The chevron sits just inside the right edge. Afterwards, three arrow sizes are removed
        // from the area, so the text and the shortcut stay clear of it.
        const float cx = float(r.getRight()) - arrow;
        const float cy = float(r.getCentreY());
        juce::Path chevron;
        chevron.startNewSubPath(cx - arrow * 0.5f, cy - arrow);
        chevron.lineTo(cx + arrow * 0.5f, cy);
        chevron.lineTo(cx - arrow * 0.5f, cy + arrow);
        g.strokePath(chevron, juce::PathStrokeType(1.5f));
        r.removeFromRight(juce::roundToInt(arrow * 3.0f));
    }

    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont(getFont(font.getHeight() * 0.8f, 0));
        g.setColour(colour.withMultipliedAlpha(0.7f));
        // The shortcut uses the same remaining area as the label but is right-aligned, smaller and
        // drawn at 70% of the item colour.
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void TarvikLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    // The header colour of the table is black, which vanishes on the dark menu.
    g.setFont(getFont(kPopupMenuFontHeight * 0.8f, 1));
    g.setColour(Palette::colour(1));
    // The name is inset 10 px, and the trimmed 4 px at the top sets it slightly lower in its area.
    g.drawFittedText(sectionName, area.reduced(10, 0).withTrimmedTop(4), juce::Justification::centredLeft, 1);
}

void TarvikLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                  int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators always ask for a fixed 50 by 9 px.
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    const auto font = getPopupMenuFont();
    // A positive standard height from the menu wins; otherwise the height is 1.6 font heights, so
    // a 17 px font gives 27.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt(font.getHeight() * 1.6f);
    // Width is the text width, plus twice the item height, plus 16 px.
    idealWidth = juce::roundToInt(font.getStringWidthFloat(text)) + idealHeight * 2 + 16;
}

void TarvikLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.fillAll(Palette::colour(3));
    g.setColour(Palette::colour(11));
    // Draws a 1 px line along the bottom edge to separate the bar from the content below.
    g.fillRect(0, height - 1, width, 1);
}

void TarvikLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                                        const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                        juce::MenuBarComponent& bar)
{
    auto colour = Palette::colour(2);
    // A disabled bar dims its text and never highlights, even when an item is hovered or open.
    if (! bar.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour(Palette::colour(7));
        g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, float(width), float(height)).reduced(1.0f, 2.0f), 3.0f);
        // Highlighted items swap colours: the rounded fill uses entry 7, and the text takes entry
        // 3, the bar's own background.
        colour = Palette::colour(3);
    }
    g.setColour(colour);
    g.setFont(getMenuBarFont(bar, itemIndex, itemText));
    g.drawFittedText(itemText, 0, 0, width, height, juce::Justification::centred, 1);
}
