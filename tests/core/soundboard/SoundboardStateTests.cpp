/*
 * Tests SoundboardState, the model of the console's pads and banks, along with the makeSoundKey
 * and PlayModes helpers it relies on. The fixture builds the model on its own
 * juce::CriticalSection, so a test can hold that lock around several writes, as the tearing test
 * does. Setters return true only when a stored value changed. Pad indices wrap into 0..63, while
 * bank indices outside 0..7 are dropped. resetToDefaults clears the pads and bank names but leaves
 * the page's current bank as it was.
 */
#include "soundboard/SoundboardState.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class SoundboardStateTest : public ::testing::Test
{
protected:
    // This lock is declared before soundboard, which is built from it, so that C++ member order
    // constructs the lock first.
    juce::CriticalSection modelLock;
    SoundboardState soundboard { modelLock };

    // Gives every pad and bank a value different from the defaults, so a later reset or an ignored
    // write can be seen. The checksum is non-zero, so each pad also gets a key.
    void fillEverything()
    {
        for (int i = 0; i < SoundboardState::numPads; ++i)
        {
            soundboard.setPadColour(i, 0xFF123456);
            soundboard.setPadPlayMode(i, PlayModes::play);
            soundboard.setPadName(i, "Pad " + juce::String(i));
            soundboard.setPadLooped(i, true);
            soundboard.setPadSound(i, 4012, 96000);
        }
        for (int b = 0; b < SoundboardState::numBanks; ++b)
            soundboard.setBankName(b, "Bank " + juce::String(b));
    }
};
} // namespace

// The key is an underscore followed by the checksum and then the size, each padded with zeros on
// the right to eight digits: 4012 becomes 40120000 and 96000 becomes 96000000. A longer value is
// written whole. A zero checksum gives an empty key whatever the size.
TEST(SoundKey, BuiltFromChecksumAndSizePaddedOnTheRight)
{
    struct Case
    {
        juce::uint32 checksum, size;
        const char* key;
    };
    const Case cases[] = {
        { 4012, 96000, "_4012000096000000" },
        { 4294967295u, 12345678, "_429496729512345678" },
        { 0, 96000, "" },
        { 0, 0, "" },
        { 7, 0, "_7000000000000000" },
        { 1, 5, "_1000000050000000" },
        { 10, 5, "_1000000050000000" }, // shares the key of checksum 1: zeros go on the right
    };

    for (const auto& c : cases)
        EXPECT_EQ(makeSoundKey(c.checksum, c.size), juce::String(c.key)) << c.checksum << " / " << c.size;
}

// Segments order the modes 2, 3, 0, 1, 4, 5. Any mode outside 0..5, negatives included, falls on
// segment 0 and gets the Latch label.
TEST(PlayModes, EachModeHasItsSegmentAndUnknownModesShowLatch)
{
    struct Case
    {
        int mode, segment;
        const char* label;
    };
    const Case cases[] = {
        { 2, 0, "Latch" },  { 3, 1, "Pause" }, { 0, 2, "Replay" },    { 1, 3, "Play" },
        { 4, 4, "!@#*" },   { 5, 5, "Trash-talk" },
        { 9, 0, "Latch" },  { 255, 0, "Latch" }, { -1, 0, "Latch" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(PlayModes::toSegment(c.mode), c.segment) << "mode " << c.mode;
        EXPECT_EQ(PlayModes::labelFor(c.mode), juce::String(c.label)) << "mode " << c.mode;
    }

    // fromSegment must invert toSegment for every segment the control offers.
    for (int segment = 0; segment < PlayModes::numSegments; ++segment)
        EXPECT_EQ(PlayModes::toSegment(PlayModes::fromSegment(segment)), segment);
}

TEST_F(SoundboardStateTest, StartsAsClearedPadsThatShowLatch)
{
    for (int i = 0; i < SoundboardState::numPads; ++i)
    {
        const auto pad = soundboard.getPad(i);
        EXPECT_EQ(pad.playMode, 2);
        EXPECT_EQ(pad.colour, 0xFFD3D3D3u);
        EXPECT_EQ(pad.jingleSize, 0);
        EXPECT_FALSE(pad.hasSound());
        EXPECT_TRUE(pad.soundKey.isEmpty());
        EXPECT_TRUE(pad.name.isEmpty());
        EXPECT_FALSE(pad.looped);
        EXPECT_EQ(PlayModes::labelFor(pad.playMode), "Latch");
    }
    for (int b = 0; b < SoundboardState::numBanks; ++b)
        EXPECT_TRUE(soundboard.getBankName(b).isEmpty());
}

// Only the low six bits of an index are kept: 69 and 133 both land on pad 5, and -1 lands on pad
// 63 through its two's-complement bits.
TEST_F(SoundboardStateTest, PadIndicesAreReducedToSixBits)
{
    soundboard.setPadName(64 + 5, "wrapped");
    soundboard.setPadName(-1, "last");

    EXPECT_EQ(soundboard.getPad(5).name, "wrapped");
    EXPECT_EQ(soundboard.getPad(63).name, "last");
    EXPECT_EQ(soundboard.getPad(128 + 5).name, "wrapped");
    EXPECT_TRUE(soundboard.getPad(6).name.isEmpty());
}

// Banks are not wrapped as pads are. Indices 8, 255 and -1 are refused with false and leave all
// eight names as fillEverything set them.
TEST_F(SoundboardStateTest, BankIndexEightOrMoreIsIgnored)
{
    fillEverything();

    EXPECT_FALSE(soundboard.setBankName(8, "nowhere"));
    EXPECT_FALSE(soundboard.setBankName(255, "nowhere"));
    EXPECT_FALSE(soundboard.setBankName(-1, "nowhere"));

    for (int b = 0; b < SoundboardState::numBanks; ++b)
        EXPECT_EQ(soundboard.getBankName(b), "Bank " + juce::String(b));
    EXPECT_TRUE(soundboard.getBankName(8).isEmpty());
}

// limitPadName keeps the first 12 characters. The accented line shows that it counts characters,
// not UTF-8 bytes.
TEST_F(SoundboardStateTest, LongPadNamesAreCutForDisplayButStoredAsGiven)
{
    const juce::String twenty = "ABCDEFGHIJKLMNOPQRST";
    ASSERT_EQ(twenty.length(), 20);

    EXPECT_EQ(limitPadName(twenty), "ABCDEFGHIJKL");
    EXPECT_EQ(limitPadName(juce::String::fromUTF8("\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9")).length(), 12);
    EXPECT_EQ(limitPadName("short"), "short");

    // Cutting is the editor's business: the model keeps what the console accepted.
    soundboard.setPadName(3, twenty);
    EXPECT_EQ(soundboard.getPad(3).name, twenty);
}

// Each setter compares the new value with the stored one and reports whether it wrote. A colour
// sent without alpha is stored with 0xFF alpha, so sending the opaque form afterwards is no
// change.
TEST_F(SoundboardStateTest, WritersStoreWhatTheConsoleReportsAndSayWhenItChanged)
{
    EXPECT_TRUE(soundboard.setPadColour(9, 0x00123456));
    EXPECT_EQ(soundboard.getPad(9).colour, 0xFF123456u) << "the console has no alpha: colours are opaque";
    EXPECT_FALSE(soundboard.setPadColour(9, 0xFF123456)) << "same colour again is no change";

    EXPECT_TRUE(soundboard.setPadSound(9, 4012, 96000));
    EXPECT_EQ(soundboard.getPad(9).soundKey, "_4012000096000000");
    EXPECT_EQ(soundboard.getPad(9).jingleSize, 96000);
    EXPECT_TRUE(soundboard.getPad(9).hasSound());

    // With a zero checksum the key is cleared but the size is still stored. hasSound turns false
    // once the size is set to zero.
    EXPECT_TRUE(soundboard.setPadSound(9, 0, 5000));
    EXPECT_TRUE(soundboard.getPad(9).soundKey.isEmpty()) << "a zero checksum gives no key even with a size";
    EXPECT_EQ(soundboard.getPad(9).jingleSize, 5000);

    EXPECT_TRUE(soundboard.setPadSize(9, 0));
    EXPECT_FALSE(soundboard.getPad(9).hasSound());

    EXPECT_TRUE(soundboard.setPadPlayMode(9, 9)) << "replies are trusted as they come";
    EXPECT_EQ(soundboard.getPad(9).playMode, 9);
    EXPECT_TRUE(soundboard.setPadLooped(9, true));
    EXPECT_FALSE(soundboard.setPadLooped(9, true));
    EXPECT_TRUE(soundboard.setBankName(1, "Intro"));
    EXPECT_FALSE(soundboard.setBankName(1, "Intro"));
}

// Bank 3 is made current before the reset so the test can show it survives. Only the pads and bank
// names go back to their defaults.
TEST_F(SoundboardStateTest, ResetClearsEveryPadAndBankNameAtOnce)
{
    fillEverything();
    soundboard.setCurrentBank(3);

    soundboard.resetToDefaults();

    for (int i = 0; i < SoundboardState::numPads; ++i)
        EXPECT_EQ(soundboard.getPad(i), PadState {}) << "pad " << i;
    for (int b = 0; b < SoundboardState::numBanks; ++b)
        EXPECT_TRUE(soundboard.getBankName(b).isEmpty()) << "bank " << b;
    EXPECT_EQ(soundboard.getCurrentBank(), 3) << "the page's bank is not part of the console's state";
}

// A position in the current bank maps to bank * 8 + position, so bank 2 position 5 is pad 21 and
// bank 7 position 7 is pad 63. The available count is the indicator plus one, starts at 1, and is
// held at 8 for indicator 255.
TEST_F(SoundboardStateTest, CurrentBankAndIndicator)
{
    soundboard.setCurrentBank(2);
    EXPECT_EQ(soundboard.padIndexInCurrentBank(5), 21);
    soundboard.setCurrentBank(7);
    EXPECT_EQ(soundboard.padIndexInCurrentBank(7), 63);
    soundboard.setCurrentBank(8);
    EXPECT_EQ(soundboard.getCurrentBank(), 7) << "a bank outside 0..7 is ignored";

    EXPECT_EQ(soundboard.getAvailableBankCount(), 1);
    EXPECT_TRUE(soundboard.setBankIndicator(3));
    EXPECT_FALSE(soundboard.setBankIndicator(3));
    EXPECT_EQ(soundboard.getAvailableBankCount(), 4);
    soundboard.setBankIndicator(7);
    EXPECT_EQ(soundboard.getAvailableBankCount(), 8);
    soundboard.setBankIndicator(255);
    EXPECT_EQ(soundboard.getAvailableBankCount(), 8) << "no wrap-around at 255";
}

// A reader on another thread only ever sees whole pads: never a new name with an old key.
TEST_F(SoundboardStateTest, CopiesAreNeverTorn)
{
    std::atomic<bool> stop { false };
    // Writes pad 0 with name, checksum and size all equal to n, starting at 1 so the key is never
    // empty. Any mix of two iterations would then fail the reader's checks.
    std::thread writer([&]
    {
        for (juce::uint32 n = 1; ! stop.load(); ++n)
        {
            // Both writes under one hold of the lock: a reader that takes the lock sees both or neither.
            const juce::ScopedLock sl(modelLock);
            soundboard.setPadName(0, juce::String(n));
            soundboard.setPadSound(0, n, n);
        }
    });

    // A name from one n paired with a key or size from another fails the assertions here. An empty
    // name only means the writer has not stored its first pad yet.
    for (int i = 0; i < 20000; ++i)
    {
        const auto pad = soundboard.getPad(0);
        if (pad.name.isEmpty())
            continue;
        const auto n = (juce::uint32) pad.name.getLargeIntValue();
        ASSERT_EQ(pad.soundKey, makeSoundKey(n, n));
        ASSERT_EQ(pad.jingleSize, (int) n);
    }

    // The writer loops until told to stop, so stop must be set before the join or the join never
    // returns.
    stop = true;
    writer.join();
}
