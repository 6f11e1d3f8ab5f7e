/*
 * Tests for the settings store. Each test points the settings folder and HOME at fresh temporary
 * folders and deletes the singleton before and after, so every `getInstance` builds a store that
 * reads only that test's files. The tests then check the defaults, how stored values are parsed
 * and written back, that each change lands on disk without an explicit save, and where the folder
 * choices fall back when the stored folder is unusable. Files written by hand use
 * `Settings::storageOptions()`, so they have the same format the store reads.
 */
#include "settings/Settings.h"

#include "support/TestPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Each test gets its own configuration folder and a fresh store.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting the singleton first means the next `getInstance` builds a store after the
        // variables below are set. A store left over from an earlier test would keep reading and
        // writing its old file.
        Settings::deleteInstance();
        configHome = TestSupport::makeTempFolder("settings");
        // This must be set before any store exists, because the store's file and data folder are
        // resolved under this folder (see `settingsFile` and `getDataFolder` in the defaults
        // test).
        TestPlatform::setEnvironmentVariable(TestPlatform::kSettingsHomeVariable, configHome.getFullPathName());
        // A home of its own, with a Documents folder as most desktops make.
        oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
        home = TestSupport::makeTempFolder("home");
        ASSERT_TRUE(home.getChildFile("Documents").createDirectory());
        TestPlatform::setEnvironmentVariable("HOME", home.getFullPathName());
    }

    void TearDown() override
    {
        // Deleting the store here, while the variables still point at the test's folders, keeps
        // any write it makes on shutdown (see the pad modes test) inside the temporary folder.
        Settings::deleteInstance();
        TestPlatform::setEnvironmentVariable("HOME", oldHome);
    }

    // The file lives in a "Tarvik" subfolder of the configuration folder, so a check that this
    // path is unused also shows the store created no file there.
    juce::File settingsFile() const { return configHome.getChildFile("Tarvik/MORAVOX.settings"); }

    // Writes a settings file by hand, as a user or an older version would.
    void writeFile(const juce::StringPairArray& values)
    {
        // The hand-written file is opened with the store's own options, so its format and location
        // match what `Settings` reads.
        juce::PropertiesFile file(settingsFile(), Settings::storageOptions());
        for (const auto& key : values.getAllKeys())
            file.setValue(key, values[key]);
        ASSERT_TRUE(file.saveIfNeeded());
    }

    juce::File configHome;
    juce::File home;
    juce::String oldHome;
};
} // namespace

TEST_F(SettingsTest, DefaultsWithNoFileAndNoFileCreatedByReading)
{
    auto& s = *Settings::getInstance();
    EXPECT_TRUE(s.getSyncTime());
    EXPECT_TRUE(s.getUseTooltips());
    EXPECT_FALSE(s.getSmallWindowMode());
    EXPECT_FALSE(s.getSave64BitPodcasts());
    EXPECT_EQ(s.getLightDarkMode(), "OSNativeMode");
    EXPECT_EQ(s.getDisplayLanguage(), "en");
    EXPECT_TRUE(s.getUserSettings()->getBoolValue(SettingsKeys::firstRun, true));
    EXPECT_EQ(s.getLastSavePosition(), juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    EXPECT_EQ(s.getUserSettings()->getFile(), settingsFile());
    EXPECT_EQ(s.getDataFolder(), configHome.getChildFile("Tarvik"));
    // Reading defaults must not create the file: only a change writes it.
    EXPECT_FALSE(settingsFile().exists());
}

TEST_F(SettingsTest, BooleansReadAsIntegersAndAreWrittenAsDigits)
{
    writeFile({});
    juce::StringPairArray values;
    values.set("SyncTime", "0");
    values.set("Use Tooltips", "");
    values.set("Small Window Mode", "1");
    // A boolean is read as an integer. Any non-zero value such as "2" reads as true, and "0" or an
    // empty value reads as false.
    values.set("Save 64bit Podcasts", "2");
    values.set("First Run", "");
    writeFile(values);

    auto& s = *Settings::getInstance();
    EXPECT_FALSE(s.getSyncTime());
    EXPECT_FALSE(s.getUseTooltips()) << "an empty value reads as false";
    EXPECT_TRUE(s.getSmallWindowMode());
    EXPECT_TRUE(s.getSave64BitPodcasts());
    // The stored empty value wins over the caller's default of true, because the key is present.
    EXPECT_FALSE(s.getUserSettings()->getBoolValue(SettingsKeys::firstRun, true));

    s.setSmallWindowMode(false);
    // Setters store booleans as the digits "0" and "1", not as words.
    EXPECT_EQ(s.getUserSettings()->getValue("Small Window Mode"), "0");
    s.setSmallWindowMode(true);
    EXPECT_EQ(s.getUserSettings()->getValue("Small Window Mode"), "1");
}

TEST_F(SettingsTest, EveryChangeReachesTheDiskAtOnce)
{
    auto& s = *Settings::getInstance();
    s.setLightDarkMode("DarkMode");
    s.setSmallWindowMode(true);

    // A second `PropertiesFile` reads the file fresh from disk. No save was called, so the values
    // it sees show that each setter wrote at once.
    juce::PropertiesFile onDisk(settingsFile(), Settings::storageOptions());
    EXPECT_EQ(onDisk.getValue("Light Dark Mode"), "DarkMode");
    EXPECT_EQ(onDisk.getValue("Small Window Mode"), "1");
    // Parsing the file directly shows it is XML, not only readable through `PropertiesFile`.
    auto xml = juce::parseXML(settingsFile());
    ASSERT_NE(xml, nullptr) << "the file is XML";
}

TEST_F(SettingsTest, FolderKeysFallBackToDocumentsAndRefuseNonFolders)
{
    auto& s = *Settings::getInstance();
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    const auto folder = TestSupport::makeTempFolder("shows");

    s.setLastSavePosition(folder);
    s.setLastLoadPosition(folder);
    EXPECT_EQ(s.getLastSavePosition(), folder);
    EXPECT_EQ(s.getLastLoadPosition(), folder);

    const auto file = folder.getChildFile("show.mvxshow");
    ASSERT_TRUE(file.replaceWithText("x"));
    // A plain file and a path that does not exist are both ignored, so the stored folder below is
    // still the one set earlier.
    s.setLastSavePosition(file); // not a folder: ignored
    s.setLastSavePosition(folder.getChildFile("missing"));
    EXPECT_EQ(s.getLastSavePosition(), folder);

    // A stored folder that has since been deleted yields Documents.
    ASSERT_TRUE(folder.deleteRecursively());
    EXPECT_EQ(s.getLastLoadPosition(), documents);
    EXPECT_EQ(s.getLastSavePosition(), documents);
}

// A home without Documents: the dialogs open at home, never in some system
// folder. Windows takes both folders from the user's profile, not from HOME.
#if ! JUCE_WINDOWS
TEST_F(SettingsTest, FolderKeysFallBackToHomeWithoutDocuments)
{
    auto& s = *Settings::getInstance();
    // At first the save position is the Documents folder made inside the fake HOME. Once that
    // folder is deleted, both getters fall back to HOME itself.
    EXPECT_EQ(s.getLastSavePosition(), home.getChildFile("Documents"));
    ASSERT_TRUE(home.getChildFile("Documents").deleteRecursively());
    EXPECT_EQ(s.getLastSavePosition(), home);
    EXPECT_EQ(s.getLastLoadPosition(), home);
}
#endif

TEST_F(SettingsTest, PadModesWrittenWithTheEffectsWindowFlagAndAtShutdown)
{
    // Opening the effects window stores its flag as "1" and, in the same step, writes the pad
    // modes.
    Settings::getInstance()->setDspWindowOpen(true);
    EXPECT_EQ(Settings::getInstance()->getUserSettings()->getValue("DSPWinOpen"), "1");
    EXPECT_EQ(Settings::getInstance()->getUserSettings()->getValue("PAD MODES"), "L,L,L,L,L,L,L,L");

    // The pad modes are removed in memory only. Deleting the instance then writes them again,
    // which the fresh read from disk below shows.
    Settings::getInstance()->getUserSettings()->removeValue("PAD MODES");
    Settings::deleteInstance();
    juce::PropertiesFile onDisk(settingsFile(), Settings::storageOptions());
    EXPECT_EQ(onDisk.getValue("PAD MODES"), "L,L,L,L,L,L,L,L");
}
