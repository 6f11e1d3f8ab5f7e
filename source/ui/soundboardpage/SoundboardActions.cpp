/*
 * Supplies the application's SoundboardActions, which forwards each call to the audio format
 * manager, the soundboard command singleton or the global loadShow. set lets a test swap in its
 * own instance.
 */
#include "soundboardpage/SoundboardActions.h"

#include "files/ShowFile.h"
#include "podcastercomms/SoundboardCommands.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
// The hub's transfer jobs and the show files.
class ApplicationSoundboardActions : public SoundboardActions
{
public:
    juce::String audioFileWildcard() override
    {
        return TarvikAudioFormatManager::getInstance()->getWildcardForAllFormats();
    }

    void transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit) override
    {
        SoundboardCommands::getInstance()->transferSoundFiles(paths, firstPad, slotLimit);
    }

    // The leading :: reaches the free function loadShow rather than this member of the same name,
    // which would call itself.
    void loadShow(const juce::File& file) override { ::loadShow(file); }
    void loadSoundsIntoPad(int pad) override { SoundboardCommands::getInstance()->loadSoundsIntoPad(pad); }
    void savePadSoundToComputer(int pad) override { SoundboardCommands::getInstance()->savePadSoundToComputer(pad); }
};

SoundboardActions* replacementActions = nullptr; // message thread only
} // namespace

SoundboardActions& SoundboardActions::get()
{
    static ApplicationSoundboardActions application;
    // A replacement given to set wins while it is non-null. The caller keeps ownership, since
    // nothing here deletes it.
    return replacementActions != nullptr ? *replacementActions : application;
}

void SoundboardActions::set(SoundboardActions* replacement)
{
    replacementActions = replacement;
}
