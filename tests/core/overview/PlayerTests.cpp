// The player rendered offline, with no audio device: what it plays must be
// the recorded samples exactly, across parts and after a seek.

#include "OverviewTestSupport.h"

#include "podcasts/RecordingPlayerSource.h"

using namespace OverviewTest;

namespace
{
// 30000 frames at 10007 per part makes three parts of 10007, 10007 and 9986 frames, which is why
// the first test expects three files.
constexpr std::uint32_t kFrames = 30000;
constexpr std::uint32_t kFramesPerPart = 10007; // a boundary inside a block, not on one

// Renders [from, from + frames) in blocks of blockSize; both channels.
juce::AudioBuffer<float> render(RecordingPlayerSource& player, std::int64_t from, int frames, int blockSize)
{
    // Each block writes at offset done, and the last one is cut to frames - done, so 30000 frames
    // in 512-frame blocks are 58 full blocks and one of 304.
    juce::AudioBuffer<float> out(2, frames);
    // The player is prepared and then positioned on every call, so a player reused across renders,
    // as in the seek test, is re-prepared each time.
    player.prepareToPlay(blockSize, 48000.0);
    player.setNextReadPosition(from);
    for (int done = 0; done < frames; done += blockSize)
        player.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, done, juce::jmin(blockSize, frames - done)));
    return out;
}

float expected(int channel, std::int64_t frame)
{
    // The expected value is the shared sample() integer for that channel and frame divided by
    // 8388608; the tests use exact equality, so the player must produce this float exactly.
    return static_cast<float>(sample(channel, static_cast<std::uint32_t>(frame))) / 8388608.0f;
}
} // namespace

TEST(Player, PlaysTheRecordedSamplesExactlyAcrossPartsForTheMixAndEachSoloTrack)
{
    const auto root = TestSupport::makeTempFolder("player-exact");
    const auto recording = writeRecording(root, 14, kFrames, kFramesPerPart);
    ASSERT_EQ(recording.files.size(), 3);

    struct Case
    {
        const char* what;
        int output;
        int leftChannel, rightChannel;
        int blockSize;
    };
    // Each case pairs an output with the recorded channels expected on left and right; block sizes
    // of 512, 480, 1000 and 5000 put the part boundaries at different places within a block, so
    // with 512 the boundary at 10007 falls inside the block starting at 9728.
    const Case cases[] = {
        { "the mix", 0, 0, 1, 512 },
        { "Mic 2 alone, in both ears", 2, 3, 3, 480 },
        { "USB alone", 5, 6, 7, 1000 },
        { "Sounds alone, in blocks larger than a read", 8, 12, 13, 5000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh player per case, so no read position or output from an earlier case carries
        // over.
        RecordingPlayerSource player(recording);
        player.setOutput(c.output);
        const auto out = render(player, 0, static_cast<int>(kFrames), c.blockSize);
        for (int i = 0; i < static_cast<int>(kFrames); ++i)
        {
            ASSERT_EQ(out.getSample(0, i), expected(c.leftChannel, i)) << "frame " << i;
            ASSERT_EQ(out.getSample(1, i), expected(c.rightChannel, i)) << "frame " << i;
        }
        EXPECT_EQ(player.getNextReadPosition(), static_cast<juce::int64>(kFrames));
        EXPECT_FALSE(player.hasFailed());
    }
}

TEST(Player, ASeekLandsOnTheRequestedFrameAndTheEndIsSilence)
{
    const auto root = TestSupport::makeTempFolder("player-seek");
    const auto recording = writeRecording(root, 2, kFrames, kFramesPerPart);
    RecordingPlayerSource player(recording);
    // The targets are the start, three frames before the first boundary (so the 256 frames cross
    // into part two), exactly on it, 17 frames into the third part, and then 123, a seek
    // backwards.
    for (const std::int64_t target : { std::int64_t(0), std::int64_t(kFramesPerPart - 3), std::int64_t(kFramesPerPart),
                                       std::int64_t(2 * kFramesPerPart + 17), std::int64_t(123) })
    {
        SCOPED_TRACE(target);
        const auto out = render(player, target, 256, 256);
        // The bound only matters near the end; with these targets all 256 frames lie before 30000.
        for (int i = 0; i < 256 && target + i < kFrames; ++i)
            ASSERT_EQ(out.getSample(0, i), expected(0, target + i));
    }
    // This starts 10 frames before the end, so only frames 10 to 63 lie past it and must be zero;
    // afterwards the read position stops at 30000, not 30054.
    const auto tail = render(player, kFrames - 10, 64, 64);
    for (int i = 10; i < 64; ++i)
        ASSERT_EQ(tail.getSample(0, i), 0.0f);
    EXPECT_EQ(player.getNextReadPosition(), static_cast<juce::int64>(kFrames));
}

TEST(Player, ACardThatGoesAwayGivesSilenceNotACrash)
{
    const auto root = TestSupport::makeTempFolder("player-gone");
    const auto recording = writeRecording(root, 2, kFrames, kFramesPerPart);
    RecordingPlayerSource player(recording);
    render(player, 0, 512, 512);
    for (const auto& file : recording.files)
        juce::File(file).deleteFile();
    // The open first part may still be read; the next part cannot be.
    const auto out = render(player, kFramesPerPart + 5, 2048, 512);
    EXPECT_TRUE(player.hasFailed());
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(out.getSample(0, i), 0.0f);
}
