/*
 * Holds two constant tables for tests that check the translation files. translatedKeys lists the
 * interface texts, exactly as they are passed to the translation call and in the order each
 * translation file lists them. translatedLanguages pairs each language code with the header lines
 * its file must carry. Several keys keep leading or trailing spaces, so any comparison against a
 * file has to match them character for character.
 */
#pragma once

#include <juce_core/juce_core.h>

// The interface texts that have translations, as the code passes them to the
// translation call, in the order every translation file lists them.
namespace InterfaceTexts
{
// Builds a fresh array on each call; the order is part of the contract, so a test can compare a
// file's entries index by index.
inline juce::StringArray translatedKeys()
{
    // Spaces inside the quotes, as in "Version " or " is out of date.", belong to the key;
    // trimming them would make a key miss its entry.
    return {"Finalising Audio", "Version ", "Firmware Version ", "All rights reserved", "File", "About",
            "Open Effects Editor", "Clear Current Bank", "Save Show...", "Load Show...", "Restore Factory Sounds",
            "Update Firmware...", "Save Settings...", "Load Settings...", "Automatically Sync Time To Computer",
            "Delete Sounds Cache", "Save 64bit Podcasts", "Small Window", "Advanced", "Dark Mode", "Light Mode",
            "OS Native Mode", "User Interface", "Restart To Change Language", "Save Effects Preset...",
            "Load Effects Preset...", "Are you sure you want to clear all sounds on the bank?", "OK", "Cancel",
            "Are you sure you want to restore the factory sounds?",
            "Are you sure you want to quit the application? You will need to restart to change the language",
            " Firmware Update", "Sounds", "Podcasts", "Load folder", "Transfer", "Latch", "Pause", "Replay", "Play",
            "!@#*", "Name", "Colour", "Playback Style", "Sound", "Are you sure you want to clear the pad?", "Revert",
            "Set to default", "Effects Edit Mode", "Processing", " MB available of 512 MB",
            "% of available memory free.", "Error deleting podcast - is card write protected?",
            "Are you sure you want to delete ", "Delete", "Podcast Transfer Mode",
            "Are you sure you would like to leave Podcast Transfer Mode?",
            "Are you sure you would like to switch to Podcast Transfer Mode?", "Time remaining : Calculating..",
            "Time remaining : ", "Error transferring audio", "Corrupt audio file",
            "Not enough memory to transfer the file", "Error downloading podcast", "Error downloading sound",
            "Select your platform", "Advanced settings", "File format", "Sample rate", "Bitrate", "OFF",
            "Loudness (LuFs)", "File Type", "Format", "Loudness Preset", "Export Options", "Export",
            "Please select your preferred language.", "Are you sure you want to revert the effect parameters?",
            "Are you sure you want to set the effect parameters to default values?", "Threshold", "Ratio", "Attack",
            "Release", "Gain", "Enable", "Frequency", "Hold", "Range", "Level", "Decay", "Damping", "Room Size",
            "Tune", "Harmonics", "Mix", "Drive", "Hi-pass", "Noise Gate", "De-esser", "Compressor", "Reverb",
            "Master Compressor", "To edit effects enable effects edit mode above or on your Moravox", "Update",
            "Later", "Your firmware version ", " is out of date.", "Would you like to update it now?",
            "Please ensure your ", " is not Recording and do not unplug while the firmware is updating!",
            " is up to date.", "Would you like to update anyway?", "No thanks"};
}

// The eight translated codes with the header lines of their files.
struct TranslatedLanguage
{
    // The code that names the translation file's language.
    const char* code;
    // The first header line expected in that file, compared literally, case included: "Portuguese"
    // is not in capitals like the rest.
    const char* languageLine;
    // The header line with the country codes the file answers to, separated by spaces after
    // "countries: ".
    const char* countriesLine;
};

// Eight entries; being inline, every test file that includes this header shares one array.
inline const TranslatedLanguage translatedLanguages[] = {
    {"zh", "language: CHINESE", "countries: zh chi zho"},   {"fr", "language: FRENCH", "countries: fr fre fra"},
    {"de", "language: GERMAN", "countries: de ger deu"}, {"it", "language: ITALIAN", "countries: it ita"},
    {"jp", "language: JAPANESE", "countries: jp ja jpn"},   {"ko", "language: KOREAN", "countries: ko kor"},
    {"pt", "language: Portuguese", "countries: pt por"}, {"es", "language: SPANISH", "countries: es spa"},
};
} // namespace InterfaceTexts
