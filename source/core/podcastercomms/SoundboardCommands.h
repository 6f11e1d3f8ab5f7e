#pragma once

#include "podcastercomms/SoundboardBehaviour.h"

#include <juce_events/juce_events.h>

#include <vector>

class PodcastComms;

// Sounds between files and pads, and the whole-soundboard commands (factory
// sounds, clearing the current bank). Message thread; each transfer runs as a
// job through the behaviour, and everything else the console does goes
// through the hub's queue and model.
class SoundboardCommands : public juce::DeletedAtShutdown
{
public:
    SoundboardCommands();
    ~SoundboardCommands() override;

    JUCE_DECLARE_SINGLETON(SoundboardCommands, false)

    // false only when the user cancelled a transfer. What failed is told in one
    // message at the end.
    bool transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit);

    struct TransferFailure
    {
        juce::String fileName;
        int pad = 0;
        juce::String reason; // untranslated
    };
    struct TransferReport
    {
        bool cancelled = false;
        std::vector<TransferFailure> failures;
    };
    // The transfers of transferSoundFiles, telling the user nothing. A pad whose
    // sound stopped part way is cleared, so it never plays a cut sound.
    TransferReport sendSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit);
    // One message for what failed: the reason alone for a single file, else
    // each file with its reason (translated).
    static juce::String describeFailures(const std::vector<TransferFailure>& failures, bool singleFile);
    bool downloadPadSound(int pad, const juce::File& target);
    void loadSoundsIntoPad(int pad);
    void savePadSoundToComputer(int pad);
    void restoreFactorySounds();
    void clearCurrentBank(int bank);

    // The front end of the operations above; a headless one until one is set.
    void setBehaviour(SoundboardBehaviour* behaviour);
    SoundboardBehaviour& getBehaviour();

private:
    PodcastComms& hub;
    HeadlessSoundboardBehaviour headlessBehaviour;
    SoundboardBehaviour* behaviour = nullptr; // message thread only

    JUCE_DECLARE_NON_COPYABLE(SoundboardCommands)
};
