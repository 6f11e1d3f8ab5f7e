/*
 * Keeps user preferences in one JUCE properties file, which getUserSettings creates on first use
 * and every getter and setter goes through. Plain values are read with a default and written under
 * the keys in SettingsKeys. Export options are parsed once at construction and written back by
 * saveExportOptions. Recording names and colours live as one XML tree under a single key:
 * readPodcastTree reloads and parses it, storePodcastData edits it and writes it back, and
 * loadPodcastData copies it onto recordings. Records under an earlier locale-based key are matched
 * on both paths, and storing moves them to the current key.
 */
#include "settings/Settings.h"

#include "platform/PlatformFiles.h"

#include "storage/UntrustedXml.h"

JUCE_IMPLEMENT_SINGLETON(Settings)

namespace
{
// This value is written under "PAD MODES" as it stands, whatever the pads hold. writePadModes,
// setDspWindowOpen and the destructor all store it.
constexpr const char* kPadModesValue = "L,L,L,L,L,L,L,L";
} // namespace

const juce::Identifier Settings::fileDescId { "FileDesc" };
const juce::Identifier Settings::fileDateStampId { "FileDateStamp" };
const juce::Identifier Settings::colourId { "Colour" };
const juce::Identifier Settings::podcastDataType { "MVXData" };

Settings::Settings()
{
    // When the key is missing, the default options' own XML is parsed, so a first run starts from
    // the default options.
    const juce::String defaults = ExportOptions().toXmlString();
    exportOptions.fromXmlString(getUserSettings()->getValue(SettingsKeys::exportOptions, defaults));
}

Settings::~Settings()
{
    // Stores the pad-mode value once more before the singleton goes away; clearSingletonInstance
    // then lets a later getInstance build a new one.
    writePadModes();
    clearSingletonInstance();
}

juce::PropertiesFile::Options Settings::storageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "MORAVOX";
    options.filenameSuffix = ".settings";
    options.folderName = "Tarvik";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0; // every change goes to disk at once
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File Settings::settingsFileLocation()
{
    const auto options = storageOptions();
    return PlatformFiles::userSettingsFolder()
        .getChildFile(options.folderName)
        .getChildFile(options.applicationName + options.filenameSuffix);
}

juce::PropertiesFile* Settings::getUserSettings()
{
    // The lock covers only the creation of the file object, so two threads that arrive first do
    // not both construct it. Later reads and writes of the file are not under this lock.
    const juce::ScopedLock lock(fileLock);
    if (userSettings == nullptr)
        userSettings = std::make_unique<juce::PropertiesFile>(settingsFileLocation(), storageOptions());
    return userSettings.get();
}

juce::File Settings::getDataFolder()
{
    // Follows the file that settingsFileLocation names, so overviews and other data sit beside the
    // settings file.
    return getUserSettings()->getFile().getParentDirectory();
}

juce::File Settings::getOverviewCacheFolder()
{
    return getDataFolder().getChildFile("Overviews");
}

std::int64_t Settings::getOverviewCacheBytes()
{
    constexpr int kDefaultMegabytes = 64;
    // A negative stored value counts as 0. The default of 64 gives 64 × 1024 × 1024 = 67,108,864
    // bytes, and the product is taken in 64 bits.
    const int megabytes = juce::jmax(0, getUserSettings()->getIntValue(SettingsKeys::overviewCacheMegabytes, kDefaultMegabytes));
    return static_cast<std::int64_t>(megabytes) * 1024 * 1024;
}

bool Settings::getSyncTime() { return getUserSettings()->getBoolValue(SettingsKeys::syncTime, true); }
bool Settings::getUseTooltips() { return getUserSettings()->getBoolValue(SettingsKeys::useTooltips, true); }
bool Settings::getSmallWindowMode() { return getUserSettings()->getBoolValue(SettingsKeys::smallWindowMode, false); }
bool Settings::getSave64BitPodcasts() { return getUserSettings()->getBoolValue(SettingsKeys::save64BitPodcasts, false); }

void Settings::setSmallWindowMode(bool small)
{
    getUserSettings()->setValue(SettingsKeys::smallWindowMode, small);
}

juce::String Settings::getLightDarkMode()
{
    return getUserSettings()->getValue(SettingsKeys::lightDarkMode, AppearanceModes::osNative);
}

void Settings::setLightDarkMode(const juce::String& mode)
{
    getUserSettings()->setValue(SettingsKeys::lightDarkMode, mode);
    getUserSettings()->saveIfNeeded();
}

juce::String Settings::getDisplayLanguage()
{
    return getUserSettings()->getValue(SettingsKeys::displayLanguage, "en");
}

juce::File Settings::getFolderValue(const juce::String& key)
{
    const juce::String path = getUserSettings()->getValue(key);
    // A relative path, or a folder deleted since it was stored, falls through to the defaults
    // below.
    if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
        return juce::File(path);
    // Many desktops never make a Documents folder; the home folder always exists.
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void Settings::setFolderValue(const juce::String& key, const juce::File& folder)
{
    // Debug builds stop here on a file or a missing folder; release builds just keep the old
    // value.
    jassert(folder.isDirectory());
    if (! folder.isDirectory())
        return;
    getUserSettings()->setValue(key, folder.getFullPathName());
    getUserSettings()->saveIfNeeded();
}

juce::File Settings::getLastSavePosition() { return getFolderValue(SettingsKeys::lastSavePosition); }
juce::File Settings::getLastLoadPosition() { return getFolderValue(SettingsKeys::lastLoadPosition); }
void Settings::setLastSavePosition(const juce::File& folder) { setFolderValue(SettingsKeys::lastSavePosition, folder); }
void Settings::setLastLoadPosition(const juce::File& folder) { setFolderValue(SettingsKeys::lastLoadPosition, folder); }

bool Settings::getDspWindowOpen()
{
    return getUserSettings()->getBoolValue(SettingsKeys::dspWinOpen, false);
}

void Settings::setDspWindowOpen(bool open)
{
    getUserSettings()->setValue(SettingsKeys::dspWinOpen, open);
    // Opening or closing the DSP window also rewrites the pad-mode value.
    writePadModes();
}

void Settings::writePadModes()
{
    getUserSettings()->setValue(SettingsKeys::padModes, kPadModesValue);
}

void Settings::saveExportOptions()
{
    getUserSettings()->setValue(SettingsKeys::exportOptions, exportOptions.toXmlString());
    getUserSettings()->saveIfNeeded();
}

ExportSettings Settings::getExportSettings()
{
    ExportSettings settings;
    settings.format = exportOptions.getFormat();
    settings.loudnessTarget = exportOptions.getLoudnessTarget();
    // The MP3 pair holds the bitrate first and the sample rate second.
    const auto mp3 = exportOptions.getMp3Settings();
    settings.mp3Bitrate = mp3.first;
    settings.mp3SampleRate = mp3.second;
    // The 64-bit and editor-session choices are read from their own keys at this moment, not from
    // exportOptions.
    settings.save64Bit = getSave64BitPodcasts();
    settings.editorSession = getWriteEditorSession();
    return settings;
}

bool Settings::getWriteEditorSession()
{
    return getUserSettings()->getBoolValue(SettingsKeys::writeEditorSession, false);
}

void Settings::setWriteEditorSession(bool write)
{
    getUserSettings()->setValue(SettingsKeys::writeEditorSession, write);
    getUserSettings()->saveIfNeeded();
}

namespace
{
bool isPlainNameChar(juce::juce_wchar c)
{
    // ASCII letters, digits and these five punctuation marks stay as they are; readableRecordName
    // escapes every other character, including all non-ASCII ones.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}
} // namespace

juce::String Settings::readableRecordName(const juce::String& name)
{
    juce::String readable;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // For example, "a b" becomes "ax20b" and U+00E9 becomes "xe9": each escape is an "x"
        // followed by lowercase hex digits.
        if (isPlainNameChar(c))
            readable += c;
        else
            readable << "x" << juce::String::toHexString(static_cast<int>(c));
    }
    return readable;
}

juce::String Settings::makeRecordNamesReadable(const juce::String& text)
{
    // Earlier versions named records after the locale's date text, which may
    // hold characters no XML name takes, and a reader refuses the whole tree
    // for one of them. Our own writer escapes '<' in values, so every '<'
    // starts a tag.
    juce::String result;
    // Walks the text once and copies every character. Only the name right after '<' or '</' is
    // rewritten, up to whitespace, '/' or '>', so attributes, values and text pass unchanged. For
    // example, <aé c="1"/> becomes <axe9 c="1"/>.
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        result += c;
        if (c != '<')
            continue;
        if (*p == '/')
            result += p.getAndAdvance();
        // Constructs that start with '<?' or '<!' keep their names; the loop copies their
        // characters on the following turns.
        if (*p == '?' || *p == '!')
            continue;
        juce::String name;
        while (! p.isEmpty() && ! juce::CharacterFunctions::isWhitespace(*p) && *p != '/' && *p != '>')
            name += p.getAndAdvance();
        result += readableRecordName(name);
    }
    return result;
}

Settings::StoredPodcastTree Settings::readPodcastTree()
{
    // Another instance may have written the file since it was loaded.
    getUserSettings()->reload();
    StoredPodcastTree stored;
    const auto text = getUserSettings()->getValue(SettingsKeys::podcasts);
    // Blank text means no record at all, which is not the same as an unreadable one: the tree
    // stays invalid and unreadable stays false.
    if (text.trim().isEmpty())
        return stored;
    auto xml = UntrustedXml::parse(text);
    if (xml == nullptr)
        xml = UntrustedXml::parse(makeRecordNamesReadable(text));
    // A root other than the podcast type is treated like a failed parse: the tree stays invalid,
    // so unreadable is set.
    if (xml != nullptr && xml->hasTagName(podcastDataType.toString()))
        stored.tree = juce::ValueTree::fromXml(*xml);
    stored.unreadable = ! stored.tree.isValid();
    return stored;
}

namespace
{
// The record of a recording: under its own key, or under the key an earlier
// version made from the locale's date text, which is then moved to its own.
juce::ValueTree findPodcastRecord(juce::ValueTree& tree, const RecordingInfo& recording)
{
    // Tried first under the current key. The earlier key is then looked up as stored and, failing
    // that, in its readable form, since makeRecordNamesReadable may have renamed it during the
    // parse.
    const juce::Identifier key(recording.getUserDataKey());
    auto child = tree.getChildWithName(key);
    if (child.isValid())
        return child;
    const auto localeKey = recording.getLocaleUserDataKey();
    // There is no earlier key to try when it is "T" or equals the current key, which was already
    // not found.
    if (localeKey == "T" || localeKey == key.toString())
        return {};
    auto old = tree.getChildWithName(juce::Identifier(localeKey));
    if (! old.isValid())
        old = tree.getChildWithName(juce::Identifier(Settings::readableRecordName(localeKey)));
    if (! old.isValid())
        return {};
    // The old record is replaced at the same index by one under the current key with its
    // properties copied, so order is kept and the next write stores the new name.
    juce::ValueTree moved(key);
    moved.copyPropertiesFrom(old, nullptr);
    const int index = tree.indexOf(old);
    tree.removeChild(index, nullptr);
    tree.addChild(moved, index, nullptr);
    return moved;
}
} // namespace

bool Settings::storePodcastData(std::vector<RecordingInfo>& recordings, bool adding)
{
    auto stored = readPodcastTree();
    if (stored.unreadable)
    {
        // Writing a fresh tree would throw away every name and colour kept there.
        if (! unreadablePodcastsLogged)
            juce::Logger::writeToLog("The stored recording names and colours (\"" + juce::String(SettingsKeys::podcasts)
                                     + "\") cannot be read; they are kept as they are and no changes to them are saved");
        // Set after the first failure, so the log line appears once per Settings object.
        unreadablePodcastsLogged = true;
        return false;
    }
    auto tree = stored.tree;
    // Nothing is stored yet, so the code starts an empty tree of the podcast type.
    if (! tree.isValid())
        tree = juce::ValueTree(podcastDataType);

    int highest = 0;
    std::vector<juce::ValueTree> added;
    for (auto& recording : recordings)
    {
        const juce::Identifier key(recording.getUserDataKey());
        auto child = findPodcastRecord(tree, recording);
        if (! child.isValid())
        {
            // A new record starts with the recording's own name and its colour as hex text; in
            // adding mode the numbering below replaces that name.
            child = juce::ValueTree(key);
            child.setProperty(colourId, juce::String::toHexString(static_cast<int>(recording.colour)), nullptr);
            child.setProperty(fileDescId, recording.name, nullptr);
            tree.appendChild(child, nullptr);
            added.push_back(child);
        }
        else if (adding)
        {
            // Only existing records count toward the highest number. A stored "Podcast 7" makes
            // highest 7, and a name starting with "Podcast" that has no trailing number counts as
            // 0.
            const juce::String name = child.getProperty(fileDescId).toString();
            if (name.startsWith("Podcast"))
                highest = juce::jmax(highest, name.getTrailingIntValue());
        }
        else
        {
            // In save mode every existing record takes the recording's current name and colour.
            child.setProperty(colourId, juce::String::toHexString(static_cast<int>(recording.colour)), nullptr);
            child.setProperty(fileDescId, recording.name, nullptr);
        }
    }

    if (adding)
    {
        // New recordings run on from the highest stored number, oldest first.
        int counter = highest + 1;
        // added follows the order of recordings and is walked backwards here. With highest 7 and
        // added [A, B], B becomes "Podcast 8" and A becomes "Podcast 9".
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            it->setProperty(fileDescId, "Podcast " + juce::String(counter++), nullptr);
    }

    const auto text = tree.toXmlString();
    // An empty serialisation is reported as success but leaves the stored value untouched.
    if (text.isEmpty())
        return true;
    getUserSettings()->setValue(SettingsKeys::podcasts, text);
    getUserSettings()->saveIfNeeded();
    return true;
}

bool Settings::addNewPodcastData(std::vector<RecordingInfo>& recordings)
{
    return storePodcastData(recordings, true);
}

bool Settings::savePodcastData(std::vector<RecordingInfo>& recordings)
{
    return storePodcastData(recordings, false);
}

void Settings::loadPodcastData(std::vector<RecordingInfo>& recordings)
{
    const auto tree = readPodcastTree().tree;
    // Each stored record goes to the first recording whose current or earlier key equals its name;
    // the break keeps one record from filling more than one recording.
    for (const auto& child : tree)
    {
        const auto type = child.getType().toString();
        for (auto& recording : recordings)
        {
            const auto localeKey = recording.getLocaleUserDataKey();
            // The earlier key matches either as written or escaped, because a record read through
            // makeRecordNamesReadable carries the escaped name.
            const bool earlierKey = localeKey != "T" && (localeKey == type || readableRecordName(localeKey) == type);
            if (recording.getUserDataKey() != type && ! earlierKey)
                continue;
            recording.name = child.getProperty(fileDescId).toString();
            // storePodcastData writes the colour as hex text, so it is parsed back as hex.
            recording.colour = static_cast<std::uint32_t>(child.getProperty(colourId).toString().getHexValue64());
            break;
        }
    }
}
