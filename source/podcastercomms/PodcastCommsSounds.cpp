// The hub's sound transfers and whole-soundboard commands.

#include "podcastercomms/PodcastComms.h"

#include "filesystem/FileReplacement.h"
#include "firmware/bellhaven.h"
#include "settings/Settings.h"
#include "soundboard/FactorySounds.h"
#include "utils/SoundTransfer.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
constexpr const char* kNotFound = "Not Found";
} // namespace

void PodcastComms::setBehaviour(SoundboardBehaviour* newBehaviour)
{
    behaviour = newBehaviour;
}

SoundboardBehaviour& PodcastComms::getBehaviour()
{
    return behaviour != nullptr ? *behaviour : headlessBehaviour;
}

void PodcastComms::setDevicePolling(bool on)
{
    if (auto* owner = mainComponent.load())
        owner->setDevicePolling(on);
}

juce::String PodcastComms::fileNameForPad(const juce::String& padName)
{
    return padName.replaceCharacters("\\/:*?|<>\"", "_________");
}

bool PodcastComms::transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    int pad = SoundboardState::maskPadIndex(firstPad);
    for (const auto& path : paths)
    {
        // An outside path must name an existing file by its full path; anything else only uses up its slot.
        const bool sendable = path != kNotFound && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
        if (sendable)
        {
            // Console work queued before this sound (a show's pad writes, the memory
            // read) goes first, so the stream never waits behind it or races it.
            waitForPendingJobs();
            auto* console = protocol();
            SoundboardBehaviour::JobOutcome outcome { SoundTransfer::uploadFailed, false };
            if (console != nullptr)
                outcome = getBehaviour().runUpload(*console, path, pad);
            if (outcome.cancelled)
                return false;

            switch (outcome.result)
            {
                case SoundTransfer::uploadDone:
                    // Last registered first; a listener may remove itself while being called.
                    for (int i = listeners.size(); --i >= 0;)
                        if (auto* l = listeners[juce::jmin(i, listeners.size() - 1)])
                            l->soundFileTransferred(juce::File(path), pad);
                    break;
                case SoundTransfer::uploadNoMemory:
                    getBehaviour().showMessage("Not enough memory to transfer the file");
                    return true;
                case SoundTransfer::uploadUnreadable:
                    getBehaviour().showMessage("Corrupt audio file");
                    break;
                default:
                    getBehaviour().showMessage("Error transferring audio");
                    break;
            }
        }

        const int position = pad % SoundboardState::padsPerBank;
        if (position + 1 >= slotLimit || position + 1 >= SoundboardState::padsPerBank)
            break;
        ++pad;
        readFreeMemory(false);
    }
    return true;
}

bool PodcastComms::downloadPadSound(int pad, const juce::File& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! target.existsAsFile())
        return true;

    // Console work queued before the download goes first: a request sent while
    // the sound streams in would take the stream's blocks as its reply.
    waitForPendingJobs();
    auto* console = protocol();
    SoundboardBehaviour::JobOutcome outcome;
    if (console != nullptr)
        outcome = getBehaviour().runDownload(*console, SoundboardState::maskPadIndex(pad), target);

    if (! outcome.cancelled)
    {
        if (outcome.result == 0)
        {
            // The empty file the caller made for the sound would pass for one.
            if (target.existsAsFile() && target.getSize() == 0)
                target.deleteFile();
            getBehaviour().showMessage("Error downloading sound");
        }
        return true;
    }

    // The console may still be streaming the sound; tell it to stop.
    if (target.existsAsFile())
        target.deleteFile();
    queueDevice([](ConsoleProtocol& c) { c.endSoundReadout(); });
    waitForPendingJobs();
    return false;
}

void PodcastComms::loadSoundsIntoPad(int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* settings = Settings::getInstance();
    const auto files = getBehaviour().chooseFilesToOpen(settings->getLastLoadPosition(),
                                                        TarvikAudioFormatManager::getInstance()->getWildcardForAllFormats(), true);
    if (files.isEmpty())
        return;

    setDevicePolling(false);
    waitForPendingJobs();
    settings->setLastLoadPosition(files.getFirst().getParentDirectory());

    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    transferSoundFiles(paths, pad, SoundboardState::padsPerBank);

    effectsChanged = 1;
    setDevicePolling(true);
}

void PodcastComms::savePadSoundToComputer(int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setDevicePolling(false);
    waitForPendingJobs();

    auto* settings = Settings::getInstance();
    auto name = fileNameForPad(soundboard.getPad(pad).name);
    if (name.trim().isEmpty())
        name = "Untitled";
    const auto proposed = settings->getLastSavePosition().getChildFile(name + ".wav");
    const auto chosen = getBehaviour().chooseFileToSave(proposed, "*.wav");
    if (chosen != juce::File())
    {
        // The sound arrives beside the chosen file, which an older file of
        // that name keeps being until the whole sound is on disk.
        FileReplacement replacement(chosen);
        if (replacement.isReady())
        {
            settings->setLastSavePosition(chosen.getParentDirectory());
            const auto& received = replacement.getFile();
            const bool completed = downloadPadSound(pad, received);
            if (completed && received.existsAsFile() && received.getSize() > 0 && ! replacement.commit())
                getBehaviour().showMessage("Error downloading sound");
        }
    }

    effectsChanged = 1;
    setDevicePolling(true);
}

void PodcastComms::restoreFactorySounds()
{
    JUCE_ASSERT_MESSAGE_THREAD
    setDevicePolling(false);
    clearAllBanks();
    waitForPendingJobs();

    // A fresh folder of our own: a shared temporary folder may hold links planted under these names.
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getNonexistentChildFile("moravox_factory_sounds", {}, false);
    temporary.createDirectory();
    juce::StringArray paths;
    for (const auto& sound : factorySounds())
    {
        const auto file = temporary.getChildFile(juce::String(sound.stem) + ".mp3");
        // A file that cannot be written leaves its pad empty; the others still go.
        file.replaceWithData(sound.data, size_t(sound.size));
        paths.add(file.getFullPathName());
    }

    transferSoundFiles(paths, 0, SoundboardState::padsPerBank);
    for (int i = 0; i < int(factorySounds().size()); ++i)
        setPadName(i, factorySounds()[size_t(i)].name);

    temporary.deleteRecursively();

    soundboard.setCurrentBank(0);
    requestRefresh(true);
}

void PodcastComms::clearCurrentBank(int bank)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setDevicePolling(false);
    clearBank(bank);
    effectsChanged = 1;
    setDevicePolling(true);
}
