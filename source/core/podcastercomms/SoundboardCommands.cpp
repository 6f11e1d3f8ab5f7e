#include "podcastercomms/SoundboardCommands.h"

#include "firmware/bellhaven.h"
#include "localisation/Localisation.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/PollingPause.h"
#include "settings/Settings.h"
#include "soundboard/FactorySounds.h"
#include "storage/ExistingFile.h"
#include "storage/FileNames.h"
#include "storage/FileReplacement.h"
#include "utils/SoundTransfer.h"
#include "utils/TarvikAudioFormatManager.h"

namespace
{
constexpr const char* kNotFound = "Not Found";
} // namespace

JUCE_IMPLEMENT_SINGLETON(SoundboardCommands)

SoundboardCommands::SoundboardCommands() : hub(*PodcastComms::getInstance()) {}

SoundboardCommands::~SoundboardCommands()
{
    clearSingletonInstance();
}

void SoundboardCommands::setBehaviour(SoundboardBehaviour* newBehaviour)
{
    behaviour = newBehaviour;
}

SoundboardBehaviour& SoundboardCommands::getBehaviour()
{
    return behaviour != nullptr ? *behaviour : headlessBehaviour;
}

SoundboardCommands::TransferReport SoundboardCommands::sendSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    TransferReport report;
    int pad = SoundboardState::maskPadIndex(firstPad);
    for (const auto& path : paths)
    {
        // An outside path must name an existing file by its full path; anything else only uses up its slot.
        const bool sendable = path != kNotFound && isExistingAbsoluteFile(path);
        if (sendable)
        {
            // Console work queued before this sound (a show's pad writes, the memory
            // read) goes first, so the stream never waits behind it or races it.
            hub.waitForPendingJobs();
            auto* console = hub.getProtocol();
            SoundboardBehaviour::JobOutcome outcome { SoundTransfer::uploadFailed, false };
            if (console != nullptr)
                outcome = getBehaviour().runUpload(*console, hub.soundboard, path, pad);

            // The console already holds the declared length: the rest would play as silence.
            if (outcome.cancelled || outcome.result == SoundTransfer::uploadFailed)
                hub.clearPadSound(pad);
            if (outcome.cancelled)
            {
                report.cancelled = true;
                return report;
            }

            const auto fileName = juce::File(path).getFileName();
            switch (outcome.result)
            {
                case SoundTransfer::uploadDone:
                    hub.notifySoundFileTransferred(juce::File(path), pad);
                    break;
                case SoundTransfer::uploadNoMemory:
                    report.failures.push_back({ fileName, pad, NEEDS_TRANS("Not enough memory to transfer the file") });
                    return report;
                case SoundTransfer::uploadUnreadable:
                    report.failures.push_back({ fileName, pad, NEEDS_TRANS("Corrupt audio file") });
                    break;
                default:
                    report.failures.push_back({ fileName, pad, NEEDS_TRANS("Error transferring audio") });
                    break;
            }
        }

        const int position = pad % SoundboardState::padsPerBank;
        if (position + 1 >= slotLimit || position + 1 >= SoundboardState::padsPerBank)
            break;
        ++pad;
        hub.readFreeMemory(false);
    }
    return report;
}

juce::String SoundboardCommands::describeFailures(const std::vector<TransferFailure>& failures, bool singleFile)
{
    if (failures.empty())
        return {};
    if (singleFile && failures.size() == 1)
        return failures.front().reason;
    auto text = TRANS("These files could not be sent to the console:");
    for (const auto& f : failures)
        text << "\n" << nameWithReason(f.fileName, TRANS(f.reason));
    return text;
}

bool SoundboardCommands::transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto report = sendSoundFiles(paths, firstPad, slotLimit);
    if (! report.failures.empty())
        getBehaviour().showMessage(describeFailures(report.failures, paths.size() == 1));
    return ! report.cancelled;
}

bool SoundboardCommands::downloadPadSound(int pad, const juce::File& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! target.existsAsFile())
        return true;

    // Console work queued before the download goes first: a request sent while
    // the sound streams in would take the stream's blocks as its reply.
    hub.waitForPendingJobs();
    auto* console = hub.getProtocol();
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
            getBehaviour().showMessage(NEEDS_TRANS("Error downloading sound"));
        }
        else if (outcome.result == SoundTransfer::downloadNotNormalised)
        {
            getBehaviour().showMessage(NEEDS_TRANS("The sound was saved as received: its level could not be normalised."));
        }
        return true;
    }

    // The console may still be streaming the sound; tell it to stop.
    if (target.existsAsFile())
        target.deleteFile();
    hub.stopSoundReadout();
    hub.waitForPendingJobs();
    return false;
}

void SoundboardCommands::loadSoundsIntoPad(int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* settings = Settings::getInstance();
    const auto files = getBehaviour().chooseFilesToOpen(settings->getLastLoadPosition(),
                                                        TarvikAudioFormatManager::getInstance()->getWildcardForAllFormats(), true);
    if (files.isEmpty())
        return;

    PollingPause pause;
    hub.waitForPendingJobs();
    settings->setLastLoadPosition(files.getFirst().getParentDirectory());

    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    transferSoundFiles(paths, pad, SoundboardState::padsPerBank);
}

void SoundboardCommands::savePadSoundToComputer(int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    PollingPause pause;
    hub.waitForPendingJobs();

    auto* settings = Settings::getInstance();
    auto name = FileNames::sanitise(hub.soundboard.getPad(pad).name);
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
                getBehaviour().showMessage(NEEDS_TRANS("Error downloading sound"));
        }
    }
}

void SoundboardCommands::restoreFactorySounds()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PollingPause pause;
    if (! hub.clearAllBanksAndWait())
    {
        getBehaviour().showMessage(PodcastComms::kClearsUnfinished);
        hub.soundboard.setCurrentBank(0);
        return;
    }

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
        hub.setPadName(i, factorySounds()[size_t(i)].name);

    temporary.deleteRecursively();
    hub.soundboard.setCurrentBank(0);
}

void SoundboardCommands::clearCurrentBank(int bank)
{
    JUCE_ASSERT_MESSAGE_THREAD
    PollingPause pause;
    hub.clearBank(bank);
}
