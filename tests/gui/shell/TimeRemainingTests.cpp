/*
 * Pins the wording TimeRemaining produces: durations in at most two units, percentages with one
 * decimal only up to 5 %, and the running estimate behind the panel's "Time remaining" line. An
 * Estimate is started at a millisecond time and then updated with a progress fraction and the
 * current time. Each update returns new text, or an empty string when the shown text should stay.
 * Language is global state set by applyLanguage, so each test that switches it sets English back
 * at the end.
 */
#include "localisation/Localisation.h"
#include "threadwithprogress/TimeRemaining.h"

#include <gtest/gtest.h>

namespace
{
struct DurationCase
{
    double seconds;
    const char* text;
};

class DurationWording : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(DurationWording, ShowsAtMostTwoUnitsBiggestFirst)
{
    EXPECT_EQ(TimeRemaining::durationText(GetParam().seconds), juce::String(GetParam().text))
        << GetParam().seconds << " s";
}

// The cases show the second unit is the biggest non-zero one below the first, or seconds when all
// below are zero (3600 s, two weeks and 59 s), with any smaller remainder dropped; fractions of a
// second are truncated (1.9 → "1 sec").
INSTANTIATE_TEST_SUITE_P(Cases, DurationWording,
                         ::testing::Values(DurationCase{125.0, "2 mins 5 secs"},
                                           DurationCase{3600.0, "1 hour 0 secs"},
                                           DurationCase{90000.0, "1d 1 hour"},
                                           DurationCase{30.0, "30 secs"},
                                           DurationCase{90.0, "1 min 30 secs"},
                                           DurationCase{61.0, "1 min 1 sec"},
                                           DurationCase{1.9, "1 sec"},
                                           DurationCase{0.0, "0 secs"},
                                           DurationCase{7200.0 + 120.0, "2 hours 2 mins"},
                                           DurationCase{12.0 * 3600.0 + 60.0, "12 hours 1 min"},
                                           // a week and a day: the hours no longer fit
                                           DurationCase{604800.0 + 86400.0 + 3600.0, "1w 1d"},
                                           DurationCase{2.0 * 604800.0 + 59.0, "2w 59 secs"}));

TEST(DurationInEachLanguage, WritesItsOwnUnitsAndJoinsThemItsOwnWay)
{
    const juce::String nbsp = juce::String::fromUTF8("\xc2\xa0");
    struct Case
    {
        const char* code;
        juce::String minutesAndSeconds, hourAndSeconds; // 125 s and 3,612 s
    };
    // 3,612 s is 1 hour, 0 minutes and 12 seconds, so every language skips the empty minutes just
    // as English does.
    const Case cases[] = {
        {"de", "2 Min. 5 Sek.", "1 Std. 12 Sek."},
        {"fr", "2" + nbsp + "min 5" + nbsp + "s", "1" + nbsp + "h 12" + nbsp + "s"},
        {"es", "2 min 5 s", "1 h 12 s"},
        {"it", "2 min 5 s", "1 h 12 s"},
        {"pt", "2 min 5 s", "1 h 12 s"},
        {"jp", juce::String::fromUTF8("2分5秒"), juce::String::fromUTF8("1時間12秒")},
        {"zh", juce::String::fromUTF8("2 分钟 5 秒"), juce::String::fromUTF8("1 小时 12 秒")},
        {"ko", juce::String::fromUTF8("2분 5초"), juce::String::fromUTF8("1시간 12초")},
    };
    for (const auto& c : cases)
    {
        applyLanguage(c.code);
        EXPECT_EQ(TimeRemaining::durationText(125.0), c.minutesAndSeconds) << c.code;
        EXPECT_EQ(TimeRemaining::durationText(3612.0), c.hourAndSeconds) << c.code;
    }
    applyLanguage("en");
}

TEST(PercentageText, OneDecimalUpToFivePercentNoneAbove)
{
    // 0.032 shows 3.2 %, and 0.05 still has its decimal; 0.47 is above 5 % and has none.
    EXPECT_EQ(TimeRemaining::percentageText(0.04), "4.0%");
    EXPECT_EQ(TimeRemaining::percentageText(0.032), "3.2%");
    EXPECT_EQ(TimeRemaining::percentageText(0.05), "5.0%");
    EXPECT_EQ(TimeRemaining::percentageText(0.47), "47%");
    EXPECT_EQ(TimeRemaining::percentageText(0.0001), "0.0%");
    EXPECT_EQ(TimeRemaining::percentageText(1.0), "100%");
}

TEST(TimeRemainingEstimate, CalculatingUntilFivePercent)
{
    TimeRemaining::Estimate estimate;
    estimate.start(1000);
    // 30 s have passed, but at 4 % and at exactly 5 % the text stays "Calculating..", so an
    // estimate needs more than 5 % done.
    EXPECT_EQ(estimate.update(0.04, 31000), "Time remaining : Calculating..");
    EXPECT_EQ(estimate.update(0.05, 31000), "Time remaining : Calculating..");
    EXPECT_EQ(estimate.lastEstimateSeconds(), 0.0) << "no estimate is taken while calculating";
}

TEST(TimeRemainingEstimate, ThirtySecondsAtHalfAndQuarter)
{
    TimeRemaining::Estimate half;
    half.start(5000);
    // The remaining time is elapsed × (1 − p) / p: 30 s at 0.5 gives 30 s, and at 0.25 it gives 90
    // s, written "1 min 30 secs".
    EXPECT_EQ(half.update(0.5, 35000), "Time remaining : 30 secs");

    TimeRemaining::Estimate quarter;
    quarter.start(5000);
    EXPECT_EQ(quarter.update(0.25, 35000), "Time remaining : 1 min 30 secs");
}

TEST(TimeRemainingEstimate, KeepsItsTextUntilTheEstimateMovesByMoreThanOneSecond)
{
    TimeRemaining::Estimate estimate;
    estimate.start(0);
    ASSERT_EQ(estimate.update(0.5, 30000), "Time remaining : 30 secs");

    // 30.6 s elapsed at 50.5 %: about 29.99 s left, within a second of 30.
    EXPECT_TRUE(estimate.update(0.505, 30600).isEmpty());
    // Exactly one second less than the shown estimate still counts as unchanged.
    EXPECT_TRUE(estimate.update(0.5, 29000).isEmpty()); // 29 s elapsed, 29 s left
    EXPECT_DOUBLE_EQ(estimate.lastEstimateSeconds(), 30.0) << "a kept text keeps the estimate it came from";

    // 40 s elapsed at 60 %: 26.7 s left, more than a second away from 30.
    EXPECT_EQ(estimate.update(0.6, 40000), "Time remaining : 26 secs");
}

TEST(TimeRemainingEstimate, SmallDriftsAddUpAgainstTheShownEstimate)
{
    TimeRemaining::Estimate estimate;
    estimate.start(0);
    ASSERT_EQ(estimate.update(0.5, 30000), "Time remaining : 30 secs");

    // Each step moves the estimate by 0.6 s; the second one is 1.2 s from the shown 30.
    EXPECT_TRUE(estimate.update(30.6 / 60.0, 30600).isEmpty()); // 29.4 s left
    // 31.2 × 0.48 / 0.52 = 28.8 s, which is 1.2 s below the 30 still shown, so new text appears;
    // each update is compared with the shown estimate, not with the previous update.
    EXPECT_EQ(estimate.update(31.2 / 60.0, 31200), "Time remaining : 28 secs"); // 28.8 s left
}

TEST(TimeRemainingEstimate, AnEstimateOfASecondOrLessShowsNothingNew)
{
    TimeRemaining::Estimate estimate;
    estimate.start(0);
    // 30 × 0.01 / 0.99 ≈ 0.303 s is stored as the last estimate, but no text is returned, even
    // though none has been shown yet.
    EXPECT_TRUE(estimate.update(0.99, 30000).isEmpty()); // 0.3 s left
    EXPECT_NEAR(estimate.lastEstimateSeconds(), 0.303, 0.001);
}

TEST(TimeRemainingEstimate, StartingAgainForgetsTheLastEstimate)
{
    TimeRemaining::Estimate estimate;
    estimate.start(0);
    ASSERT_EQ(estimate.update(0.5, 30000), "Time remaining : 30 secs");

    // Restarting at 100 s clears the stored estimate, so 30 s at 0.5 measured from the new start
    // counts as new text again.
    estimate.start(100000);
    EXPECT_EQ(estimate.lastEstimateSeconds(), 0.0);
    // The same 30 s estimate is shown afresh, not kept as "unchanged".
    EXPECT_EQ(estimate.update(0.5, 130000), "Time remaining : 30 secs");
}
} // namespace

TEST(TimeRemainingEstimate, PercentagesAndUnitsReadInTheLanguage)
{
    struct Case
    {
        const char* code;
        const char* small; // UTF-8, 3.2 %
        const char* remaining; // at a quarter after 30 s
    };
    // Each language has its own separators and number format, and the decimal mark of 3.2 %
    // changes with it.
    const Case cases[] = {
        { "fr", "3,2\xc2\xa0%", "Temps restant\xc2\xa0: 1\xc2\xa0min 30\xc2\xa0s" },
        { "de", "3,2\xc2\xa0%", "Restzeit: 1 Min. 30 Sek." },
        { "it", "3,2%", "Tempo rimanente: 1 min 30 s" },
        { "jp", "3.2%", "残り時間：1分30秒" },
    };
    for (const auto& c : cases)
    {
        applyLanguage(c.code);
        EXPECT_EQ(TimeRemaining::percentageText(0.032), juce::String::fromUTF8(c.small)) << c.code;
        TimeRemaining::Estimate quarter;
        // A quarter done after 30 s gives 90 s left, the same case as in English.
        quarter.start(5000);
        EXPECT_EQ(quarter.update(0.25, 35000), juce::String::fromUTF8(c.remaining)) << c.code;
    }
    applyLanguage("en");
}
