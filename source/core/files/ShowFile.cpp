/*
 * Writes and reads show archives: zip files holding a contents XML tree, the console's settings
 * image and one sound file per sound key. Saving gathers everything in a random temporary folder,
 * copying each sound from the cache or downloading it from a pad, then zips the folder over the
 * target only when every part is present. Loading extracts an archive only after its whole
 * directory has been checked, then checks the tree's keys, paths and total console size. Only then
 * does it clear the console, load the settings and apply each bank pad by pad. The menu functions
 * wrap both paths in a polling pause and a full re-read of the console.
 */
#include "files/ShowFile.h"

#include "storage/XmlTreeFile.h"
#include "storage/FileNames.h"
#include "storage/FileReplacement.h"
#include "localisation/Localisation.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/PollingPause.h"
#include "podcastercomms/SoundboardCommands.h"
#include "settings/Settings.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/FreedMemory.h"
#include "utils/SoundCache.h"
#include "utils/TarvikAudioFormatManager.h"

#include <cstring>
#include <map>
#include <set>

namespace
{
// Element and attribute names of the contents tree. The map's children are named by the sound key
// itself, and each holds `kFilePath`.
const juce::Identifier kShowType { "MVX_Show" };
const juce::Identifier kMapType { "MVX_Map" };
const juce::Identifier kBankType { "MVX_Bank" };
const juce::Identifier kPadType { "MVX_Pad" };
const juce::Identifier kFilePath { "MVX_FilePath" };
const juce::Identifier kBankName { "Bank_Name" };
const juce::Identifier kPadName { "Pad_Name" };
const juce::Identifier kPadPlayStyle { "Pad_Play_Style" };
const juce::Identifier kPadColour { "Pad_Colour" };
const juce::Identifier kPadJingleSize { "Pad_Jingle_Size" };
const juce::Identifier kPadLooped { "Pad_Looped" };
const juce::Identifier kPadCrc { "Pad_CRC" };

// Fixed entry names: a show must contain the contents entry, while the settings entry is loaded
// only if present.
constexpr const char* kContentsEntry = "show.mvxcontents";
constexpr const char* kSettingsEntry = "MVX.mvxsettings";
constexpr int kCompressionLevel = 9;
constexpr int kCopyChunkBytes = 65536;

PodcastComms& hub() { return *PodcastComms::getInstance(); }
SoundboardCommands& commands() { return *SoundboardCommands::getInstance(); }

juce::File makeWorkingFolder()
{
    // A random hex name under the temp directory. An existing folder is never reused: that case,
    // or a failed create, returns an empty `File`, which callers treat as failure.
    const auto number = juce::uint32(juce::Random::getSystemRandom().nextInt());
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getChildFile("temp_" + juce::String::toHexString(juce::int64(number)));
    if (folder.exists() || ! folder.createDirectory())
        return {};
    return folder;
}

// The pad's name as a file name every show reader accepts as an entry.
juce::String soundFileNameFor(const juce::String& padName)
{
    // Characters below 0x20 and DEL are dropped from the sanitised name. A result that is blank
    // after trimming becomes "Sound.wav".
    juce::String clean;
    for (auto c : FileNames::sanitise(padName))
        if (c >= 0x20 && c != 0x7f)
            clean << juce::String::charToString(c);
    if (clean.trim().isEmpty())
        clean = "Sound";
    return clean + ".wav";
}

// Copies one entry to a file, never more than it claimed to hold.
bool extractEntry(juce::ZipFile& zip, int index, const juce::File& target)
{
    const auto* entry = zip.getEntry(index);
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    if (in == nullptr)
        return false;
    juce::FileOutputStream out(target);
    if (! out.openedOk())
        return false;

    juce::HeapBlock<char> buffer(kCopyChunkBytes);
    juce::int64 written = 0;
    for (;;)
    {
        // The copy stops as soon as more bytes arrive than the entry declared. At the end the
        // count must equal the declared size exactly, so a short stream fails as well.
        const int got = in->read(buffer.get(), kCopyChunkBytes);
        if (got <= 0)
            break;
        written += got;
        if (written > entry->uncompressedSize || ! out.write(buffer.get(), size_t(got)))
            return false;
    }
    out.flush();
    return out.getStatus().wasOk() && written == entry->uncompressedSize;
}

// Bytes a sound file takes on the console, in whole blocks; -1 when unreadable.
juce::int64 consoleBytesFor(const juce::File& file)
{
    auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(file);
    if (reader == nullptr || reader->numChannels == 0)
        return -1;
    // Two bytes per frame per channel, with at most two channels counted, rounded up to whole
    // 2048-byte blocks. For example, 1000 stereo frames give 4000 bytes, which become 4096.
    const auto frames = ConsoleSoundSource::outputFramesFor(reader->lengthInSamples, reader->sampleRate);
    const auto bytes = frames * juce::jmin(int(reader->numChannels), 2) * 2;
    return (bytes + 2047) / 2048 * 2048;
}

// Returns an empty string when the tree is acceptable, otherwise the message constant to show.
// Every map child needs a valid key and a safe path.
juce::String checkTree(const juce::ValueTree& tree, const juce::File& folder, const juce::StringArray& entries)
{
    if (! tree.isValid() || tree.getType() != kShowType)
        return ShowFile::kNotAShow;

    // A map entry may name a file the archive lacks (that pad loads without
    // its sound), but never one outside the working folder.
    const auto map = tree.getChildWithName(kMapType);
    for (const auto& child : map)
        if (! SoundCache::isValidKey(child.getType().toString()) || ! ShowFile::isSafeEntryPath(child[kFilePath].toString()))
            return ShowFile::kUnsafeShow;

    // Every pad holds its own copy of its sound on the console.
    std::map<juce::String, juce::int64> sizes;
    juce::int64 total = 0;
    for (const auto& bank : tree)
    {
        if (bank.getType() != kBankType)
            continue;
        int pads = 0;
        for (const auto& pad : bank)
        {
            // Only the first eight pad elements of a bank are counted. A pad with no key, or whose
            // key or path is missing from the map or the archive, adds nothing.
            if (pad.getType() != kPadType || pads++ >= 8)
                continue;
            const auto key = pad[kPadCrc].toString();
            if (key.isEmpty())
                continue;
            if (! SoundCache::isValidKey(key))
                return ShowFile::kUnsafeShow;
            const auto entry = map.getChildWithName(key);
            if (! entry.isValid())
                continue;
            const auto path = entry[kFilePath].toString();
            if (! entries.contains(path))
                continue;
            // Each file is measured once, but its size is added for every pad that uses it. An
            // unreadable file's -1 counts as 0.
            auto found = sizes.find(path);
            if (found == sizes.end())
                found = sizes.emplace(path, consoleBytesFor(folder.getChildFile(path))).first;
            total += juce::jmax(juce::int64(0), found->second);
        }
    }
    if (total > ShowFile::kConsoleSoundBytes)
        return ShowFile::kSoundsDoNotFit;
    return {};
}
} // namespace

//==============================================================================
juce::File nonexistentSibling(const juce::File& file)
{
    // Returns the file itself when it is free. Otherwise it tries numbered names in turn:
    // "kick.wav" becomes "kick[1].wav", then "kick[2].wav". A name without a dot gets the number
    // at its end, e.g. "x[1]".
    if (! file.exists())
        return file;
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar('.');
    const auto stem = dot >= 0 ? name.substring(0, dot) : name;
    const auto extension = dot >= 0 ? name.substring(dot) : juce::String();
    for (int n = 1;; ++n)
    {
        const auto candidate = file.getSiblingFile(stem + "[" + juce::String(n) + "]" + extension);
        if (! candidate.exists())
            return candidate;
    }
}

// One bank element holding the bank name and exactly `padsPerBank` pad children in pad order. The
// colour is stored as hex text, which `applyBank` reads back with `getHexValue32`, and looping is
// stored as 1 or 0.
juce::ValueTree buildBankTree(int bank)
{
    jassert(bank >= 0 && bank < SoundboardState::numBanks);
    auto& model = hub().soundboard;
    juce::ValueTree tree(kBankType);
    tree.setProperty(kBankName, model.getBankName(bank), nullptr);
    for (int p = 0; p < SoundboardState::padsPerBank; ++p)
    {
        const auto pad = model.getPad(bank * SoundboardState::padsPerBank + p);
        juce::ValueTree child(kPadType);
        child.setProperty(kPadName, pad.name, nullptr);
        child.setProperty(kPadPlayStyle, pad.playMode, nullptr);
        child.setProperty(kPadColour, juce::String::toHexString(juce::int64(pad.colour)), nullptr);
        child.setProperty(kPadJingleSize, pad.jingleSize, nullptr);
        child.setProperty(kPadLooped, pad.looped ? 1 : 0, nullptr);
        child.setProperty(kPadCrc, pad.soundKey, nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

namespace
{
// What a load could not put on the console.
struct LoadReport
{
    // Transfer failures from every bank; `incompleteBanks` holds zero-based bank numbers, which
    // the message shows from 1.
    std::vector<SoundboardCommands::TransferFailure> failures;
    std::set<int> incompleteBanks;
    juce::StringArray padsWithoutSound; // pads whose sound the show does not hold
};

// false when the user cancelled a sound; the pads before it still get their
// attributes and names, and the bank its name.
bool applyBank(const juce::ValueTree& bankTree, int bankNumber, const juce::ValueTree& map, const juce::File& folder,
               LoadReport& report)
{
    auto& h = hub();
    // A pad's index is the bank base plus the number of pad elements accepted so far, so other
    // child elements leave no gaps.
    const int bank = bankNumber % SoundboardState::numBanks;
    const int base = bank * SoundboardState::padsPerBank;
    const auto bankName = bankTree[kBankName].toString();

    bool cancelled = false;
    juce::StringArray names;
    for (const auto& child : bankTree)
    {
        // A bank holds eight pads; further elements would write over the first ones.
        if (child.getType() != kPadType || names.size() >= SoundboardState::padsPerBank)
            continue;
        const int index = base + names.size();
        const int mode = int(child[kPadPlayStyle]);
        const auto colour = juce::uint32(child[kPadColour].toString().getHexValue32());
        const bool looped = bool(child[kPadLooped]);
        const auto key = child[kPadCrc].toString();

        // The sound is sent before the pad's attributes. A failed send still lets the pad take its
        // attributes; only a cancel stops the bank, and then the cancelled pad itself gets neither
        // attributes nor name.
        if (key.isNotEmpty())
        {
            const auto file = ShowFile::soundFileFor(key, map, folder);
            if (file.existsAsFile())
            {
                const auto sent = commands().sendSoundFiles({ file.getFullPathName() }, index, SoundboardState::padsPerBank);
                if (sent.cancelled)
                {
                    report.incompleteBanks.insert(bank);
                    cancelled = true;
                    break;
                }
                // A sound is added to the cache only when its transfer had no failures.
                if (sent.failures.empty())
                    addSoundToCache(key, file);
                else
                    report.incompleteBanks.insert(bank);
                report.failures.insert(report.failures.end(), sent.failures.begin(), sent.failures.end());
            }
            else
            {
                // The pad still gets everything else the show holds for it.
                report.padsWithoutSound.add(ShowFile::describePad(index, child[kPadName].toString()));
            }
        }

        names.add(child[kPadName].toString());
        h.setPadPlayMode(index, mode, false);
        h.setPadColour(index, colour, false);
        h.setPadLooped(index, looped);
    }

    // Names are set after all sounds. An empty name leaves the pad's current name alone.
    for (int k = 0; k < names.size(); ++k)
        if (names[k].isNotEmpty())
            h.setPadName(base + k, names[k]);
    h.setBankName(bank, bankName);
    return ! cancelled;
}

// Incomplete banks {0, 2} appear as "1" and "3". Each transfer failure is then added on its own
// line with its reason.
juce::String describeIncompleteLoad(const LoadReport& report)
{
    juce::StringArray banks;
    for (int bank : report.incompleteBanks)
        banks.add(juce::String(bank + 1));
    auto text = fillIn(TRANS("The show was only partly loaded. Incomplete banks: {banks}"),
                       { { "banks", joinList(banks) } });
    for (const auto& f : report.failures)
        text << "\n" << nameWithReason(f.fileName, TRANS(f.reason));
    return text;
}
} // namespace

// Applies a single bank on its own. Failures are shown at once, missing pads go to the caller when
// a list is given, and the incomplete-bank record is dropped.
bool applyBankTree(const juce::ValueTree& bankTree, int bankNumber, const juce::ValueTree& map, const juce::File& folder,
                   juce::StringArray* padsWithoutSound)
{
    LoadReport report;
    const bool applied = applyBank(bankTree, bankNumber, map, folder, report);
    if (! report.failures.empty())
        commands().getBehaviour().showMessage(SoundboardCommands::describeFailures(report.failures, false));
    if (padsWithoutSound != nullptr)
        padsWithoutSound->addArray(report.padsWithoutSound);
    return applied;
}

//==============================================================================
namespace ShowFile
{
// The hub's full re-read, so the model is the console's before a show is built or replaced.
void queueFullRead()
{
    // The reads are only queued here; callers wait on the hub's jobs before they use the model.
    auto& h = hub();
    h.readBankIndicator();
    h.readSoundboard();
    h.readFreeMemory(false);
    h.readBankIndicator();
    h.notifyAll();
}

bool isSafeEntryPath(const juce::String& path)
{
    // Sub-folders are fine, as long as every step down is a plain name: no
    // "..", no root, no drive, no empty step. A trailing "/" marks a folder entry.
    // Broken UTF-8 is refused before the path is walked: JUCE steps past the
    // end of a name that stops inside a character.
    const char* raw = path.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString(raw, int(std::strlen(raw))))
        return false;
    // For example, "a/b.wav" has two steps, while "a//b" and "a//" both contain an empty step and
    // are refused. "dir/" is judged as "dir". `kMaxEntryDepth` caps the number of steps.
    const auto steps = path.endsWithChar('/') ? path.dropLastCharacters(1) : path;
    if (steps.isEmpty() || path.length() > kMaxEntryPathChars)
        return false;
    int depth = 0;
    for (int start = 0; start <= steps.length(); ++depth)
    {
        const int slash = steps.indexOfChar(start, '/');
        const int end = slash < 0 ? steps.length() : slash;
        if (depth >= kMaxEntryDepth || ! isPlainEntryName(steps.substring(start, end)))
            return false;
        start = end + 1;
    }
    return true;
}

juce::String describePad(int index, const juce::String& name)
{
    // Both numbers are shown from 1: the bank is `index / padsPerBank` and the pad is the
    // remainder. A named pad gets its name attached.
    const auto where = fillIn(TRANS(kPadInBank), { { "bank", juce::String(index / SoundboardState::padsPerBank + 1) },
                                                   { "pad", juce::String(index % SoundboardState::padsPerBank + 1) } });
    return name.isEmpty() ? where : nameWithReason(where, name);
}

juce::File soundFileFor(const juce::String& key, const juce::ValueTree& map, const juce::File& folder)
{
    // Returns an empty `File` when the key is invalid, the map or entry is missing, the path is
    // unsafe or names a folder, the path resolves outside the folder, or no file is there.
    if (! SoundCache::isValidKey(key) || ! map.isValid())
        return {};
    const auto entry = map.getChildWithName(key);
    const auto path = entry[kFilePath].toString();
    if (! entry.isValid() || ! isSafeEntryPath(path) || path.endsWithChar('/'))
        return {};
    const auto file = folder.getChildFile(path);
    return file.isAChildOf(folder) && file.existsAsFile() ? file : juce::File();
}

bool isPlainEntryName(const juce::String& name)
{
    // A zip's names are raw bytes. JUCE keeps broken UTF-8 as it came and then
    // steps past the end of it when the text is walked, so such a name is
    // refused before anything else looks at it.
    const char* raw = name.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString(raw, int(std::strlen(raw))))
        return false;
    // Besides ".", "..", empty names and names over 255 characters, any separator, drive colon,
    // absolute path or control character makes a name unplain.
    if (name.isEmpty() || name == "." || name == ".." || name.length() > 255)
        return false;
    if (name.containsAnyOf("/\\:") || juce::File::isAbsolutePath(name))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

juce::String extractCheckedShow(const juce::File& archive, const juce::File& folder, juce::ValueTree& tree)
{
    // Cleared first, so every refusal leaves the caller with an invalid tree.
    tree = {};
    juce::ZipFile zip(archive);
    const int count = zip.getNumEntries();
    if (count == 0)
        return kNotAShow;
    if (count > kMaxEntries)
        return kShowTooLarge;

    // The whole directory is judged before a byte is written.
    juce::StringArray names;
    juce::int64 total = 0;
    // First pass, which writes nothing. It refuses symbolic links, unsafe or duplicate names, and
    // negative or oversized entries. The contents and settings entries have their own caps, and
    // the running total may never pass `kMaxArchiveBytes`.
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry(i);
        if (entry == nullptr || entry->isSymbolicLink || ! isSafeEntryPath(entry->filename)
            || names.contains(entry->filename))
            return kUnsafeShow;
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > kMaxArchiveBytes)
            return kShowTooLarge;
        if ((entry->filename == kContentsEntry && entry->uncompressedSize > kMaxTreeBytes)
            || (entry->filename == kSettingsEntry && entry->uncompressedSize > kMaxSettingsEntryBytes))
            return kShowTooLarge;
        total += entry->uncompressedSize;
        if (total > kMaxArchiveBytes)
            return kShowTooLarge;
        names.add(entry->filename);
    }
    if (! names.contains(kContentsEntry))
        return kNotAShow;

    // Empties the folder but leaves the folder itself, which the caller deletes.
    auto refuse = [&folder](const juce::String& why) {
        for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
            f.deleteRecursively();
        return why;
    };

    for (int i = 0; i < count; ++i)
    {
        const auto& name = zip.getEntry(i)->filename;
        const auto target = folder.getChildFile(name);
        if (! target.isAChildOf(folder))
            return refuse(kUnsafeShow);
        // Folders come into being with the files inside them.
        if (name.endsWithChar('/'))
            continue;
        // Parent folders are created for each file, since a folder entry may come after its files
        // or be absent.
        if (! target.getParentDirectory().createDirectory().wasOk() || ! extractEntry(zip, i, target))
            return refuse(kNotAShow);
    }

    tree = loadTreeFromXmlFile(folder.getChildFile(kContentsEntry));
    // The tree is only checked once its files exist, because sizes are measured from the extracted
    // sounds.
    const auto problem = checkTree(tree, folder, names);
    if (problem.isNotEmpty())
    {
        tree = {};
        return refuse(problem);
    }
    return {};
}

Outcome save(const juce::File& target)
{
    auto& h = hub();
    auto settings = Settings::getInstance();
    // The folder is remembered even when the save then fails.
    settings->setLastSavePosition(target.getParentDirectory());

    const auto folder = makeWorkingFolder();
    if (folder == juce::File())
        return Outcome::failed;

    // The settings transfer is queued first and waited for. A missing settings file marks the show
    // incomplete before any sound is gathered.
    h.saveDeviceSettings(folder.getChildFile(kSettingsEntry));
    h.waitForPendingJobs();
    // A show without the console's settings or one of its sounds would pass
    // for a whole one: such a save writes nothing (an older show stays).
    bool complete = folder.getChildFile(kSettingsEntry).existsAsFile();

    juce::ValueTree root(kShowType);
    juce::ValueTree map(kMapType);
    root.appendChild(map, nullptr);

    for (int bank = 0; bank < SoundboardState::numBanks && complete; ++bank)
    {
        const auto bankTree = buildBankTree(bank);
        root.appendChild(bankTree, nullptr);
        for (int p = 0; p < SoundboardState::padsPerBank; ++p)
        {
            const int index = bank * SoundboardState::padsPerBank + p;
            const auto pad = h.soundboard.getPad(index);
            const auto key = pad.soundKey;
            // A sound without a usable key cannot be named in the map: it is left out.
            if (pad.jingleSize <= 0 || ! SoundCache::isValidKey(key))
                continue;
            // One file per key: a pad sharing a sound already in the show adds nothing.
            if (map.getChildWithName(key).isValid())
                continue;

            juce::File recorded;
            const auto cachedPath = findCachedSound(key);
            const auto cached = cachedPath.isNotEmpty() ? juce::File(cachedPath) : juce::File();
            if (cached.existsAsFile())
            {
                // A cached sound is copied under its own file name, numbered if that name is
                // taken.
                recorded = nonexistentSibling(folder.getChildFile(cached.getFileName()));
                if (! cached.copyFileTo(recorded))
                {
                    complete = false;
                    break;
                }
            }
            else
            {
                SoundCache::getSoundsFolder().createDirectory();
                recorded = nonexistentSibling(folder.getChildFile(soundFileNameFor(pad.name)));
                recorded.create();
                // A failed download is treated as a cancel: the folder is removed and the model's
                // current bank is left alone.
                if (! commands().downloadPadSound(index, recorded))
                {
                    folder.deleteRecursively();
                    return Outcome::cancelled;
                }
                // An empty or missing download makes the whole save fail rather than produce a
                // show without that sound.
                if (! recorded.existsAsFile() || recorded.getSize() == 0)
                {
                    complete = false;
                    break;
                }
                addSoundToCache(key, recorded);
            }

            if (recorded.existsAsFile() && ! map.getChildWithName(key).isValid())
            {
                juce::ValueTree entry { juce::Identifier(key) };
                entry.setProperty(kFilePath, recorded.getFileName(), nullptr);
                map.appendChild(entry, nullptr);
            }
        }
    }

    if (! complete)
    {
        folder.deleteRecursively();
        h.soundboard.setCurrentBank(0);
        return Outcome::failed;
    }

    saveTreeToXmlFile(folder.getChildFile(kContentsEntry), root);

    juce::ZipFile::Builder builder;
    // Every file under the folder goes in under its relative path, including the contents tree
    // written just above.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
        builder.addFile(file, kCompressionLevel, file.getRelativePathFrom(folder));

    // A failed write never costs the user an older show.
    const bool written = FileReplacement::replace(
        target, [&builder](juce::OutputStream& out) { return builder.writeToStream(out, nullptr); }, kArchiveBufferBytes);
    // The current bank is reset to 0 whether the write succeeded or not.
    h.soundboard.setCurrentBank(0);
    folder.deleteRecursively();
    return written ? Outcome::done : Outcome::failed;
}

Outcome load(const juce::File& file)
{
    auto& h = hub();
    const auto folder = makeWorkingFolder();
    if (folder == juce::File())
        return Outcome::failed;

    // A show is checked whole before the console's soundboard is cleared.
    juce::ValueTree tree;
    // Nothing on the console changes unless the archive and its tree pass every check.
    const auto problem = extractCheckedShow(file, folder, tree);
    if (problem.isNotEmpty())
    {
        folder.deleteRecursively();
        commands().getBehaviour().showMessage(problem);
        return Outcome::refused;
    }

    // A clear still waiting would wipe the sounds sent after it.
    if (! h.clearAllBanksAndWait())
    {
        folder.deleteRecursively();
        commands().getBehaviour().showMessage(PodcastComms::kClearsUnfinished);
        h.refreshSoundboard();
        h.waitForPendingJobs();
        h.soundboard.setCurrentBank(0);
        return Outcome::failed;
    }

    const auto settingsFile = folder.getChildFile(kSettingsEntry);
    // Settings are loaded before any bank. The wait keeps the settings transfer ahead of the
    // sounds.
    if (settingsFile.existsAsFile())
        h.loadDeviceSettings(settingsFile);
    h.waitForPendingJobs();

    auto outcome = Outcome::done;
    const auto map = tree.getChildWithName(kMapType);
    LoadReport report;
    int bank = 0;
    // Bank numbers come from the order of bank elements, not from any attribute. Elements after
    // `numBanks` banks are ignored.
    for (const auto& child : tree)
    {
        if (child.getType() != kBankType)
            continue;
        if (bank >= SoundboardState::numBanks)
            break;
        // After a cancel, each remaining bank is only recorded as incomplete.
        if (outcome == Outcome::cancelled)
            report.incompleteBanks.insert(bank); // left cleared
        else if (! applyBank(child, bank, map, folder, report))
            outcome = Outcome::cancelled;
        ++bank;
    }
    if (! report.padsWithoutSound.isEmpty())
        commands().getBehaviour().showMessage(TRANS(kSoundsMissing) + "\n\n" + report.padsWithoutSound.joinIntoString("\n"));

    // Read back what the console holds, so the model shows what was loaded.
    if (! report.incompleteBanks.empty())
    {
        h.refreshSoundboard();
        commands().getBehaviour().showMessage(describeIncompleteLoad(report));
        // An incomplete load that was not cancelled reports `failed`.
        if (outcome == Outcome::done)
            outcome = Outcome::failed;
    }
    h.waitForPendingJobs();
    folder.deleteRecursively();
    h.soundboard.setCurrentBank(0);
    return outcome;
}
} // namespace ShowFile

//==============================================================================
void saveShow()
{
    auto& h = hub();
    // The full read is queued before the dialog. The save waits on the hub's jobs before it builds
    // the tree from the model.
    PollingPause pause;
    ShowFile::queueFullRead();

    const auto proposed = Settings::getInstance()->getLastSavePosition().getChildFile("Untitled.mvxshow");
    const auto target = commands().getBehaviour().chooseFileToSave(proposed, "*.mvxshow");
    if (target != juce::File())
    {
        const auto outcome = ShowFile::save(target);
        // `refused` is never returned by a save, so only `cancelled` and `failed` produce messages
        // here.
        if (outcome == ShowFile::Outcome::cancelled)
            commands().getBehaviour().showMessage(ShowFile::kShowNotSaved);
        else if (outcome != ShowFile::Outcome::done)
            commands().getBehaviour().showMessage(ShowFile::kShowSaveFailed);
    }

    h.waitForPendingJobs();
    releaseFreedMemory();
}

bool chooseAndLoadShow()
{
    // Returns false only when no file was chosen; otherwise it returns `loadShow`'s result.
    const auto files = commands().getBehaviour().chooseFilesToOpen(Settings::getInstance()->getLastLoadPosition(), "*.mvxshow", false);
    if (files.isEmpty())
        return false;
    Settings::getInstance()->setLastLoadPosition(files.getFirst().getParentDirectory());
    return loadShow(files.getFirst());
}

bool loadShow(const juce::File& file)
{
    auto& h = hub();
    {
        PollingPause pause;
        ShowFile::queueFullRead();
        h.waitForPendingJobs();

        ShowFile::load(file);

        h.waitForPendingJobs();
    }
    // A show's sounds and archive passed through memory; none of it is kept.
    releaseFreedMemory();
    return true;
}
