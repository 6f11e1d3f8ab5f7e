/*
 * Table-driven checks of start-up decisions that are plain functions of their inputs. They cover
 * which typeface name serves a language and weight, which typefaces must be installed, whether
 * dark mode follows from the stored setting and the system's answer, where the main window is
 * placed, the name, version and beta flag, and whether a quit request is acted on. Each case
 * carries its inputs and expected result, and failure messages print the inputs so the failing row
 * can be found. Only the font-language test touches shared state, and it resets the language to
 * empty at its end.
 */
#include "application/BellhavenApp.h"
#include "application/WindowPlacement.h"
#include "appearance/AppearanceMode.h"
#include "common/AppInfo.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <gtest/gtest.h>

#include <optional>

TEST(Fonts, TypefaceNamesByLanguageAndWeight)
{
    struct Case
    {
        const char* language;
        int weight;
        const char* name;
    };
    // Only the exact lower-case code "hi" selects the Hindi face; empty, unknown, upper-case and
    // three-letter codes all fall back to the CJK face. Weight 0 appends R and 1 appends B, while
    // 2 appends nothing and leaves the trailing space.
    const Case cases[] = {
        {"hi", 0, "TARVIK Noto Sans Hindi R"},  {"hi", 1, "TARVIK Noto Sans Hindi B"},
        {"", 0, "TARVIK Noto Sans CJK SC R"},   {"", 1, "TARVIK Noto Sans CJK SC B"},
        {"zh", 1, "TARVIK Noto Sans CJK SC B"}, {"HI", 0, "TARVIK Noto Sans CJK SC R"},
        {"hin", 0, "TARVIK Noto Sans CJK SC R"}, {"en", 2, "TARVIK Noto Sans CJK SC "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typefaceName(c.language, c.weight), c.name) << c.language << "/" << c.weight;
}

TEST(Fonts, FontFollowsTheFontLanguage)
{
    setFontLanguage("hi");
    EXPECT_EQ(getFont(15.0f, 1).getTypefaceName(), "TARVIK Noto Sans Hindi B");
    // A weight of 7 is not 1, so it gives the regular face rather than the bold one.
    EXPECT_EQ(getFont(15.0f, juce::uint8(7)).getTypefaceName(), "TARVIK Noto Sans Hindi R");
    setFontLanguage("de");
    EXPECT_EQ(getFont(12.0f, 0).getTypefaceName(), "TARVIK Noto Sans CJK SC R");
    EXPECT_FLOAT_EQ(getFont(12.0f, 0).getHeight(), 12.0f);
    // Resets the process-wide font language so later tests start from the default.
    setFontLanguage({});
}

TEST(Fonts, AllFourRequiredExactlyAndCaseSensitively)
{
    const juce::StringArray all{"DejaVu Sans", "TARVIK Noto Sans Hindi R", "TARVIK Noto Sans Hindi B",
                                "TARVIK Noto Sans CJK SC R", "TARVIK Noto Sans CJK SC B"};
    EXPECT_TRUE(fontsInstalled(all));

    // Starts at 1 so the unrelated family at index 0 is never removed. Each of the four
    // application typefaces is dropped in turn, and firstMissingTypeface must name exactly the
    // dropped one.
    for (int missing = 1; missing < all.size(); ++missing)
    {
        auto names = all;
        names.remove(missing);
        EXPECT_FALSE(fontsInstalled(names)) << "without " << all[missing];
        EXPECT_EQ(firstMissingTypeface(names), all[missing]);
    }

    auto lowerCase = all;
    // The same name in lower case must not count, because the match is case-sensitive; the list is
    // then missing one face.
    lowerCase.set(3, "tarvik noto sans cjk sc r");
    EXPECT_FALSE(fontsInstalled(lowerCase));
    EXPECT_FALSE(fontsInstalled(juce::StringArray{}));
}

TEST(Appearance, DecisionFromSettingsAndSystem)
{
    struct Case
    {
        bool support;
        const char* mode;
        std::optional<bool> system;
        std::optional<bool> expected;
    };
    // A nullopt result means dark mode is left as it is. With support off, every stored mode gives
    // nullopt, even when the system answers.
    const Case cases[] = {
        {true, "LightMode", true, false},
        {true, "DarkMode", false, true},
        {true, "OSNativeMode", true, true},
        {true, "OSNativeMode", false, false},
        {true, "OSNativeMode", std::nullopt, std::nullopt}, // system says nothing: keep
        {true, "Purple", true, false},                      // unknown text: light
        {true, "darkmode", true, false},                    // exact match only
        {false, "DarkMode", true, std::nullopt},            // support off: stays as it is (light)
        {false, "OSNativeMode", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideDarkMode(c.support, c.mode, c.system), c.expected) << c.mode << " support " << c.support;
}

TEST(WindowPlacement, SavedStateOnlyForTheSameWindowHeightAndOnlyLargeWindowsSwitchToSmall)
{
    struct Case
    {
        const char* saved;
        int windowHeight, usableHeight;
        bool small;
        WindowPlacement expected;
    };
    // Saved text is x y width height, optionally with a leading fs and trailing frame values, and
    // is restored only when its height equals the window height. Without a usable save, a large
    // window goes small when usableHeight - 30 is below windowHeight: for example, 845 - 30 = 815
    // < 816.
    const Case cases[] = {
        {"100 50 320 816", 816, 1080, false, WindowPlacement::restoreSaved},
        {"fs 100 50 320 816", 816, 1080, false, WindowPlacement::restoreSaved},
        {"-40 50 320 816 frame 0 0 0 0", 816, 1080, false, WindowPlacement::restoreSaved},
        {"100 50 280 646", 816, 1080, false, WindowPlacement::topLeft},        // the other window size
        {"", 816, 1080, false, WindowPlacement::topLeft},
        {"garbage", 816, 1080, false, WindowPlacement::topLeft},
        {"1 2 3", 816, 1080, false, WindowPlacement::topLeft},
        {"", 816, 845, false, WindowPlacement::smallTopLeft},                  // 845 - 30 < 816
        {"", 816, 846, false, WindowPlacement::topLeft},                       // 846 - 30 == 816 fits
        {"100 50 280 646", 816, 700, false, WindowPlacement::smallTopLeft},
        // Already small on a display too short even for that: stays small, never flips back to large.
        {"", 646, 600, true, WindowPlacement::topLeft},
        {"100 50 320 816", 646, 600, true, WindowPlacement::topLeft},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideWindowPlacement(c.saved, c.windowHeight, c.usableHeight, c.small), c.expected)
            << "'" << c.saved << "' in " << c.usableHeight << (c.small ? " small" : " large");
}

TEST(AppInfo, NameVersionAndBeta)
{
    EXPECT_EQ(AppInfo::name(), "Moravox");
    EXPECT_EQ(AppInfo::version(), "2.1.2b");
    // Without an argument, isBetaBuild judges the built version; the trailing marker must be a
    // lower-case b.
    EXPECT_TRUE(isBetaBuild());
    EXPECT_TRUE(isBetaBuild("2.1.2b"));
    EXPECT_FALSE(isBetaBuild("2.1.2"));
    EXPECT_FALSE(isBetaBuild("2.1.2B"));
    EXPECT_FALSE(isBetaBuild(""));
}

TEST(QuitRule, IgnoredWhileATransferKeepsTheConsoleQuietOrADialogIsOpen)
{
    struct Case
    {
        bool connected, polling, outdated, modal, quits;
    };
    // quits is false whenever a modal dialog is open, and also when connected with polling off and
    // the firmware current.
    const Case cases[] = {
        {false, false, false, false, true},
        {true, true, false, false, true},
        {true, false, false, false, false}, // polling paused: a transfer is running
        {true, false, true, false, true},   // outdated firmware never blocks quitting
        {false, false, false, true, false},
        {true, true, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldQuitNow(c.connected, c.polling, c.outdated, c.modal), c.quits)
            << c.connected << c.polling << c.outdated << c.modal;
}
