#pragma once

#include <juce_core/juce_core.h>

// What the soundboard page and the pad editor ask of the sound transfers and
// show files: one small seam, so tests can watch the calls and the page does
// not care how the transfers run.
class SoundboardActions
{
public:
    virtual ~SoundboardActions() = default;

    // The audio patterns the pads accept, ";"-separated ("*.wav;*.aiff;...").
    virtual juce::String audioFileWildcard() = 0;
    // Sends the files to the pads from firstPad on, at most up to slotLimit
    // within the bank; the page has paused the polling around it.
    virtual void transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit) = 0;
    virtual void loadShow(const juce::File& file) = 0;
    // The pad editor's load and save buttons: each asks for files itself.
    virtual void loadSoundsIntoPad(int pad) = 0;
    virtual void savePadSoundToComputer(int pad) = 0;

    // The one in use: the application's unless a test has set its own.
    static SoundboardActions& get();
    // nullptr restores the application's.
    static void set(SoundboardActions* replacement);
};
