/*
 * Turns the hub's asynchronous device settings transfers into blocking calls and wires them to the
 * "Save Settings..." and "Load Settings..." menu actions. Each transfer is queued on the hub, and
 * the caller then pumps the message loop until the completion callback reports or `kWaitMs` runs
 * out. The menu actions pause polling, ask for a file, remember its folder, and only hand a file
 * to the console once its size and header match.
 */
#include "files/SettingsFile.h"

#include "firmware/bellhaven.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/PollingPause.h"
#include "podcastercomms/SoundboardCommands.h"
#include "settings/Settings.h"

#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
PodcastComms& hub() { return *PodcastComms::getInstance(); }

// Runs one settings job on the hub's device queue and waits for its outcome.
template <typename Start>
bool runAndWait(Start&& start)
{
    // -1 means pending, 1 success, 0 failure. The callback holds its own share of the flag, so an
    // outcome that arrives after the deadline still writes to live memory.
    auto outcome = std::make_shared<std::atomic<int>>(-1);
    start([outcome](bool ok) { *outcome = ok ? 1 : 0; });
    // Draining the hub's queue first runs the job. Its callback may still arrive later, through
    // the message loop.
    hub().waitForPendingJobs();
    // The outcome comes back through the message loop.
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(SettingsFile::kWaitMs);
    // Pumps the message loop in 5 ms slices for up to `kWaitMs` (10 s). A job that has not
    // reported by then counts as failed, even if it succeeds afterwards.
    while (outcome->load() < 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return outcome->load() == 1;
}
} // namespace

namespace SettingsFile
{
bool save(const juce::File& file)
{
    return runAndWait([&file](std::function<void(bool)> done) { hub().saveDeviceSettings(file, std::move(done)); });
}

bool isConsoleSettingsFile(const juce::File& file)
{
    // An exact size match is required, and it is checked before the file is opened. A file one
    // byte short or long is refused without being read.
    if (file.getSize() != ConsoleProtocol::kSettingsHeaderBytes + ConsoleProtocol::kSettingsImageBytes)
        return false;
    juce::FileInputStream in(file);
    juce::uint8 header[ConsoleProtocol::kSettingsHeaderBytes] {};
    // A short read or a single differing header byte gives false.
    return in.openedOk() && in.read(header, sizeof(header)) == int(sizeof(header))
           && std::memcmp(header, ConsoleProtocol::settingsFileHeader(), sizeof(header)) == 0;
}

bool load(const juce::File& file)
{
    return runAndWait([&file](std::function<void(bool)> done) { hub().loadDeviceSettings(file, std::move(done)); });
}
} // namespace SettingsFile

void saveSettingsFile()
{
    PollingPause pause;
    auto& behaviour = SoundboardCommands::getInstance()->getBehaviour();
    auto* settings = Settings::getInstance();
    const auto target = behaviour.chooseFileToSave(settings->getLastSavePosition().getChildFile("Untitled.mvxsettings"),
                                                          "*.mvxsettings");
    // An empty `File` means the dialog was cancelled: nothing is saved and the remembered folder
    // stays as it was.
    if (target != juce::File())
    {
        settings->setLastSavePosition(target.getParentDirectory());
        // The result is not checked, so a timeout or failure passes silently.
        SettingsFile::save(target);
    }
}

void loadSettingsFile()
{
    PollingPause pause;
    auto& behaviour = SoundboardCommands::getInstance()->getBehaviour();
    auto* settings = Settings::getInstance();
    const auto files = behaviour.chooseFilesToOpen(settings->getLastLoadPosition(), "*.mvxsettings", false);
    if (! files.isEmpty())
    {
        settings->setLastLoadPosition(files.getFirst().getParentDirectory());
        // Only the first chosen file is used. A file that fails the check never reaches the
        // console and only produces a message.
        if (SettingsFile::isConsoleSettingsFile(files.getFirst()))
            SettingsFile::load(files.getFirst());
        else
            behaviour.showMessage(SettingsFile::kNotASettingsFile);
    }
}
