/*
 * Checks the palette's colour lookup in three ways. A table of entries with expected ARGB values
 * is compared in dark and light mode by toggling the global mode. The hue entries are checked
 * through colourFor, which takes the mode as an argument. setDarkMode is checked to report only
 * real changes. The dark-mode flag is shared process state, so the fixture sets it back to light
 * after every test.
 */
#include "appearance/Palette.h"

#include <gtest/gtest.h>

namespace
{
// One row of expected results: a palette entry index and its full ARGB value in dark mode and in
// light mode.
struct PaletteCase
{
    int entry;
    juce::uint32 dark, light;
};

// Grey levels, fixed values and a sample of the hue entries, both modes.
const PaletteCase paletteCases[] = {
    {0, 0xff808080, 0xff808080},  {1, 0xffb2b2b2, 0xff808080},  {2, 0xffcccccc, 0xff1a1a1a},
    {3, 0xff262626, 0xffebebeb},  {4, 0xff131313, 0xffffffff},  {5, 0xff3081d4, 0xff3081d4},
    {6, 0xff1f1f1f, 0xffe6e6e6},  {7, 0xff4cb29e, 0xff3081d4},  {8, 0xffcccccc, 0xff4c4c4c},
    {9, 0xff4c4c4c, 0xffcccccc},  {10, 0xff262626, 0xffebebeb}, {11, 0xff474747, 0xffbfbfbf},
    {12, 0xffcccccc, 0xff4c4c4c}, {20, 0xffff0000, 0xffff0000}, {21, 0xff419c8a, 0xff4cb29e},
    {22, 0xffceaf55, 0xffceaf55}, {23, 0xffec004e, 0xffec004e}, {24, 0xffafbf00, 0xffafbf00},
    {-1, 0x00000000, 0x00000000}, {25, 0x00000000, 0x00000000},
};

class PaletteTest : public ::testing::Test
{
protected:
    // Resets the shared flag so a test that ends in dark mode cannot change the next test's start;
    // SettingTheModeReportsOnlyChanges relies on starting in light mode.
    void TearDown() override { Palette::setDarkMode(false); }
};
} // namespace

TEST_F(PaletteTest, EntriesInBothModes)
{
    for (const auto& c : paletteCases)
    {
        // The mode is set before each lookup because colour reads the global flag. Entries -1 and
        // 25 lie outside the table and come back as 0x00000000 in both modes.
        Palette::setDarkMode(true);
        EXPECT_EQ(Palette::colour(c.entry).getARGB(), c.dark) << "entry " << c.entry << " dark";
        Palette::setDarkMode(false);
        EXPECT_EQ(Palette::colour(c.entry).getARGB(), c.light) << "entry " << c.entry << " light";
    }
}

TEST_F(PaletteTest, HueEntriesKeepTheirHueAndAreOpaque)
{
    // Expected hue in degrees for entries 13 to 19, indexed by entry - 13. getHue returns a
    // fraction of the circle, hence the scaling by 360.
    const float hues[] = {340.0f, 104.0f, 185.0f, 42.0f, 210.0f, 150.0f, 70.0f};
    for (bool dark : {true, false})
        for (int entry = 13; entry <= 19; ++entry)
        {
            const auto c = Palette::colourFor(entry, dark);
            EXPECT_EQ(c.getAlpha(), 255);
            // 8-bit channels blur the hue of the dim, pale entries by a degree or two.
            EXPECT_NEAR(c.getHue() * 360.0f, hues[entry - 13], 3.0f) << "entry " << entry;
        }
    // Two spot checks of the brightness that tells the modes apart.
    EXPECT_NEAR(Palette::colourFor(14, false).getBrightness(), 0.5f, 0.01f);
    EXPECT_NEAR(Palette::colourFor(16, true).getBrightness(), 1.0f, 0.01f);
}

TEST_F(PaletteTest, SettingTheModeReportsOnlyChanges)
{
    // The fixture leaves light mode on, so asking for light again is no change and returns false,
    // while the switch to dark is a change.
    EXPECT_FALSE(Palette::setDarkMode(false));
    EXPECT_TRUE(Palette::setDarkMode(true));
    EXPECT_TRUE(Palette::isDarkMode());
    EXPECT_FALSE(Palette::setDarkMode(true));
    EXPECT_EQ(Palette::panelBackground().getARGB(), 0xff262626u);
    EXPECT_EQ(Palette::panelText().getARGB(), 0xffccccccu);
    EXPECT_TRUE(Palette::setDarkMode(false));
    EXPECT_EQ(Palette::panelBackground().getARGB(), 0xffebebebu);
    EXPECT_EQ(Palette::panelText().getARGB(), 0xff191919u);
}
