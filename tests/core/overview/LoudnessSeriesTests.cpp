// The short-term loudness an export keeps for its graph: one value a second,
// before and after the gain, gathered from the reads the export makes anyway.

#include "OverviewTestSupport.h"

#include <cmath>

TEST(LoudnessSeries, AnExportKeepsOneShortTermValueASecondBeforeAndAfterTheGain)
{
    constexpr std::uint32_t kSeconds = 10;
    const auto root = TestSupport::makeTempFolder("series-source");
    ExportTest::forgetUserData();
    CardFixture::Recording r;
    r.channels = 2;
    r.signal = CardFixture::Signal::sine;
    r.levelDb = -20.0; // on both channels: about -20 LUFS
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(root), "REC", r, 48000 * kSeconds, 48000 * 4, {});
    const auto recording = ExportTest::discoverOne(root);

    struct Case
    {
        const char* what;
        bool singleCardPass;
    };
    std::vector<std::vector<float>> beforeByPass;
    for (const auto& c : { Case { "one card pass", true }, Case { "measuring pass first", false } })
    {
        SCOPED_TRACE(c.what);
        ExportSettings settings;
        settings.loudnessTarget = -16;
        settings.singleCardPass = c.singleCardPass;
        ExportResult result;
        ASSERT_TRUE(PodcastExport::exportRecording(TestSupport::makeTempFolder("series-out"), recording, "Take", settings,
                                                   {}, result));
        const auto& loudness = result.loudness;
        ASSERT_EQ(loudness.shortTermBefore.size(), kSeconds);
        ASSERT_EQ(loudness.shortTermAfter.size(), kSeconds);
        // From the third second on, the 3-second window is full of the tone.
        for (size_t s = 3; s < kSeconds; ++s)
        {
            EXPECT_NEAR(loudness.shortTermBefore[s], -20.0, 0.3) << "second " << s;
            EXPECT_NEAR(loudness.shortTermAfter[s], -16.0, 0.3) << "second " << s;
        }
        beforeByPass.push_back(loudness.shortTermBefore);
        if (c.singleCardPass)
        {
            EXPECT_EQ(result.cardBytesRead, OverviewTest::audioBytes(recording)) << "the series costs no second read";
        }
    }
    EXPECT_EQ(beforeByPass[0], beforeByPass[1]);
}
