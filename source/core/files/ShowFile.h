#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Show files ("*.mvxshow"): a ZIP archive holding "show.mvxcontents" (the
// soundboard as a value tree), "MVX.mvxsettings" (the console's settings
// image) and one file per distinct pad sound. Users exchange them between
// computers, so entry names, the tree and its attributes are a stored format.
// Message thread; the hub does the console work.

// "Save Show...": a save dialog, then ShowFile::save.
void saveShow();
// "Load Show...": an open dialog, then loadShow; false when nothing was chosen.
bool chooseAndLoadShow();
// Loads one show file; also for a show dropped on the soundboard page.
bool loadShow(const juce::File& file);

// One bank of the model as an "MVX_Bank" tree.
juce::ValueTree buildBankTree(int bank);
// Writes one bank's tree to the console; false when the user cancelled a transfer.
// A pad whose sound the show does not hold gets its other attributes, and is
// listed in padsWithoutSound when given.
bool applyBankTree(const juce::ValueTree& bankTree, int bankNumber, const juce::ValueTree& map, const juce::File& folder,
                   juce::StringArray* padsWithoutSound = nullptr);
// The file itself when it does not exist, else the first free "stem[n].ext" beside it.
juce::File nonexistentSibling(const juce::File& file);

namespace ShowFile
{
enum class Outcome
{
    done,
    cancelled, // the user cancelled a transfer
    refused,   // not a show we may load, or failed before anything changed
    failed
};

// The hub's full re-read that both directions queue first, so the model is the console's.
void queueFullRead();

// The work behind saveShow and loadShow, without their dialogs (the console tool uses these).
Outcome save(const juce::File& target);
Outcome load(const juce::File& file);

// Extracts a show into folder after checking the whole archive: every entry a
// path that stays inside the folder, no links, sizes bounded, a readable show
// tree whose sound files are named by such paths and whose sounds fit the
// console. A sound file the map names but the archive lacks is no reason to
// refuse: that pad loads without it. On refusal the text says why
// (untranslated) and nothing is left in folder.
juce::String extractCheckedShow(const juce::File& archive, const juce::File& folder, juce::ValueTree& tree);

// A name that can only ever mean a file directly inside the working folder.
bool isPlainEntryName(const juce::String& name);
// A path of plain names joined by "/" (a trailing "/" for a folder): it can
// only ever mean something inside the working folder, however deep.
bool isSafeEntryPath(const juce::String& path);
// The extracted file of a sound key, or none when the show does not hold it.
juce::File soundFileFor(const juce::String& key, const juce::ValueTree& map, const juce::File& folder);
// "Bank 2, pad 5: Intro" (translated), for messages about single pads.
juce::String describePad(int index, const juce::String& name);

// The console's sound memory, and the bounds an archive must keep.
inline constexpr juce::int64 kConsoleSoundBytes = 512LL * 1024 * 1024;
inline constexpr juce::int64 kMaxTreeBytes = 16LL * 1024 * 1024;
inline constexpr juce::int64 kMaxSettingsEntryBytes = 64LL * 1024;
// 16-bit 48 kHz WAV is the larger form of a sound; with headroom for compressed sounds resampled up.
inline constexpr juce::int64 kMaxArchiveBytes = 2LL * kConsoleSoundBytes;
inline constexpr int kMaxEntries = 1024;
inline constexpr int kMaxEntryDepth = 16;
inline constexpr int kMaxEntryPathChars = 1024;
inline constexpr int kArchiveBufferBytes = 16384;

// The texts a refused show gives the user.
inline constexpr const char* kNotAShow = NEEDS_TRANS("This file is not a readable show");
inline constexpr const char* kUnsafeShow = NEEDS_TRANS("This show holds a file that cannot be loaded safely");
inline constexpr const char* kShowTooLarge = NEEDS_TRANS("This show is too large to load");
inline constexpr const char* kSoundsDoNotFit = NEEDS_TRANS("The show's sounds do not fit in the console's memory");
// The texts a save that wrote no show gives.
inline constexpr const char* kShowSaveFailed = NEEDS_TRANS("The show could not be saved");
inline constexpr const char* kShowNotSaved = NEEDS_TRANS("The show was not saved");
// Told once, after a load, above the list of pads that came without their sound.
inline constexpr const char* kSoundsMissing = NEEDS_TRANS("These pads were loaded without their sound, which the show does not hold:");
inline constexpr const char* kPadInBank = NEEDS_TRANS("Bank {bank}, pad {pad}");
} // namespace ShowFile
