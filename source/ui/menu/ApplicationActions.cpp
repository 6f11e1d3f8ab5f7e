/*
 * Routes the application's menu actions to the soundboard commands singleton, to the free
 * functions for shows, settings files, effects presets and the sound cache, and to the window
 * host. get() hands out a caller-set replacement when there is one, otherwise one function-static
 * real instance. Passing null to set() brings the real instance back.
 */
#include "menu/ApplicationActions.h"

#include "dspeditor/EffectsPresetDialogs.h"
#include "files/SettingsFile.h"
#include "files/ShowFile.h"
#include "podcastercomms/SoundboardCommands.h"
#include "shell/WindowHost.h"
#include "utils/SoundCache.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
// The sound transfers and whole-soundboard commands, the show, settings and
// preset files, and the main component's windows.
class RealApplicationActions : public ApplicationActions
{
public:
    juce::String audioFileWildcard() override
    {
        return TarvikAudioFormatManager::getInstance()->getWildcardForAllFormats();
    }

    void transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit) override
    {
        commands().transferSoundFiles(paths, firstPad, slotLimit);
    }

    void loadSoundsIntoPad(int pad) override { commands().loadSoundsIntoPad(pad); }
    void savePadSoundToComputer(int pad) override { commands().savePadSoundToComputer(pad); }
    void saveShow() override { ::saveShow(); }
    void loadShow(const juce::File& file) override { ::loadShow(file); }
    void chooseAndLoadShow() override { ::chooseAndLoadShow(); }
    void saveSettingsFile() override { ::saveSettingsFile(); }
    void loadSettingsFile() override { ::loadSettingsFile(); }
    void saveEffectsPreset() override { ::saveEffectsPreset(); }
    void loadEffectsPreset() override { ::loadEffectsPreset(); }
    void deleteSoundsCache() override { ::deleteSoundsCache(); }
    void restoreFactorySounds() override { commands().restoreFactorySounds(); }
    void clearCurrentBank(int bank) override { commands().clearCurrentBank(bank); }
    void openEffectsEditor(WindowHost& host) override { host.openEffectsEditor(); }

private:
    // Each call fetches the commands singleton again, so the real actions hold no state of their
    // own.
    static SoundboardCommands& commands() { return *SoundboardCommands::getInstance(); }
};

// Not owned here: the caller keeps the replacement alive until set(nullptr).
ApplicationActions* replacementActions = nullptr; // message thread only
} // namespace

ApplicationActions& ApplicationActions::get()
{
    // Built on the first call to get(), even when a replacement is set.
    static RealApplicationActions application;
    return replacementActions != nullptr ? *replacementActions : application;
}

void ApplicationActions::set(ApplicationActions* replacement)
{
    replacementActions = replacement;
}
