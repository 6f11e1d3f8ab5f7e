/*
 * Keeps the application's settings in one XML properties file, created on first use and reached
 * through getUserSettings by every accessor. Folder values fall back to the documents folder when
 * the stored path is unusable, and the pad-mode key is rewritten with a fixed value when the DSP
 * window flag is set and when the singleton is destroyed.
 */
#include "settings/Settings.h"

JUCE_IMPLEMENT_SINGLETON(Settings)

namespace
{
// A fixed value: writePadModes stores it as is and never reads what was there before.
constexpr const char* kPadModesValue = "L,L,L,L,L,L,L,L";
} // namespace

Settings::Settings() = default;

Settings::~Settings()
{
    // Written before the singleton instance is cleared, so the key is in the file after every run.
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
#if JUCE_LINUX || JUCE_BSD
    // The XDG base directory rule, rather than JUCE's ~/Tarvik.
    const juce::String xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // An XDG_CONFIG_HOME that is unset or relative is ignored, so by default the file is
    // ~/.config/Tarvik/MORAVOX.settings.
    const juce::File configHome = juce::File::isAbsolutePath(xdg) ? juce::File(xdg)
                                                                  : juce::File("~/.config");
    return configHome.getChildFile(options.folderName)
        .getChildFile(options.applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

juce::PropertiesFile* Settings::getUserSettings()
{
    const juce::ScopedLock lock(fileLock);
    // The lock makes the first call create the file object only once, even when two threads arrive
    // together.
    if (userSettings == nullptr)
        userSettings = std::make_unique<juce::PropertiesFile>(settingsFileLocation(), storageOptions());
    return userSettings.get();
}

juce::File Settings::getDataFolder()
{
    return getUserSettings()->getFile().getParentDirectory();
}

// Missing keys give these defaults: time sync and tooltips on, small window and 64-bit saving off.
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
    // A stored path counts only if it is absolute and still a directory, so an unset key or a
    // removed or unmounted folder gives the documents folder.
    if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
        return juce::File(path);
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

void Settings::setFolderValue(const juce::String& key, const juce::File& folder)
{
    jassert(folder.isDirectory());
    // In release builds a non-folder is dropped and the previous value stays.
    if (! folder.isDirectory())
        return;
    getUserSettings()->setValue(key, folder.getFullPathName());
    getUserSettings()->saveIfNeeded();
}

juce::File Settings::getLastSavePosition() { return getFolderValue(SettingsKeys::lastSavePosition); }
juce::File Settings::getLastLoadPosition() { return getFolderValue(SettingsKeys::lastLoadPosition); }
void Settings::setLastSavePosition(const juce::File& folder) { setFolderValue(SettingsKeys::lastSavePosition, folder); }
void Settings::setLastLoadPosition(const juce::File& folder) { setFolderValue(SettingsKeys::lastLoadPosition, folder); }

void Settings::setDspWindowOpen(bool open)
{
    getUserSettings()->setValue(SettingsKeys::dspWinOpen, open);
    // Every change of the DSP window flag also rewrites the pad-mode key.
    writePadModes();
}

void Settings::writePadModes()
{
    getUserSettings()->setValue(SettingsKeys::padModes, kPadModesValue);
}
