/*
 * Pure functions turn pad colours, play modes, bank names, free memory, dragged paths and typed
 * names into what the soundboard page and pad editor show. Colours are matched to the nearest pad
 * colour by squared RGB distance before painting, and brightness is judged on the painted colour.
 * File acceptance rests on patternOf, whose "*.ext" pattern is compared with the show extension
 * and the audio wildcard.
 */
#include "soundboard/SoundboardViewRules.h"

#include "firmware/ConsoleNames.h"
#include "localisation/Localisation.h"

#include <cmath>

namespace SoundboardView
{
namespace
{
// Brightness runs from 0 to 1 because the weights sum to 1, so only near-white colours pass this.
constexpr float kVeryBright = 0.95f;
constexpr float kBlackTextBrightness = 0.7f;
constexpr int kPadsPerBank = 8;
constexpr int kSegmentBleep = 4;

// Each helper masks one byte; the alpha byte (bits 24 to 31) is never read.
int red(juce::uint32 c) { return int((c >> 16) & 0xFF); }
int green(juce::uint32 c) { return int((c >> 8) & 0xFF); }
int blue(juce::uint32 c) { return int(c & 0xFF); }
} // namespace

int squaredDistance(juce::uint32 a, juce::uint32 b)
{
    // 0xFFDD0000 against 0xFFD99825 gives 4² + 152² + 37² = 24489; the largest possible value, 3 ×
    // 255² = 195075, fits an int.
    const int dr = red(a) - red(b), dg = green(a) - green(b), db = blue(a) - blue(b);
    return dr * dr + dg * dg + db * db;
}

int nearestIndex(const std::array<juce::uint32, 10>& colours, juce::uint32 c)
{
    int best = 0;
    // Entry 0 is the starting best, so the loop starts at 1; strict < keeps the earlier entry on a
    // tie.
    for (int i = 1; i < int(colours.size()); ++i)
        if (squaredDistance(colours[size_t(i)], c) < squaredDistance(colours[size_t(best)], c))
            best = i;
    return best;
}

int nearestPadColourIndex(juce::uint32 c)
{
    return nearestIndex(padColourChoices, c);
}

juce::uint32 displayColourFor(juce::uint32 c)
{
    const int index = nearestPadColourIndex(c);
    // A colour 20 off in each channel from its nearest choice has distance 1200, more than 1000,
    // so it is painted black.
    if (squaredDistance(padColourChoices[size_t(index)], c) > kNearEnoughDistance)
        return kFarColourDisplay;
    return displayColours[size_t(index)];
}

float perceivedBrightness(juce::uint32 c)
{
    const float r = float(red(c)) / 255.0f, g = float(green(c)) / 255.0f, b = float(blue(c)) / 255.0f;
    // Pure white gives 1.0 and pure green 0x00FF00 gives sqrt(0.691), about 0.83.
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

bool isVeryBright(juce::uint32 c)
{
    return perceivedBrightness(c) > kVeryBright;
}

bool wantsBlackText(juce::uint32 c)
{
    // The threshold is inclusive, so a painted brightness of exactly 0.7 takes black text.
    return perceivedBrightness(displayColourFor(c)) >= kBlackTextBrightness;
}

bool isLit(int jingleSize, int playMode)
{
    // A pad without a sound is still lit in bleep or trash-talk mode.
    return jingleSize > 0 || PlayModes::isBleep(playMode) || PlayModes::isTrashTalk(playMode);
}

//==============================================================================
bool isUnnamedBank(const juce::String& consoleName, int bank)
{
    // Names a user chose may well begin with "Bank" ("Bankside Stories", "Bank 5"):
    // only the console's bare default stands for no name.
    return consoleName.isEmpty() || consoleName == "Bank" || consoleName == defaultBankName(bank);
}

// Banks are counted from 0, so bank 0 is "Bank 1".
juce::String defaultBankName(int bank) { return "Bank " + juce::String(bank + 1); }

juce::String bankNameToShow(const juce::String& consoleName, int bank)
{
    return isUnnamedBank(consoleName, bank) ? defaultBankName(bank) : consoleName;
}

juce::String bankNameForDisplay(const juce::String& shownName, int bank)
{
    // Only the exact English default is replaced, so bank 2 reading "Bank 3" becomes the
    // translated form with number 3, while a user's "Bank 3 live" stays as typed.
    if (shownName != "Bank " + juce::String(bank + 1))
        return shownName;
    return fillIn(TRANS("Bank {number}"), {{"number", juce::String(bank + 1)}});
}

int nextBank(int currentBank, int numBanks)
{
    // At the last bank, for example 7 of 8, there is no next bank and -1 comes back.
    return currentBank < numBanks - 1 ? currentBank + 1 : -1;
}

int previousBank(int currentBank)
{
    return currentBank > 0 ? currentBank - 1 : -1;
}

//==============================================================================
juce::String memoryLineText(bool connected, juce::uint32 freeBytes)
{
    if (! connected || freeBytes == kFreeMemoryUnknown)
        return {};
    // 268435456 free bytes of 536870912 gives 50.0.
    const double percent = double(freeBytes) / kSoundMemoryBytes * 100.0;
    return fillIn(TRANS("{percent} of available memory free."), {{"percent", formatPercent(percent, 1)}});
}

//==============================================================================
juce::String patternOf(const juce::String& path)
{
    // Only "/" separates folders; "dir/clip.WAV" gives "*.WAV", "a.tar.gz" gives "*.gz", and
    // "a.b/c" gives empty.
    const auto name = path.fromLastOccurrenceOf("/", false, false);
    const int dot = name.lastIndexOfChar('.');
    if (dot < 0)
        return {};
    return "*" + name.substring(dot);
}

bool isShowFile(const juce::String& path)
{
    return patternOf(path) == juce::String("*") + kShowExtension;
}

bool isAcceptedFile(const juce::String& path, const juce::String& audioWildcard)
{
    const auto pattern = patternOf(path);
    if (pattern.isEmpty())
        return false;
    if (isShowFile(path))
        return true;
    // The wildcard may use ";" or ",", and contains with false compares case-sensitively, so
    // "*.wav" does not admit "*.WAV".
    auto patterns = juce::StringArray::fromTokens(audioWildcard, ";,", {});
    patterns.trim();
    return patterns.contains(pattern, false);
}

juce::StringArray acceptedFiles(const juce::StringArray& paths, const juce::String& audioWildcard)
{
    juce::StringArray accepted;
    for (const auto& path : paths)
        if (isAcceptedFile(path, audioWildcard))
            accepted.add(path);
    return accepted;
}

juce::StringArray previewNames(const juce::StringArray& paths, int firstPad)
{
    juce::StringArray names;
    if (paths.isEmpty() || isShowFile(paths[0]))
        return names;
    // With firstPad 6 and four paths, only two names come back, for pads 6 and 7.
    for (int k = 0; k < paths.size() && firstPad + k < kPadsPerBank; ++k)
    {
        const auto fileName = paths[k].fromLastOccurrenceOf("/", false, false);
        names.add(fileName.upToLastOccurrenceOf(".", false, false));
    }
    return names;
}

bool pageAcceptsDrag(const juce::StringArray& paths)
{
    return paths.size() == 1 && isShowFile(paths[0]);
}

//==============================================================================
EditorEnabling editorEnablingFor(int jingleSize, int playMode)
{
    // Trash talk disables save, load and loop whatever the sound; bleep without a sound enables
    // clear and load only.
    const bool hasSound = jingleSize > 0;
    const bool trashTalk = PlayModes::isTrashTalk(playMode);
    EditorEnabling e;
    e.clear = hasSound || PlayModes::isBleep(playMode);
    e.save = hasSound && ! trashTalk;
    e.load = ! trashTalk;
    e.loop = hasSound && ! trashTalk;
    return e;
}

SoundLabelKind soundLabelKindFor(int jingleSize, int playMode)
{
    // A stored sound wins over the mode, so a bleep pad with a sound shows its name.
    if (jingleSize > 0)
        return SoundLabelKind::padName;
    return PlayModes::isBleep(playMode) ? SoundLabelKind::defaultTone : SoundLabelKind::none;
}

juce::String soundLabelText(int jingleSize, int playMode, const juce::String& padName)
{
    switch (soundLabelKindFor(jingleSize, playMode))
    {
        case SoundLabelKind::defaultTone: return TRANS("Tone (Default)");
        case SoundLabelKind::none: return TRANS("None");
        case SoundLabelKind::padName: break;
    }
    return padName;
}

ModeChange modeChangeFor(int segment, bool keepSound)
{
    ModeChange change;
    change.mode = PlayModes::fromSegment(segment);
    change.clearFirst = change.mode == PlayModes::bleep && ! keepSound;
    return change;
}

bool segmentNeedsKeepQuestion(int segment, int jingleSize)
{
    return segment == kSegmentBleep && jingleSize > 0;
}

//==============================================================================
juce::String nameInputThatFits(const juce::String& kept, const juce::String& input, int maxChars)
{
    // Both budgets shrink by what is kept and stop at 0, so input gets maxChars less kept's
    // characters and kNameBytes less kept's UTF-8 bytes.
    const int chars = juce::jmax(0, maxChars - kept.length());
    const int bytes = juce::jmax(0, ConsoleNames::kNameBytes - ConsoleNames::utf8Bytes(kept));
    return ConsoleNames::fit(input, chars, bytes);
}
} // namespace SoundboardView
