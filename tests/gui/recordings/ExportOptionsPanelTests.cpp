// The export options panel: presets lock the advanced rows, "Custom" edits
// them, and the choice is kept in the settings file.

#include "RecordingsTestSupport.h"

using namespace RecordingsTest;

namespace
{
// Selects by id and notifies synchronously, so the panel's change handler has run before the next
// expectation is checked.
void choose(juce::ComboBox& combo, int id)
{
    combo.setSelectedId(id, juce::sendNotificationSync);
}

// Platform combo ids are the platform index plus one, because a JUCE combo reserves id 0 for
// "nothing selected".
int idOf(const juce::String& platform)
{
    return Settings::getInstance()->exportOptions.findPlatformIndex(platform) + 1;
}
} // namespace

TEST(ExportOptionsPanel, PresetsLockTheAdvancedRowsAndCustomEditsThem)
{
    useFreshSettings("options-panel");
    NewExportOptionsPanel panel;
    panel.setSize(220, 255);

    // A preset disables all four advanced rows and fills them with the preset's own values.
    choose(panel.platformCombo, idOf("iTunes"));
    EXPECT_FALSE(panel.formatCombo.isEnabled());
    EXPECT_FALSE(panel.sampleRateCombo.isEnabled());
    EXPECT_FALSE(panel.bitrateCombo.isEnabled());
    EXPECT_FALSE(panel.loudnessCombo.isEnabled());
    EXPECT_EQ(panel.formatCombo.getText(), "MP3");
    EXPECT_EQ(panel.sampleRateCombo.getText(), "44100");
    EXPECT_EQ(panel.bitrateCombo.getText(), "256");
    EXPECT_EQ(panel.loudnessCombo.getText(), "-16");

    // Choosing "Custom" enables the advanced rows so their values can be edited.
    choose(panel.platformCombo, idOf("Custom"));
    EXPECT_TRUE(panel.formatCombo.isEnabled());
    EXPECT_TRUE(panel.bitrateCombo.isEnabled());
    // Under Custom, WAV cuts the bitrate row down to a single "N/A" item and fixes the sample rate
    // at 48000. Both of those rows are disabled, while loudness stays editable.
    choose(panel.formatCombo, ExportOptions::formatWav);
    EXPECT_EQ(panel.bitrateCombo.getNumItems(), 1);
    EXPECT_EQ(panel.bitrateCombo.getText(), "N/A");
    EXPECT_EQ(panel.sampleRateCombo.getText(), "48000");
    EXPECT_FALSE(panel.bitrateCombo.isEnabled());
    EXPECT_FALSE(panel.sampleRateCombo.isEnabled());
    EXPECT_TRUE(panel.loudnessCombo.isEnabled());

    // Going back to MP3 brings back four bitrate choices. Their ids are the bitrates themselves,
    // which is why 320 is chosen by id.
    choose(panel.formatCombo, ExportOptions::formatMp3);
    EXPECT_EQ(panel.bitrateCombo.getNumItems(), 4);
    choose(panel.bitrateCombo, 320);
    // The off choice is stored in the custom platform as a loudness value of 1. The format text is
    // built from the format and the bitrate, giving "MP3 320br".
    choose(panel.loudnessCombo, NewExportOptionsPanel::kLoudnessOffId);
    const auto& custom = Settings::getInstance()->exportOptions.findCustomPlatform();
    EXPECT_EQ(custom.mp3Bitrate, 320);
    EXPECT_EQ(custom.loudness, 1) << "OFF";
    EXPECT_EQ(Settings::getInstance()->exportOptions.getFormatText(), "MP3 320br");
}

TEST(ExportOptionsPanel, TheChoiceSurvivesARestart)
{
    useFreshSettings("options-restart");
    // The config folder is captured here and set again below, so the second Settings instance
    // reads the file the first one wrote.
    const auto configHome = juce::String(getenv("XDG_CONFIG_HOME"));
    {
        // The panel lives in its own scope so that it is destroyed before the settings instance is
        // deleted.
        NewExportOptionsPanel panel;
        choose(panel.platformCombo, idOf("Custom"));
        choose(panel.formatCombo, ExportOptions::formatWav);
        choose(panel.loudnessCombo, -20);
    }
    // Dropping the in-memory settings forces the next panel to load everything from the file, the
    // way a restart would.
    Settings::deleteInstance();
    setenv("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);

    NewExportOptionsPanel panel;
    EXPECT_EQ(panel.platformCombo.getText(), "Custom");
    EXPECT_EQ(panel.formatCombo.getText(), "WAV");
    EXPECT_EQ(panel.loudnessCombo.getText(), "-20");
    EXPECT_EQ(Settings::getInstance()->exportOptions.getLoudnessTarget(), -20);
}

TEST(ExportOptionsPanel, AnUnknownStoredPlatformSelectsNothing)
{
    useFreshSettings("options-range");
    // Index 42 is past every platform, so no combo id matches it. The panel selects nothing and
    // keeps the advanced rows locked.
    Settings::getInstance()->exportOptions.currentPlatformIndex = 42;
    NewExportOptionsPanel panel;
    EXPECT_EQ(panel.platformCombo.getSelectedId(), 0);
    EXPECT_FALSE(panel.formatCombo.isEnabled());
}

// The editor's project is off until chosen, offered only for WAV, and kept
// with the other choices; an export then asks the engine for it.
TEST(ExportOptionsPanel, EditorProjectIsOffUntilChosenAndOnlyForWav)
{
    useFreshSettings("options-session");
    const auto configHome = juce::String(getenv("XDG_CONFIG_HOME"));
    {
        NewExportOptionsPanel panel;
        // The editor project starts at "no session", and the stored export settings agree.
        EXPECT_EQ(panel.sessionCombo.getSelectedId(), NewExportOptionsPanel::kNoSessionId);
        EXPECT_FALSE(Settings::getInstance()->getExportSettings().editorSession);
        choose(panel.platformCombo, idOf("iTunes"));
        // An MP3 preset disables the session row. A WAV preset such as Spotify enables it.
        EXPECT_FALSE(panel.sessionCombo.isEnabled()) << "an MP3 export has no WAV tracks to put in a project";
        choose(panel.platformCombo, idOf("Spotify"));
        EXPECT_TRUE(panel.sessionCombo.isEnabled()) << "any WAV export, preset or not";
        // The choice reaches the export settings at once, before any restart.
        choose(panel.sessionCombo, NewExportOptionsPanel::kReaperSessionId);
        EXPECT_TRUE(Settings::getInstance()->getExportSettings().editorSession);
    }
    Settings::deleteInstance();
    setenv("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);

    NewExportOptionsPanel panel;
    EXPECT_EQ(panel.sessionCombo.getSelectedId(), NewExportOptionsPanel::kReaperSessionId);
    EXPECT_TRUE(Settings::getInstance()->getExportSettings().editorSession);
}
