/*
 * Draws the bank dots. setNumPages and setCurrentPage store the count and the highlight, and
 * repaint only when a value changes. paint lays the dots out with getDotBounds in a centred row
 * and colours the current one against the appearance mode.
 */
#include "soundboardpage/PageIndicator.h"

#include "appearance/Palette.h"

namespace
{
constexpr juce::uint32 kLightGrey = 0xFFCCCCCC;
constexpr juce::uint32 kDarkGrey = 0xFF4C4C4C;
} // namespace

PageIndicator::PageIndicator()
{
    // Sized once for the most banks the console has.
    setSize((kMaxPages - 1) * spacing + kMaxPages * kDotCell, kDotCell);
    // Clicks pass through the dots to whatever lies beneath them.
    setInterceptsMouseClicks(false, false);
}

void PageIndicator::setNumPages(int pages)
{
    pages = juce::jlimit(0, kMaxPages, pages);
    if (pages == numPages)
        return;
    numPages = pages;
    repaint();
}

void PageIndicator::setCurrentPage(int page)
{
    if (page == currentPage)
        return;
    currentPage = page;
    repaint();
}

juce::Rectangle<float> PageIndicator::getDotBounds(int index) const
{
    const int h = getHeight();
    // With height 12 and inset 3 the diameter is 6; a height of 6 or less gives 0 rather than a
    // negative size.
    const int diameter = h > 2 * kDotInset ? h - 2 * kDotInset : 0;
    // Each cell is h wide. For example, 8 pages at height 12 in a width of 117 make a row
    // 7*3+8*12=117 wide, so rowStart is 58-58=0 and dot 1 starts at 15+3=18.
    const int rowStart = getWidth() / 2 - ((numPages - 1) * spacing + numPages * h) / 2;
    const int cellX = rowStart + index * (h + spacing);
    return juce::Rectangle<float>(float(cellX + kDotInset), float(kDotInset), float(diameter), float(diameter));
}

void PageIndicator::paint(juce::Graphics& g)
{
    const bool dark = Palette::isDarkMode();
    const auto current = juce::Colour(dark ? kLightGrey : kDarkGrey);
    const auto others = juce::Colour(dark ? kDarkGrey : kLightGrey);
    for (int i = 0; i < numPages; ++i)
    {
        g.setColour(i == currentPage ? current : others);
        g.fillEllipse(getDotBounds(i));
    }
}
