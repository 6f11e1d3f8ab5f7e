/*
 * Keeps a disk cache of sounds by key: an XML index maps each key to a copy of the file in the
 * sounds folder. Every call reloads the index from disk and saves it after a change, so nothing is
 * held in memory between calls. findCachedSound prunes entries whose file is gone, unreadable or
 * outside the folder; addSoundToCache never replaces an existing key; deleteSoundsCache removes
 * the index and the folder.
 */
#include "utils/SoundCache.h"

#include "files/XmlTreeFile.h"
#include "settings/Settings.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
const juce::Identifier kMapType { "MVX_Map" };
const juce::Identifier kFilePath { "MVX_FilePath" };

// The index, or an empty one when there is none or it cannot be trusted.
juce::ValueTree loadIndex()
{
    // Created first so a later save of the index has a folder to write into.
    SoundCache::getCacheFolder().createDirectory();
    auto tree = loadTreeFromXmlFile(SoundCache::getIndexFile());
    // A missing file or one with another root type is treated as empty, and the next save
    // overwrites it.
    if (! tree.isValid() || tree.getType() != kMapType)
        return juce::ValueTree(kMapType);
    return tree;
}
} // namespace

namespace SoundCache
{
juce::File getCacheFolder()
{
    return Settings::getInstance()->getDataFolder().getChildFile("MVX");
}

juce::File getIndexFile() { return getCacheFolder().getChildFile("Sounds.mp"); }
juce::File getSoundsFolder() { return getCacheFolder().getChildFile("MVXSounds"); }

bool isInsideSoundsFolder(const juce::File& file)
{
    const auto folder = getSoundsFolder();
    // Direct children only: MVXSounds/a.wav passes, MVXSounds/x/a.wav fails, and a symbolic link
    // as file or folder fails too.
    return file.getParentDirectory() == folder && ! file.isSymbolicLink() && ! folder.isSymbolicLink();
}

bool isValidKey(const juce::String& key)
{
    // Keys become XML element names in the index, so a key that is not a valid XML name, such as
    // one starting with a digit, is refused.
    return key.isNotEmpty() && juce::XmlElement::isValidXmlName(key);
}
} // namespace SoundCache

juce::String findCachedSound(const juce::String& key)
{
    if (! SoundCache::isValidKey(key))
        return {};

    auto index = loadIndex();
    auto child = index.getChildWithName(key);
    if (! child.isValid())
        return {};

    const auto path = child[kFilePath].toString();
    // Checked for being absolute before juce::File is built from it.
    const bool pathIsOurs = juce::File::isAbsolutePath(path) && SoundCache::isInsideSoundsFolder(juce::File(path));
    if (pathIsOurs && TarvikAudioFormatManager::getInstance()->isReadableAudio(juce::File(path)))
        return path;

    // Only a file of the cache's own folder is ever deleted on the index's word.
    if (pathIsOurs)
        juce::File(path).deleteFile();
    // The entry goes whether or not a file was deleted, so a stale path is dropped from the index.
    index.removeChild(child, nullptr);
    saveTreeToXmlFile(SoundCache::getIndexFile(), index);
    return {};
}

void addSoundToCache(const juce::String& key, const juce::File& file)
{
    if (! SoundCache::isValidKey(key) || ! TarvikAudioFormatManager::getInstance()->isReadableAudio(file))
        return;

    auto index = loadIndex();
    // A duplicate key keeps the existing entry and copies nothing.
    if (index.getChildWithName(key).isValid())
        return;

    const auto folder = SoundCache::getSoundsFolder();
    if (! folder.createDirectory())
        return;
    // The copy keeps the source's file name inside the sounds folder.
    const auto copy = folder.getChildFile(file.getFileName());
    if (! SoundCache::isInsideSoundsFolder(copy) || ! file.copyFileTo(copy))
        return;

    juce::ValueTree entry { juce::Identifier(key) };
    entry.setProperty(kFilePath, copy.getFullPathName(), nullptr);
    index.appendChild(entry, nullptr);
    saveTreeToXmlFile(SoundCache::getIndexFile(), index);
}

void deleteSoundsCache()
{
    const auto index = SoundCache::getIndexFile();
    if (index.existsAsFile())
        index.deleteFile();
    const auto sounds = SoundCache::getSoundsFolder();
    // A linked folder is removed as a link, not followed, so files it points to stay untouched.
    if (sounds.isDirectory() && ! sounds.isSymbolicLink())
        sounds.deleteRecursively();
    else if (sounds.isSymbolicLink())
        sounds.deleteFile();
}
