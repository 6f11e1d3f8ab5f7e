// How the soundboard page and the pad editor turn the model into what a person sees.

#include "localisation/Localisation.h"
#include "soundboard/SoundboardViewRules.h"

#include <gtest/gtest.h>

using namespace SoundboardView;

// A stored colour is shown as the display colour of a pad colour when its squared RGB distance to
// it is at most 1000, and as black otherwise. 0xFF7F0000 is 1 + 24 * 24 = 577 from 0xFF801800.
// 0xFFFF1E0A is 30 * 30 + 10 * 10 = 1000 from red, and 0xFFFE1E0A adds 1 for red to reach 1001.
TEST(SoundboardViewColours, DisplayColourOfStoredColours)
{
    struct Case
    {
        juce::uint32 stored, shown;
    };
    const Case cases[] = {
        { 0xFFFF0000, 0xFFDD0000 }, // a pad colour: its display colour
        { 0xFFFFFFFF, 0xFFDAFCFD },
        { 0xFF800021, 0xFFFF69B4 },
        { 0xFFD3D3D3, 0xFF000000 }, // the default grey is far from every pad colour
        { 0xFF7F0000, 0xFFF4511E }, // 577 from 0xFF801800: near enough
        { 0xFFFF1E0A, 0xFFDD0000 }, // exactly 1000 from red still counts
        { 0xFFFE1E0A, 0xFF000000 }, // 1001 does not
        { 0x00FF0000, 0xFFDD0000 }, // alpha plays no part
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayColourFor(c.stored), c.shown) << juce::String::toHexString(c.stored);
}

// The result is an index into the pad colour list. squaredDistance ignores alpha and sums the
// squared differences of red, green and blue.
TEST(SoundboardViewColours, NearestPadColourPrefersTheFirstOnATie)
{
    EXPECT_EQ(nearestPadColourIndex(0xFF7F0000), 1) << "0xFF801800 is nearest by squared distance";
    EXPECT_EQ(nearestPadColourIndex(0xFFFFFFFF), 9);
    EXPECT_EQ(nearestPadColourIndex(0x00FF0000), 0) << "alpha plays no part";
    // Halfway between 0xFF008000 (index 4) and 0xFF00803B (index 5) in blue: equal distance, the first wins.
    EXPECT_EQ(squaredDistance(0xFF00801D, 0xFF008000), 29 * 29);
    EXPECT_EQ(squaredDistance(0xFF00801E, 0xFF00803B), 29 * 29);
    EXPECT_EQ(squaredDistance(0xFF00801E, 0xFF008000), 30 * 30);
}

// wantsBlackText judges the colour the pad is painted, not the stored one: grey 0xFFD3D3D3 is
// painted black and so gets white text. perceivedBrightness weights the squared 0..1 channels,
// 0.241 for red and 0.691 for green, and takes the square root.
TEST(SoundboardViewColours, TextAndOutlineFollowBrightness)
{
    EXPECT_TRUE(isVeryBright(0xFFFFFFFF));
    EXPECT_TRUE(wantsBlackText(0xFFFFFFFF));
    EXPECT_FALSE(isVeryBright(0xFFD3D3D3));
    EXPECT_FALSE(wantsBlackText(0xFFD3D3D3)) << "the default grey is painted black, so its text is white";
    EXPECT_TRUE(wantsBlackText(0xFF78A401)) << "painted in yellow 0xFFC6B900";
    EXPECT_FALSE(wantsBlackText(0xFFFF0000));
    EXPECT_NEAR(perceivedBrightness(0xFFFF0000), std::sqrt(0.241f), 1e-5f);
    EXPECT_NEAR(perceivedBrightness(0xFF00FF00), std::sqrt(0.691f), 1e-5f);
}

// A pad is lit when its size is positive, or at any size when the mode is bleep or trash-talk. A
// negative size counts as no sound.
TEST(SoundboardViewColours, PadsAreLitBySoundOrByModesThatPlayWithout)
{
    EXPECT_FALSE(isLit(0, PlayModes::latch));
    EXPECT_TRUE(isLit(1, PlayModes::latch));
    EXPECT_TRUE(isLit(0, PlayModes::bleep));
    EXPECT_TRUE(isLit(0, PlayModes::trashTalk));
    EXPECT_FALSE(isLit(-5, PlayModes::play));
}

// Only an empty name or exactly "Bank" is replaced, by "Bank " followed by the bank index plus
// one. A trailing space, a different case or any extra text keeps the name, even a number that
// does not match the bank.
TEST(SoundboardViewBanks, OnlyUnnamedBanksAreRenumbered)
{
    struct Case
    {
        const char* console;
        int bank;
        const char* shown;
    };
    const Case cases[] = {
        { "Bank", 2, "Bank 3" },
        { "", 0, "Bank 1" },
        { "Bank 8", 7, "Bank 8" },
        // A user's own names, however they begin, are kept.
        { "Banking news", 2, "Banking news" },
        { "Bankside Stories", 0, "Bankside Stories" },
        { "Bank 5", 0, "Bank 5" },
        { "Bank 8", 6, "Bank 8" },
        { "Bank ", 1, "Bank " },
        { "bank notes", 2, "bank notes" },
        { "My Bank", 1, "My Bank" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankNameToShow(c.console, c.bank), juce::String(c.shown)) << c.console;
}

// nextBank takes the current bank and how many banks are offered, and returns -1 past the last
// one. previousBank returns -1 below bank 0.
TEST(SoundboardViewBanks, SteppingStaysWithinTheOfferedBanks)
{
    EXPECT_EQ(nextBank(2, 3), -1) << "bank indicator 2 offers three banks";
    EXPECT_EQ(nextBank(1, 3), 2);
    EXPECT_EQ(previousBank(0), -1);
    EXPECT_EQ(previousBank(2), 1);
    EXPECT_EQ(nextBank(0, 1), -1);
}

// The percentage is free bytes over 536870912, shown with one decimal: 268435456 gives 50.0, and
// 1234567 gives 0.23, shown as 0.2. An unavailable reading or kFreeMemoryUnknown gives an empty
// line.
TEST(SoundboardViewMemory, MemoryLine)
{
    EXPECT_EQ(memoryLineText(true, 268435456u), "50.0% of available memory free.");
    EXPECT_EQ(memoryLineText(true, 536870912u), "100.0% of available memory free.");
    EXPECT_EQ(memoryLineText(true, 0u), "0.0% of available memory free.");
    EXPECT_EQ(memoryLineText(true, 1234567u), "0.2% of available memory free.");
    EXPECT_EQ(memoryLineText(false, 268435456u), "");
    EXPECT_EQ(memoryLineText(true, kFreeMemoryUnknown), "");
}

// bankNameToShow stays English in every language here, since that is the name the console keeps.
// bankNameForDisplay translates only the default name of the bank it is given. "Bank 3" at bank 1
// is not bank 1's default, so it is shown as typed.
TEST(SoundboardViewMemory, TheMemoryLineAndDefaultBankNamesReadInTheLanguage)
{
    struct Case
    {
        const char* code;
        const char* memory; // UTF-8, for 1234567 bytes free
        const char* bank;   // the default name of the third bank
    };
    const Case cases[] = {
        { "en", "0.2% of available memory free.", "Bank 3" },
        { "fr", "0,2\xc2\xa0% de la mémoire disponible est libre.", "Banque 3" },
        { "de", "0,2\xc2\xa0% des verfügbaren Speichers frei.", "Bank 3" },
        { "jp", "使用可能なメモリの "
                "0.2% が空いています。",
          "バンク 3" },
    };
    for (const auto& c : cases)
    {
        applyLanguage(c.code);
        EXPECT_EQ(memoryLineText(true, 1234567u), juce::String::fromUTF8(c.memory)) << c.code;
        EXPECT_EQ(bankNameForDisplay(bankNameToShow("", 2), 2), juce::String::fromUTF8(c.bank)) << c.code;
        // A name the user gave stays as it is, and the console keeps the English default.
        EXPECT_EQ(bankNameForDisplay("Bank 3", 1), "Bank 3") << c.code;
        EXPECT_EQ(bankNameForDisplay("Intro", 2), "Intro") << c.code;
        EXPECT_EQ(bankNameToShow("", 2), "Bank 3") << c.code;
    }
    // The language is global state; restoring English keeps the tests that follow on the texts
    // they expect.
    applyLanguage("en");
}

// Patterns are matched case-sensitively against the last extension of the file name only. Show
// files are accepted even though the list does not name them. acceptedFiles keeps the matching
// paths in their given order.
TEST(SoundboardViewDrops, AcceptedFilesByCaseSensitivePattern)
{
    const juce::String wildcard = "*.wav;*.aiff;*.flac;*.ogg;*.mp3";
    EXPECT_TRUE(isAcceptedFile("/music/intro.wav", wildcard));
    EXPECT_FALSE(isAcceptedFile("/music/mix.WAV", wildcard)) << "patterns are compared case-sensitively";
    EXPECT_TRUE(isAcceptedFile("/shows/friday.mvxshow", wildcard));
    EXPECT_FALSE(isAcceptedFile("/shows/friday.MVXSHOW", wildcard));
    EXPECT_FALSE(isAcceptedFile("/music/README", wildcard));
    EXPECT_FALSE(isAcceptedFile("/music.d/README", wildcard)) << "a dot in a folder name is not an extension";
    EXPECT_TRUE(isAcceptedFile("/music/a.b.mp3", wildcard));
    EXPECT_EQ(acceptedFiles({ "/a.wav", "/b.txt", "/mix.WAV", "/c.mp3" }, wildcard),
              juce::StringArray({ "/a.wav", "/c.mp3" }));
}

// The second argument is the pad the drop starts on, and names run only to the end of its
// eight-pad bank: pad 6 leaves room for two and pad 7 for one. Any show in the drop gives no
// names. Only the last extension is removed from each name.
TEST(SoundboardViewDrops, PreviewNamesStopAtTheBanksLastPad)
{
    const juce::StringArray four { "/s/one.wav", "/s/two.wav", "/s/three.wav", "/s/four.wav" };
    EXPECT_EQ(previewNames(four, 6), juce::StringArray({ "one", "two" }));
    EXPECT_EQ(previewNames(four, 0), juce::StringArray({ "one", "two", "three", "four" }));
    EXPECT_EQ(previewNames(four, 7), juce::StringArray({ "one" }));
    EXPECT_TRUE(previewNames({ "/s/show.mvxshow", "/s/one.wav" }, 0).isEmpty()) << "a show shows no names";
    EXPECT_EQ(previewNames({ "/s/v1.2 final.wav" }, 0), juce::StringArray({ "v1.2 final" }));
}

// The page takes a drag only when it is a single show file. A sound file, a second show or an
// empty drag is refused.
TEST(SoundboardViewDrops, ThePageTakesExactlyOneShow)
{
    EXPECT_TRUE(pageAcceptsDrag({ "/s/show.mvxshow" }));
    EXPECT_FALSE(pageAcceptsDrag({ "/s/show.mvxshow", "/s/other.mvxshow" }));
    EXPECT_FALSE(pageAcceptsDrag({ "/s/one.wav" }));
    EXPECT_FALSE(pageAcceptsDrag({}));
}

// Columns are size, mode, then whether clear, save, load and loop are enabled. Clear needs a sound
// or bleep mode. Trash-talk allows none of save, load or loop at either size. Unknown mode 9 gets
// the same rules as latch.
TEST(SoundboardViewEditor, EnablingRules)
{
    struct Case
    {
        int size, mode;
        bool clear, save, load, loop;
    };
    const Case cases[] = {
        { 0, PlayModes::latch, false, false, true, false },
        { 9600, PlayModes::latch, true, true, true, true },
        { 0, PlayModes::bleep, true, false, true, false },       // clearing sets the tone back
        { 9600, PlayModes::trashTalk, true, false, false, false },
        { 0, PlayModes::trashTalk, false, false, false, false },
        { 9600, 9, true, true, true, true },                     // unknown mode, shown as latch
    };
    for (const auto& c : cases)
    {
        const auto e = editorEnablingFor(c.size, c.mode);
        EXPECT_EQ(e.clear, c.clear) << c.size << "/" << c.mode;
        EXPECT_EQ(e.save, c.save) << c.size << "/" << c.mode;
        EXPECT_EQ(e.load, c.load) << c.size << "/" << c.mode;
        EXPECT_EQ(e.loop, c.loop) << c.size << "/" << c.mode;
    }
}

// An empty pad reads as the default tone in bleep mode and as None in other modes. A pad with a
// sound shows the name passed in.
TEST(SoundboardViewEditor, SoundLabel)
{
    EXPECT_EQ(soundLabelText(0, PlayModes::bleep, "Beep"), "Tone (Default)");
    EXPECT_EQ(soundLabelText(0, PlayModes::play, "Name"), "None");
    EXPECT_EQ(soundLabelText(100, PlayModes::bleep, "Applause"), "Applause");
}

// Segments map to modes in the PlayModes order, and a segment outside them falls back to latch.
// Choosing segment 4 asks whether to keep the sound only when the pad has one, and only a refusal
// makes the change clear the pad first.
TEST(SoundboardViewEditor, SegmentsToModesAndTheBleepQuestion)
{
    const int expected[] = { 2, 3, 0, 1, 4, 5 };
    for (int segment = 0; segment < 6; ++segment)
        EXPECT_EQ(modeChangeFor(segment, true).mode, expected[segment]);
    EXPECT_EQ(modeChangeFor(7, true).mode, PlayModes::latch);
    EXPECT_FALSE(modeChangeFor(4, true).clearFirst) << "Keep sends only the mode";
    EXPECT_TRUE(modeChangeFor(4, false).clearFirst) << "Replace clears first";
    EXPECT_FALSE(modeChangeFor(3, false).clearFirst) << "only \"!@#*\" clears";
    EXPECT_TRUE(segmentNeedsKeepQuestion(4, 100));
    EXPECT_FALSE(segmentNeedsKeepQuestion(4, 0)) << "an empty pad asks nothing";
    EXPECT_FALSE(segmentNeedsKeepQuestion(5, 100));
}

// The input is cut so that kept plus taken stays within maxChars characters and within 16 UTF-8
// bytes. "Friday" leaves 10 characters, which take " Night Liv". Eight two-byte letters fill 16
// bytes before the 12-character limit is reached. The 8-byte kept name leaves room for two
// three-byte characters, since a third would reach 17 bytes.
TEST(SoundboardViewNames, EditorsTakeNoMoreThanTheConsoleKeeps)
{
    struct Case
    {
        const char* kept;
        const char* input;
        int maxChars;
        const char* taken;
    };
    const Case cases[] = {
        { "", "Big Applause!", 12, "Big Applause" },
        { "Friday", " Night Live Show", 16, " Night Liv" },
        // Greek letters are two bytes each: eight fill the 16 bytes.
        { "", "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac!", 12,
          "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac" },
        // Three bytes each: five fit, the sixth would need bytes 16 to 18.
        { "", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0\xe3\x81\xa7", 16,
          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0" },
        { "Gr\xc3\xb6\xc3\x9f" "e ", "\xe2\x98\x95\xe2\x98\x95\xe2\x98\x95", 16, "\xe2\x98\x95\xe2\x98\x95" },
        { "123456789012345", "\xc3\xa9", 16, "" },
        { "Full name here!!", "x", 16, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameInputThatFits(juce::CharPointer_UTF8(c.kept), juce::CharPointer_UTF8(c.input), c.maxChars),
                  juce::String(juce::CharPointer_UTF8(c.taken)))
            << c.input;
}
