#include "utils/SoundCache.h"

#include "storage/XmlTreeFile.h"
#include "settings/Settings.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
const juce::Identifier kMapType { "MVX_Map" };
const juce::Identifier kFilePath { "MVX_FilePath" };

// The index, or an empty one when there is none or it cannot be trusted.
juce::ValueTree loadIndex()
{
    SoundCache::getCacheFolder().createDirectory();
    auto tree = loadTreeFromXmlFile(SoundCache::getIndexFile());
    if (! tree.isValid() || tree.getType() != kMapType)
        return juce::ValueTree(kMapType);
    return tree;
}

bool namesFile(const juce::ValueTree& entry, const juce::File& file)
{
    const auto path = entry[kFilePath].toString();
    return juce::File::isAbsolutePath(path) && juce::File(path) == file;
}

bool isNamedInIndex(const juce::ValueTree& index, const juce::File& file)
{
    for (const auto& entry : index)
        if (namesFile(entry, file))
            return true;
    return false;
}

// A file no entry names, not even one whose file has vanished: a copy there
// can never be taken for another key's sound.
juce::File unusedFileFor(const juce::ValueTree& index, const juce::File& folder, const juce::String& fileName)
{
    const auto stem = juce::File::createFileWithoutCheckingPath(fileName).getFileNameWithoutExtension();
    const auto extension = juce::File::createFileWithoutCheckingPath(fileName).getFileExtension();
    auto candidate = folder.getChildFile(fileName);
    for (int n = 2; candidate.exists() || isNamedInIndex(index, candidate); ++n)
        candidate = folder.getChildFile(stem + "(" + juce::String(n) + ")" + extension);
    return candidate;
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
    return file.getParentDirectory() == folder && ! file.isSymbolicLink() && ! folder.isSymbolicLink();
}

bool isValidKey(const juce::String& key)
{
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
    const bool pathIsOurs = juce::File::isAbsolutePath(path) && SoundCache::isInsideSoundsFolder(juce::File(path));

    // Entries that share a file cannot all be right, and which one is cannot
    // be told: all of them go, and a miss only means a download.
    int sharing = 0;
    for (const auto& entry : index)
        if (namesFile(entry, juce::File(path)))
            ++sharing;

    if (pathIsOurs && sharing < 2 && TarvikAudioFormatManager::getInstance()->isReadableAudio(juce::File(path)))
        return path;

    // Only a file of the cache's own folder is ever deleted on the index's word.
    if (pathIsOurs)
        juce::File(path).deleteFile();
    for (int i = index.getNumChildren(); --i >= 0;)
        if (index.getChild(i) == child || (sharing > 1 && namesFile(index.getChild(i), juce::File(path))))
            index.removeChild(i, nullptr);
    saveTreeToXmlFile(SoundCache::getIndexFile(), index);
    return {};
}

void addSoundToCache(const juce::String& key, const juce::File& file)
{
    if (! SoundCache::isValidKey(key) || ! TarvikAudioFormatManager::getInstance()->isReadableAudio(file))
        return;

    auto index = loadIndex();
    if (index.getChildWithName(key).isValid())
        return;

    const auto folder = SoundCache::getSoundsFolder();
    if (! folder.createDirectory())
        return;
    const auto copy = unusedFileFor(index, folder, file.getFileName());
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
    if (sounds.isDirectory() && ! sounds.isSymbolicLink())
        sounds.deleteRecursively();
    else if (sounds.isSymbolicLink())
        sounds.deleteFile();
}
