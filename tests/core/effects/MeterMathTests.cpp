// The compressor editor's numbers: the static curve, the dB scale, meter
// smoothing and the peaks' fall.

#include "effects/MeterMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Finds a curve point by exact float match, which works because the points lie on whole dB; a
// missing point fails the test and returns 0.
float outputFor(const std::vector<CompressorMath::CurvePoint>& curve, float input)
{
    for (const auto& p : curve)
        if (p.input == input)
            return p.output;
    ADD_FAILURE() << "no point at " << input << " dB";
    return 0.0f;
}
} // namespace

TEST(CompressorCurve, SoftKneeAtTwoToOneAndTheDiagonalAtOneToOne)
{
    const float threshold = -30.0f;
    const auto twoToOne = CompressorMath::staticCurve(threshold, 0.5f, true);
    ASSERT_EQ(twoToOne.size(), 77u) << "one point per dB from -70 to +6";
    EXPECT_EQ(twoToOne.front().input, -70.0f);
    EXPECT_EQ(twoToOne.back().input, 6.0f);
    EXPECT_FLOAT_EQ(outputFor(twoToOne, threshold - 20.0f), threshold - 20.4375f);
    EXPECT_FLOAT_EQ(outputFor(twoToOne, threshold + 20.0f), threshold + 10.5f);
    // Where the knee meets the line both formulas agree: 6.5 dB over, half of it taken.
    EXPECT_FLOAT_EQ(outputFor(twoToOne, threshold + 7.0f), threshold + 7.0f - ((7.5f + 7.0f) * (7.5f + 7.0f) / 30.0f - 1.0f) * 0.5f);

    for (const auto& p : CompressorMath::staticCurve(threshold, 1.0f, true))
        EXPECT_EQ(p.output, p.input) << "1 : 1 is the diagonal";

    const auto hard = CompressorMath::staticCurve(threshold, 0.25f, false);
    EXPECT_FLOAT_EQ(outputFor(hard, threshold - 10.0f), threshold - 10.0f) << "no knee: untouched below the threshold";
    // Without a knee, 20 dB over the threshold at an inverse ratio of 0.25 keeps 20 × 0.25 = 5 dB
    // over it.
    EXPECT_FLOAT_EQ(outputFor(hard, threshold + 20.0f), threshold + 5.0f);
}

TEST(CompressorCurve, SliderPositionsToThresholdRatioAndMakeUp)
{
    // At the slider ends the threshold runs from −60 to 0 dB and the inverse ratio from 1 down to
    // 0.1.
    EXPECT_FLOAT_EQ(CompressorMath::thresholdDb(0.0), -60.0f);
    EXPECT_FLOAT_EQ(CompressorMath::thresholdDb(1.0), 0.0f);
    EXPECT_FLOAT_EQ(CompressorMath::inverseRatio(0.0), 1.0f);
    EXPECT_FLOAT_EQ(CompressorMath::inverseRatio(1.0), 0.1f);
    // CompGain is in tenths of a dB.
    EXPECT_FLOAT_EQ(CompressorMath::makeUpDb(45), 4.5f);
    EXPECT_FLOAT_EQ(CompressorMath::makeUpDb(70), 7.0f);
    EXPECT_FLOAT_EQ(CompressorMath::makeUpDb(1), 0.1f);
}

TEST(MeterScale, SixDbAtTheTopMinusSixtyFourAtTheBottom)
{
    EXPECT_EQ(MeterMath::dbToY(6.0f, 220), 0);
    EXPECT_EQ(MeterMath::dbToY(-64.0f, 220), 220);
    // The scale spans 70 dB over 220 pixels, so 0 dB sits int(64 × 220 / 70) = 201 pixels below
    // the top, at y = 19.
    EXPECT_EQ(MeterMath::dbToY(0.0f, 220), 220 - int(64.0f * 220.0f / 70.0f));
}

TEST(MeterSmoothing, LevelsSmoothAndGainReductionClearsAtOnce)
{
    MeterMath::CompressorLevels levels;
    // 6 dB of reduction: the level after it is 6 dB under the input.
    levels.update({ -200, 0, 60, -300, 0, 60 });
    // Samples arrive in tenths of a dB. Each update keeps 0.65 of the old level, which starts at
    // −100 dB, and takes 0.35 of the new one, so −200 enters the mix as −20 dB.
    EXPECT_FLOAT_EQ(levels.inputLevel, 0.65f * -100.0f + 0.35f * -20.0f);
    EXPECT_FLOAT_EQ(levels.inputAfterReduction, 0.65f * -100.0f + 0.35f * -26.0f);
    EXPECT_FLOAT_EQ(levels.secondLevel, 0.65f * -100.0f + 0.35f * -30.0f);
    EXPECT_FLOAT_EQ(levels.secondAfterReduction, 0.65f * -100.0f + 0.35f * -36.0f);
    EXPECT_FLOAT_EQ(levels.gainReduction, 0.35f * 6.0f);

    levels.update({ -200, 0, 60, -300, 0, 60 });
    EXPECT_GT(levels.gainReduction, 0.35f * 6.0f) << "keeps moving towards the sample";

    levels.update({ -200, 0, 0, -300, 0, 0 });
    EXPECT_EQ(levels.gainReduction, 0.0f) << "m2 of 0 clears the reduction instead of letting it decay";
}

TEST(MeterPeaks, JumpAboveThreeDbOtherwiseFall)
{
    // A sample well above the peak replaces it at once.
    EXPECT_EQ(MeterMath::nextPeak(-90.0f, -20), -20.0f);
    EXPECT_FLOAT_EQ(MeterMath::nextPeak(-20.0f, -18), (1.0f - (1.0f - (-20.0f + 6.0f) / 70.0f) * 1.005f) * 70.0f - 6.0f)
        << "2 dB above is not enough to jump";

    // The fall: 1 - (peak + 6) / 70, that is (64 - peak) / 70, grows by half a percent per update.
    float peak = -10.0f;
    for (int i = 0; i < 100; ++i)
        peak = MeterMath::nextPeak(peak, -90);
    // From −10, 64 − peak starts at 74 and is multiplied by 1.005 on each update, reaching about
    // 121.9 after 100 updates.
    EXPECT_NEAR(64.0f - peak, 74.0f * std::pow(1.005f, 100.0f), 0.01f);

    EXPECT_FLOAT_EQ(MeterMath::nextPeakReduction(2.0f, 5.0f), 5.0f);
    // Peak reduction rises to a larger sample at once and otherwise falls gradually, never below
    // the current sample.
    EXPECT_FLOAT_EQ(MeterMath::nextPeakReduction(5.0f, 1.0f), 4.67f);
    EXPECT_FLOAT_EQ(MeterMath::nextPeakReduction(1.2f, 1.0f), 1.0f);
}
