#pragma once

#include <juce_core/juce_core.h>

class WindowHost;

// What the pages, the pad editor and the menu ask of the application's longer
// work: sounds to and from the pads, shows, console settings files, effects
// presets, the sound cache, the factory sounds, clearing a bank and the
// effects editor. One seam, so a test can watch every call, and a page or the
// menu does not care how the work runs.
class ApplicationActions
{
public:
    virtual ~ApplicationActions() = default;

    // The audio patterns the pads accept, ";"-separated ("*.wav;*.aiff;...").
    virtual juce::String audioFileWildcard() = 0;
    // Sends the files to the pads from firstPad on, at most up to slotLimit
    // within the bank; the page has paused the polling around it.
    virtual void transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit) = 0;
    // The pad editor's load and save buttons: each asks for files itself.
    virtual void loadSoundsIntoPad(int pad) = 0;
    virtual void savePadSoundToComputer(int pad) = 0;

    virtual void saveShow() = 0;
    virtual void loadShow(const juce::File& file) = 0;
    // Asks for the show file, then loads it.
    virtual void chooseAndLoadShow() = 0;
    virtual void saveSettingsFile() = 0;
    virtual void loadSettingsFile() = 0;
    virtual void saveEffectsPreset() = 0;
    virtual void loadEffectsPreset() = 0;
    virtual void deleteSoundsCache() = 0;
    virtual void restoreFactorySounds() = 0;
    virtual void clearCurrentBank(int bank) = 0;
    // Shows the effects window after edit mode was switched on from the menu.
    virtual void openEffectsEditor(WindowHost& host) = 0;

    // The one in use: the application's unless a test has set its own.
    static ApplicationActions& get();
    // nullptr restores the application's.
    static void set(ApplicationActions* replacement);
};
