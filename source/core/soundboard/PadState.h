#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One pad of the console's soundboard as the application mirrors it.
// Copied by value; the strings are reference counted, so copies are cheap.
// The colour is kept as plain ARGB so the model stays free of graphics code;
// the pages wrap it in a juce::Colour.
struct PadState
{
    static constexpr int maxNameLength = 12;
    static constexpr juce::uint32 defaultColour = 0xFFD3D3D3;

    int playMode = 2;                    // see PlayModes; a cleared pad is in latch mode
    juce::uint32 colour = defaultColour; // ARGB; the console keeps no alpha, so always opaque once read
    int jingleSize = 0;                  // size the console reports for the sound; 0 = no sound
    juce::String soundKey;               // see makeSoundKey; empty when the console reports no checksum
    juce::String name;
    bool looped = false;

    bool hasSound() const { return jingleSize > 0; }

    bool operator==(const PadState& other) const;
    bool operator!=(const PadState& other) const { return ! operator==(other); }
};

// The console's play-mode numbers.
namespace PlayModes
{
inline constexpr int replay = 0;
inline constexpr int play = 1;
inline constexpr int latch = 2;
inline constexpr int pause = 3;
inline constexpr int bleep = 4;     // without a sound of its own the pad plays the console's tone
inline constexpr int trashTalk = 5; // holds no sound

inline constexpr int numSegments = 6;

// The pad editor's segments, left to right: the mode each one stands for and its
// label (English; the editor translates it).
inline constexpr std::array<int, numSegments> segmentModes { latch, pause, replay, play, bleep, trashTalk };
inline constexpr std::array<const char*, numSegments> segmentLabels { NEEDS_TRANS("Latch"), NEEDS_TRANS("Pause"),
                                                                      NEEDS_TRANS("Replay"), NEEDS_TRANS("Play"),
                                                                      NEEDS_TRANS("!@#*"), NEEDS_TRANS("Trash-talk") };

// Any mode the console reports that we do not know is shown as latch, its cleared state.
int toSegment(int playMode);
int fromSegment(int segment);
// Untranslated label of the segment that shows the mode.
juce::String labelFor(int playMode);

inline bool isBleep(int playMode) { return playMode == bleep; }
inline bool isTrashTalk(int playMode) { return playMode == trashTalk; }
} // namespace PlayModes

// The colours the pad editor offers, in its order (five columns, two rows).
inline constexpr std::array<juce::uint32, 10> padColourChoices {
    0xFFFF0000, 0xFF801800, 0xFF804700, 0xFF78A401, 0xFF008000,
    0xFF00803B, 0xFF002380, 0xFF51006F, 0xFF800021, 0xFFFFFFFF
};

// Identity of a pad's sound from the console's checksum and size, e.g. 4012 and
// 96000 give "_4012000096000000". Empty when the checksum is 0. The zeros go on
// the right, as show files and the sound cache already store them, so some
// pairs share a key (checksums 1 and 10 both read "10000000").
juce::String makeSoundKey(juce::uint32 checksum, juce::uint32 size);

// The console shows at most 12 characters of a pad name; longer names are cut
// before they are shown or sent.
juce::String limitPadName(const juce::String& name);
