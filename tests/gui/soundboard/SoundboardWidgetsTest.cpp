// The soundboard page's small widgets and layout, without a console.

#include "appearance/Palette.h"
#include "lookandfeel/MoravoxDrawableButton.h"
#include "soundboardpage/PageIndicator.h"
#include "soundboardpage/SoundboardPage.h"

#include <gtest/gtest.h>

// Each case sets a button's style, edge indent and size, then compares getImageBounds with the
// exact float rectangle expected for that combination.
TEST(MoravoxDrawableButton, ImageAreaKeepsClearOfTheEdges)
{
    using Style = juce::DrawableButton::ButtonStyle;
    struct Case
    {
        Style style;
        int width, height, edgeIndent;
        juce::Rectangle<float> image;
    };
    // In the second case the indent of 3 is overridden by the minimums: x is 70 / 8 = 8 and y is
    // 34 / 6 = 5, so the image is 70 - 16 = 54 wide and 34 - 10 = 24 high.
    const Case cases[] = {
        { Style::ImageOnButtonBackground, 70, 34, 8, { 8, 8, 54, 18 } },  // the clear button
        { Style::ImageOnButtonBackground, 70, 34, 3, { 8, 5, 54, 24 } },  // at least width / 8 and height / 6
        { Style::ImageFitted, 40, 30, 6, { 6, 6, 28, 18 } },              // the loop button
        { Style::ImageFitted, 10, 10, 6, { 4, 4, 2, 2 } },                // never more than 0.4 of the size
        { Style::ImageAboveTextLabel, 60, 40, 3, { 3, 3, 54, 24 } },      // the label's strip first
        { Style::ImageStretched, 60, 40, 3, { 0, 0, 60, 40 } },
    };
    for (const auto& c : cases)
    {
        // A fresh button per case, so no indent or size carries over from the previous case.
        MoravoxDrawableButton button("b", c.style);
        button.setEdgeIndent(c.edgeIndent);
        button.setSize(c.width, c.height);
        EXPECT_EQ(button.getImageBounds(), c.image) << int(c.style) << " " << c.width << "x" << c.height;
    }
}

TEST(PageIndicator, DotsAreCentredAndTheCurrentOneStandsOut)
{
    PageIndicator dots;
    // These are the default size before any page count is set.
    EXPECT_EQ(dots.getWidth(), 117);
    EXPECT_EQ(dots.getHeight(), 12);
    dots.setNumPages(3);
    // Dots are 6 wide and 15 apart. The three span x 40 to 76, whose middle, 58, is the centre of
    // the 117-wide indicator.
    EXPECT_EQ(dots.getDotBounds(0), juce::Rectangle<float>(40, 3, 6, 6));
    EXPECT_EQ(dots.getDotBounds(1), juce::Rectangle<float>(55, 3, 6, 6));
    EXPECT_EQ(dots.getDotBounds(2), juce::Rectangle<float>(70, 3, 6, 6));
    dots.setCurrentPage(1);

    for (bool dark : { false, true })
    {
        Palette::setDarkMode(dark);
        const auto image = dots.createComponentSnapshot(dots.getLocalBounds());
        // Pixel 58 lies inside dot 1, the current page, and pixel 43 inside dot 0; the two colours
        // swap between light and dark mode.
        EXPECT_EQ(image.getPixelAt(58, 6), juce::Colour(dark ? 0xFFCCCCCC : 0xFF4C4C4C));
        EXPECT_EQ(image.getPixelAt(43, 6), juce::Colour(dark ? 0xFF4C4C4C : 0xFFCCCCCC));
        // A fourth dot would sit at x 85 to 91, so 88 must stay transparent.
        EXPECT_EQ(image.getPixelAt(88, 6).getAlpha(), 0) << "no fourth dot";
    }
    // Resets the dark-mode flag to light so later tests do not inherit dark mode.
    Palette::setDarkMode(false);
}

TEST(SoundboardPageLayout, BothWindowSizes)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> pad0, pad1, pad7, bankName, prev, next, memory;
        juce::Point<int> dotsCentre;
    };
    // Pads form two columns. Pad 7 shares pad 1's column three rows down: 6 + 3 × 147 = 447 at 320
    // wide, and 4 + 3 × 112 = 340 at 280 wide.
    const Case cases[] = {
        { 320, 658, { 19, 6, 135, 135 }, { 166, 6, 135, 135 }, { 166, 447, 135, 135 }, { 60, 582, 200, 25 },
          { 21, 590, 34, 34 }, { 265, 590, 34, 34 }, { 0, 634, 320, 21 }, { 160, 615 } },
        { 280, 505, { 33, 4, 102, 102 }, { 145, 4, 102, 102 }, { 145, 340, 102, 102 }, { 40, 442, 200, 25 },
          { 21, 450, 34, 34 }, { 225, 450, 34, 34 }, { 0, 487, 280, 16 }, { 140, 475 } },
    };
    for (const auto& c : cases)
    {
        SoundboardPage page;
        page.setSize(c.width, c.height);
        EXPECT_EQ(page.getPad(0).getBounds(), c.pad0);
        EXPECT_EQ(page.getPad(1).getBounds(), c.pad1);
        EXPECT_EQ(page.getPad(7).getBounds(), c.pad7);
        EXPECT_EQ(page.getBankNameLabel().getBounds(), c.bankName);
        EXPECT_EQ(page.getPrevButton().getBounds(), c.prev);
        EXPECT_EQ(page.getNextButton().getBounds(), c.next);
        EXPECT_EQ(page.getMemoryLabel().getBounds(), c.memory);
        // Only the centre is checked, which is half the page width horizontally in both cases.
        EXPECT_EQ(page.getBankDots().getBounds().getCentre(), c.dotsCentre);
        EXPECT_EQ(page.getPrevButton().getName(), "prev");
        EXPECT_EQ(page.getNextButton().getName(), "next");
    }
}
