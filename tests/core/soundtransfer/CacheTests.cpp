// The sound cache: lookups, first file wins, lazy removal, and an index that
// is never trusted beyond the cache's own folder.

#include "storage/XmlTreeFile.h"
#include "settings/Settings.h"
#include "utils/SoundCache.h"

#include "support/SoundboardFixture.h"

#include <gtest/gtest.h>

namespace
{
class SoundCacheTest : public ::testing::Test
{
protected:
    // Removes any cache and index left by an earlier run before each test, so every lookup starts
    // empty.
    void SetUp() override
    {
        deleteSoundsCache();
        SoundCache::getIndexFile().deleteFile();
        folder = TestSupport::makeTempFolder("cache");
    }

    void TearDown() override { deleteSoundsCache(); }

    // Writes a 100-frame mono 48 kHz WAV at a constant level into the test folder. Different
    // levels give files with different content, so copies can be told apart.
    juce::File sound(const juce::String& name, float level = 0.25f)
    {
        return TestSupport::writeWav(folder.getChildFile(name), 48000.0, 1, 100, [level](int, juce::int64) { return level; });
    }

    juce::File folder;
};
} // namespace

// A second add under a key already cached changes nothing, so other.wav is never copied. The
// cached copy keeps its source's file name inside the sounds folder. The index lives under the
// settings data folder.
TEST_F(SoundCacheTest, CachedSoundIsFoundInTheCacheFolderAndTheFirstFileWins)
{
    const auto first = sound("intro.wav", 0.25f);
    addSoundToCache("_4012000096000000", first);
    addSoundToCache("_4012000096000000", sound("other.wav", 0.5f));

    const juce::File cached(findCachedSound("_4012000096000000"));
    EXPECT_EQ(cached, SoundCache::getSoundsFolder().getChildFile("intro.wav"));
    EXPECT_TRUE(cached.hasIdenticalContentTo(first));
    EXPECT_FALSE(SoundCache::getSoundsFolder().getChildFile("other.wav").exists());
    EXPECT_EQ(SoundCache::getIndexFile(), Settings::getInstance()->getDataFolder().getChildFile("MVX").getChildFile("Sounds.mp"));

    // The index is the documented XML form.
    const auto index = loadTreeFromXmlFile(SoundCache::getIndexFile());
    // Each entry is a child of the MVX_Map root, named by its key, with the cached path in
    // MVX_FilePath. The file uses CRLF line endings.
    EXPECT_EQ(index.getType().toString(), "MVX_Map");
    EXPECT_EQ(index.getNumChildren(), 1);
    EXPECT_EQ(index.getChild(0)["MVX_FilePath"].toString(), cached.getFullPathName());
    EXPECT_TRUE(SoundCache::getIndexFile().loadFileAsString().contains("\r\n"));
}

// A lookup checks that the indexed file still exists and reads as audio. If not, the entry is
// dropped from the index and any file still there is deleted.
TEST_F(SoundCacheTest, EntryOfAFileDeletedByHandIsRemoved)
{
    addSoundToCache("_1", sound("gone.wav"));
    ASSERT_TRUE(SoundCache::getSoundsFolder().getChildFile("gone.wav").deleteFile());
    EXPECT_EQ(findCachedSound("_1"), "");
    EXPECT_EQ(loadTreeFromXmlFile(SoundCache::getIndexFile()).getNumChildren(), 0);

    // An unreadable cached file is deleted with its entry.
    addSoundToCache("_2", sound("bad.wav"));
    SoundCache::getSoundsFolder().getChildFile("bad.wav").replaceWithText("no longer audio");
    EXPECT_EQ(findCachedSound("_2"), "");
    EXPECT_FALSE(SoundCache::getSoundsFolder().getChildFile("bad.wav").exists());
}

// Refused: a file that does not read as audio, an empty key, a key with a space and a key with
// angle brackets. The refused b.wav is not copied into the cache.
TEST_F(SoundCacheTest, NothingButReadableAudioUnderAValidKeyIsCached)
{
    const auto text = folder.getChildFile("notes.wav");
    text.replaceWithText("hello");
    addSoundToCache("_3", text);
    addSoundToCache("", sound("a.wav"));
    addSoundToCache("bad key", sound("b.wav"));
    addSoundToCache("<x>", sound("c.wav"));
    EXPECT_EQ(findCachedSound("_3"), "");
    EXPECT_EQ(findCachedSound(""), "");
    EXPECT_EQ(findCachedSound("bad key"), "");
    EXPECT_FALSE(SoundCache::getSoundsFolder().getChildFile("b.wav").exists());
}

TEST_F(SoundCacheTest, HostileIndexNeverReachesOutsideTheCache)
{
    // Files an edited index points at: none of them may be read, copied or deleted.
    const auto outside = sound("precious.wav");
    // This copy sits in the cache folder, one level above the sounds folder, so the ../ paths in
    // the index resolve to a real file.
    const auto sibling = SoundCache::getCacheFolder().getChildFile("precious.wav");
    ASSERT_TRUE(SoundCache::getSoundsFolder().createDirectory());
    ASSERT_TRUE(outside.copyFileTo(sibling));
    const auto link = SoundCache::getSoundsFolder().getChildFile("link.wav");
    // This link's own path is inside the sounds folder, but following it would reach the file
    // outside.
    ASSERT_TRUE(outside.createSymbolicLink(link, true));

    // The paths are an absolute path outside, a ../ path out of the sounds folder, a bare relative
    // path, the link and an empty path, filed under keys _0 to _4 in order.
    const juce::String paths[] = {
        outside.getFullPathName(),
        SoundCache::getSoundsFolder().getFullPathName() + "/../precious.wav",
        "../precious.wav",
        link.getFullPathName(),
        "",
    };
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MVX_Map>";
    for (int i = 0; i < 5; ++i)
        xml << "<_" << i << " MVX_FilePath=\"" << paths[i] << "\"/>";
    xml << "</MVX_Map>";
    SoundCache::getIndexFile().replaceWithText(xml);

    // Every lookup fails, neither target file is touched, and every entry is removed from the
    // index.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(findCachedSound("_" + juce::String(i)), "") << paths[i];
    EXPECT_TRUE(outside.existsAsFile());
    EXPECT_TRUE(sibling.existsAsFile());
    EXPECT_EQ(loadTreeFromXmlFile(SoundCache::getIndexFile()).getNumChildren(), 0);

    deleteSoundsCache();
    EXPECT_TRUE(outside.existsAsFile()) << "deleting the cache never follows a link out of it";
    sibling.deleteFile();
}

// Unparsable text, a wrong root element and an empty file are each treated as an empty index that
// later adds can rewrite. The cache folder is created first so the garbage can be written before
// any add.
TEST_F(SoundCacheTest, CorruptIndexIsRebuiltEmpty)
{
    for (const char* garbage : { "<<<not xml", "<Other><_1 MVX_FilePath=\"x\"/></Other>", "" })
    {
        SoundCache::getCacheFolder().createDirectory();
        SoundCache::getIndexFile().replaceWithText(garbage);
        EXPECT_EQ(findCachedSound("_1"), "");
        addSoundToCache("_5", sound("fresh.wav"));
        EXPECT_NE(findCachedSound("_5"), "") << garbage;
        deleteSoundsCache();
    }
}

// Deleting removes both the index file and the sounds folder, after which a lookup finds nothing.
TEST_F(SoundCacheTest, DeletingTheCacheRemovesIndexAndSounds)
{
    addSoundToCache("_6", sound("s.wav"));
    deleteSoundsCache();
    EXPECT_FALSE(SoundCache::getIndexFile().exists());
    EXPECT_FALSE(SoundCache::getSoundsFolder().exists());
    EXPECT_EQ(findCachedSound("_6"), "");
}

// Both sources are named Intro.wav, so the second cached copy must get a file of its own or the
// first key would name the wrong sound.
TEST_F(SoundCacheTest, TwoKeysNeverShareACachedFile)
{
    // Two shows whose pads both send "Intro.wav", with different sounds.
    const auto low = sound("Intro.wav", 0.25f);
    const auto otherShow = TestSupport::makeTempFolder("cache-other");
    const auto high = TestSupport::writeWav(otherShow.getChildFile("Intro.wav"), 48000.0, 1, 100,
                                            [](int, juce::int64) { return 0.5f; });
    addSoundToCache("_440", low);
    addSoundToCache("_1000", high);

    const juce::File first(findCachedSound("_440")), second(findCachedSound("_1000"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.hasIdenticalContentTo(low)) << "the older key still names its own sound";
    EXPECT_TRUE(second.hasIdenticalContentTo(high));

    // An index written before, whose keys share one file, cannot say whose
    // sound it holds: both entries go and the next save downloads again.
    const auto shared = SoundCache::getSoundsFolder().getChildFile("Shared.wav");
    ASSERT_TRUE(high.copyFileTo(shared));
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MVX_Map>";
    for (const char* key : { "_7", "_8" })
        xml << "<" << key << " MVX_FilePath=\"" << shared.getFullPathName() << "\"/>";
    // _9 points at the file cached for _1000, which no other key here uses. Replacing the index
    // drops _440 and _1000, so _9 is the only entry left.
    xml << "<_9 MVX_FilePath=\"" << second.getFullPathName() << "\"/></MVX_Map>";
    SoundCache::getIndexFile().replaceWithText(xml);

    EXPECT_EQ(findCachedSound("_7"), "");
    EXPECT_EQ(findCachedSound("_8"), "");
    EXPECT_EQ(findCachedSound("_9"), second.getFullPathName()) << "an entry of its own stays";
    const auto index = loadTreeFromXmlFile(SoundCache::getIndexFile());
    EXPECT_EQ(index.getNumChildren(), 1);
}
