#pragma once

#include "soundboard/PadState.h"

#include <juce_core/juce_core.h>

#include <array>

// The rules by which the soundboard page and the pad editor turn the model
// into what a person sees, kept free of pixels so they are tested headless.
namespace SoundboardView
{
//==============================================================================
// Colours

// How each of the ten pad colours looks on screen, in the order of padColourChoices;
// also the colours a recording can be given.
inline constexpr std::array<juce::uint32, 10> displayColours {
    0xFFDD0000, 0xFFF4511E, 0xFFD99825, 0xFFC6B900, 0xFF388E3C,
    0xFF00BFA5, 0xFF0470A2, 0xFF9C27B0, 0xFFFF69B4, 0xFFDAFCFD
};

// Beyond this squared RGB distance a colour is too far from every pad colour
// to stand for one, and is painted black.
inline constexpr int kNearEnoughDistance = 1000;
inline constexpr juce::uint32 kFarColourDisplay = 0xFF000000;

// Red, green and blue as 0..255, alpha ignored.
int squaredDistance(juce::uint32 a, juce::uint32 b);
// The entry of colours nearest to c by squared RGB distance; the first wins a tie.
int nearestIndex(const std::array<juce::uint32, 10>& colours, juce::uint32 c);
// The pad colour nearest to c, as nearestIndex over padColourChoices.
int nearestPadColourIndex(juce::uint32 c);
// The colour a pad of stored colour c is painted in.
juce::uint32 displayColourFor(juce::uint32 c);

// sqrt(0.241 r^2 + 0.691 g^2 + 0.068 b^2), r, g, b from 0 to 1.
float perceivedBrightness(juce::uint32 c);
// Very bright pads and swatches get an outline so they do not vanish on a light page.
bool isVeryBright(juce::uint32 c);
// A lit pad's text is black on bright colours, white otherwise. Judged on the
// colour the pad is painted in, not the stored one: a far colour such as the
// default grey is painted black and needs white text.
bool wantsBlackText(juce::uint32 c);

// A pad shows its colour when it has a sound or plays without one.
bool isLit(int jingleSize, int playMode);

//==============================================================================
// Banks

// "Bank " and the bank's number from 1.
juce::String defaultBankName(int bank);
// A bank without a name of its own: empty, "Bank" or exactly its default name.
bool isUnnamedBank(const juce::String& consoleName, int bank);
// The name the page shows for a bank: an unnamed bank shows its default name.
juce::String bankNameToShow(const juce::String& consoleName, int bank);
// What the bank-name label reads: the console's own name, or the default
// "Bank N" in the interface language (the console keeps the English one).
juce::String bankNameForDisplay(const juce::String& shownName, int bank);

// The bank the page may step to, or -1 when there is none.
int nextBank(int currentBank, int numBanks);
int previousBank(int currentBank);

//==============================================================================
// Memory

// The console's sound memory is taken as 512 MiB.
inline constexpr double kSoundMemoryBytes = 536870912.0;
// The hub's value while the console has not answered.
inline constexpr juce::uint32 kFreeMemoryUnknown = 0xFFFFFFFFu;

// "50.0% of available memory free." (the suffix translated); empty when
// disconnected or unknown.
juce::String memoryLineText(bool connected, juce::uint32 freeBytes);

//==============================================================================
// Files dragged onto the page

inline constexpr const char* kShowExtension = ".mvxshow";

// "*." and the text after the file name's last dot; empty without a dot.
juce::String patternOf(const juce::String& path);
bool isShowFile(const juce::String& path);
// A file the pads accept: its pattern, compared case-sensitively, is one of the
// audio patterns (a ";"-separated wildcard) or the show pattern.
bool isAcceptedFile(const juce::String& path, const juce::String& audioWildcard);
juce::StringArray acceptedFiles(const juce::StringArray& paths, const juce::String& audioWildcard);

// The names the pads show while files are dragged over pad firstPad (0..7):
// element k is for pad firstPad + k, never past the bank's last pad. Empty
// when the first file is a show.
juce::StringArray previewNames(const juce::StringArray& paths, int firstPad);

// The page itself only takes exactly one show file.
bool pageAcceptsDrag(const juce::StringArray& paths);

//==============================================================================
// The pad editor

struct EditorEnabling
{
    bool clear = false, save = false, load = false, loop = false;
};

EditorEnabling editorEnablingFor(int jingleSize, int playMode);

enum class SoundLabelKind
{
    defaultTone, // "Tone (Default)", grey
    none,        // "None", grey
    padName      // the pad's name in the text colour
};

SoundLabelKind soundLabelKindFor(int jingleSize, int playMode);
juce::String soundLabelText(int jingleSize, int playMode, const juce::String& padName);

// The play mode a segment click asks for and whether the pad must first be
// cleared so it plays the console's tone.
struct ModeChange
{
    int mode = PlayModes::latch;
    bool clearFirst = false;
};

ModeChange modeChangeFor(int segment, bool keepSound);

// "!@#*" asks about the existing sound only when the pad has one.
bool segmentNeedsKeepQuestion(int segment, int jingleSize);

//==============================================================================
// Name editors

// What a name editor takes of typed or pasted input, given the text it keeps:
// the name stays within maxChars characters and within what the console keeps
// of a name (16 bytes as UTF-8).
juce::String nameInputThatFits(const juce::String& kept, const juce::String& input, int maxChars);
} // namespace SoundboardView
