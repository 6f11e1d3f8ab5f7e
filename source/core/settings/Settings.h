#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "podcasts/ExportOptions.h"
#include "podcasts/ExportSettings.h"
#include "podcasts/RecordingInfo.h"
#include "podcasts/RecordingUserDataStore.h"

#include <vector>

// The application's store of user preferences: one XML properties file,
// written to disk on every change. Any thread may read and write it.
class Settings : public juce::DeletedAtShutdown, public RecordingUserDataStore
{
public:
    Settings();
    ~Settings() override;

    JUCE_DECLARE_SINGLETON(Settings, false)

    // Where the settings file lives: $XDG_CONFIG_HOME (or ~/.config)/Tarvik/MORAVOX.settings.
    static juce::File settingsFileLocation();
    static juce::PropertiesFile::Options storageOptions();

    // The user-level properties file; used directly for keys without an accessor.
    juce::PropertiesFile* getUserSettings();

    // The application's data folder: the folder of the settings file.
    juce::File getDataFolder();

    bool getSyncTime();
    bool getUseTooltips();
    bool getSmallWindowMode();
    void setSmallWindowMode(bool small);
    bool getSave64BitPodcasts();
    juce::String getLightDarkMode();
    void setLightDarkMode(const juce::String& mode);
    juce::String getDisplayLanguage();

    // Stored folders that still exist, otherwise the user's Documents folder, or home when there is none.
    juce::File getLastSavePosition();
    juce::File getLastLoadPosition();
    // Only an existing folder is stored.
    void setLastSavePosition(const juce::File& folder);
    void setLastLoadPosition(const juce::File& folder);

    // Where the recordings' waveform overviews are kept, and how many bytes they may take.
    juce::File getOverviewCacheFolder();
    std::int64_t getOverviewCacheBytes();

    bool getDspWindowOpen();
    void setDspWindowOpen(bool open);
    void writePadModes();

    // The podcast export options, filled from "ExportOptions" at construction;
    // changed in place by the options panel, which then saves them.
    ExportOptions exportOptions;
    void saveExportOptions();
    // What an export runs with: the chosen preset's options and the 64-bit choice, as stored now.
    ExportSettings getExportSettings();
    // The export panel's advanced choice: a multitrack WAV export also writes an editor's project. Off unless chosen.
    bool getWriteEditorSession();
    void setWriteEditorSession(bool write);

    // The recordings' user names and colours under "Podcasts".
    // addNewPodcastData adds records for recordings not seen before and numbers
    // them on from the highest stored "Podcast" number; savePodcastData stores
    // every recording's name and colour; loadPodcastData applies the stored ones.
    // A record under an earlier version's locale key is found and moved to the
    // recording's key. A stored text that cannot be read is never replaced:
    // nothing is saved then, and the log says why. Both return false when
    // nothing was saved for that reason.
    bool addNewPodcastData(std::vector<RecordingInfo>& recordings) override;
    bool savePodcastData(std::vector<RecordingInfo>& recordings);
    void loadPodcastData(std::vector<RecordingInfo>& recordings) override;

    // A record name as JUCE's reader takes it in any process locale: characters
    // other than ASCII letters, digits and "_-:." become "x" + their hex code.
    static juce::String readableRecordName(const juce::String& name);
    // The stored text with every element name made readable (earlier versions'
    // Chinese, Japanese and Korean date keys).
    static juce::String makeRecordNamesReadable(const juce::String& text);

    static const juce::Identifier fileDescId;
    static const juce::Identifier fileDateStampId;
    static const juce::Identifier colourId;
    static const juce::Identifier podcastDataType;

private:
    juce::File getFolderValue(const juce::String& key);
    void setFolderValue(const juce::String& key, const juce::File& folder);
    struct StoredPodcastTree
    {
        juce::ValueTree tree; // invalid when nothing is stored or it cannot be read
        bool unreadable = false;
    };
    StoredPodcastTree readPodcastTree();
    bool storePodcastData(std::vector<RecordingInfo>& recordings, bool adding);

    std::unique_ptr<juce::PropertiesFile> userSettings; // created on first use
    juce::CriticalSection fileLock;                     // guards the creation of userSettings
    bool unreadablePodcastsLogged = false;              // message thread; the log says it once

    JUCE_DECLARE_NON_COPYABLE(Settings)
};

// Key names, exactly as they stand in the file.
namespace SettingsKeys
{
inline constexpr const char* syncTime = "SyncTime";
inline constexpr const char* useTooltips = "Use Tooltips";
inline constexpr const char* smallWindowMode = "Small Window Mode";
inline constexpr const char* save64BitPodcasts = "Save 64bit Podcasts";
inline constexpr const char* lightDarkMode = "Light Dark Mode";
inline constexpr const char* supportDarkMode = "Support Dark Mode";
inline constexpr const char* firstRun = "First Run";
inline constexpr const char* displayLanguage = "DisplayLanguage";
inline constexpr const char* winPos = "WinPos";
inline constexpr const char* dspWinPos = "DSPWinPos";
inline constexpr const char* dspWinOpen = "DSPWinOpen";
inline constexpr const char* lastSavePosition = "LastSavePosition";
inline constexpr const char* lastLoadPosition = "LastLoadPosition";
inline constexpr const char* exportOptions = "ExportOptions";
inline constexpr const char* writeEditorSession = "Write Editor Session";
inline constexpr const char* podcasts = "Podcasts";
inline constexpr const char* padModes = "PAD MODES";
// The firmware release ("major.minor.patch.extra") an update flashed but sent no fonts to.
inline constexpr const char* unfinishedFirmwareUpdate = "Unfinished Firmware Update";
// Megabytes the recordings' waveform overviews may take in the data folder.
inline constexpr const char* overviewCacheMegabytes = "OverviewCacheMB";
} // namespace SettingsKeys

// Values of "Light Dark Mode".
namespace AppearanceModes
{
inline constexpr const char* dark = "DarkMode";
inline constexpr const char* light = "LightMode";
inline constexpr const char* osNative = "OSNativeMode";
} // namespace AppearanceModes
