// moravox-console: the console's soundboard and settings on the command line.
//
//   moravox-console [--virtual DIR] status
//   moravox-console [--virtual DIR] pads [BANK] [--json]
//   moravox-console [--virtual DIR] save-show FILE | load-show FILE
//   moravox-console [--virtual DIR] save-settings FILE | load-settings FILE
//   moravox-console [--virtual DIR] sync-clock
//   moravox-console [--virtual DIR] save-preset FILE | load-preset FILE
//   moravox-console [--virtual DIR] update-firmware
//   moravox-console --help | --version
//
// Exit status: 0 done, 1 refused or failed, 2 bad usage. Messages go to
// stderr, progress to stderr when it is a terminal. With --virtual the
// console is a virtual one whose whole state is loaded from DIR at the start
// and saved back at the end (a fresh console when DIR is empty).

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "devicemanager/DeviceManager.h"
#include "common/AppInfo.h"
#include "common/TerminationSignals.h"
#include "files/EffectsPresetFile.h"
#include "files/SettingsFile.h"
#include "files/ShowFile.h"
#include "firmware/HidTransport.h"
#include "firmware/bellhaven.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/SoundboardCommands.h"
#include "versions/BuildTag.h"
#include "versions/FirmwareVersion.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <utility>

#include <unistd.h>

namespace
{
// SIGINT or SIGTERM cancels a transfer as the application's Cancel does; a
// firmware update is never cut short. The exit status is then the shell's
// 128 + the signal's number.
std::atomic<int> stopSignal { 0 };

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kConnectTimeoutMs = 5000;
// An update whose progress stands still this long has lost its console.
constexpr int kUpdateStallMs = 120000;
// Effects edits leave the hub 25 ms after the last change; this covers the
// timers and the four block writes.
constexpr int kPresetSendMs = 200;

constexpr const char* kUsage =
    "usage: moravox-console [--virtual DIR] COMMAND\n"
    "  status                     identity, firmware, free memory, busy\n"
    "  pads [BANK] [--json]       the soundboard (one bank 0-7, or all)\n"
    "  save-show FILE             the whole soundboard with sounds and settings\n"
    "  load-show FILE\n"
    "  save-settings FILE         the console's settings image\n"
    "  load-settings FILE\n"
    "  sync-clock                 set the console's clock to this computer's\n"
    "  save-preset FILE           the four microphone channels' effects (.mvxFX)\n"
    "  load-preset FILE\n"
    "  update-firmware            install the firmware and fonts this program carries\n";

int usage()
{
    std::cerr << kUsage;
    return kExitUsage;
}

int help()
{
    std::cout << kUsage << "  --help, -h                 this text\n"
                           "  --version                  the program's version and build\n"
                           "\nSee moravox-console(1).\n";
    std::cout.flush();
    return kExitDone;
}

int version()
{
    std::cout << "moravox-console " << AppInfo::version() << " (build " << BuildTag::tag() << ")" << std::endl;
    return kExitDone;
}

int fail(const juce::String& message)
{
    std::cerr << "moravox-console: " << message << std::endl;
    return kExitFailed;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
}

PodcastComms& hub() { return *PodcastComms::getInstance(); }
SoundboardCommands& commands() { return *SoundboardCommands::getInstance(); }

juce::String colourText(juce::uint32 argb) { return "#" + juce::String::toHexString(juce::int64(argb & 0xFFFFFF)).paddedLeft('0', 6); }

int status()
{
    auto& protocol = *DeviceManager::getInstance()->protocol;
    hub().pollStatus(false);
    hub().waitForPendingJobs();
    const auto version = protocol.firmwareVersion.load();
    std::cout << "identity: " << (protocol.isFirstProduct.load() != 0 ? "first product" : "second product") << '\n'
              << "firmware: " << firmwareVersionText(version) << '\n'
              << "free memory: " << hub().freeMemory.load() << '\n'
              << "busy: " << (hub().consoleBusy.load() != 0 ? "yes" : "no") << std::endl;
    return kExitDone;
}

int pads(const juce::StringArray& args)
{
    bool json = false;
    int onlyBank = -1;
    for (const auto& a : args)
    {
        if (a == "--json")
            json = true;
        else if (a.containsOnly("0123456789") && a.isNotEmpty() && a.getIntValue() < SoundboardState::numBanks)
            onlyBank = a.getIntValue();
        else
            return usage();
    }

    auto& model = hub().soundboard;
    juce::Array<juce::var> banks;
    for (int b = 0; b < SoundboardState::numBanks; ++b)
    {
        if (onlyBank >= 0 && b != onlyBank)
            continue;
        juce::Array<juce::var> padList;
        if (! json)
            std::cout << "bank " << b << ": " << model.getBankName(b) << '\n';
        for (int p = 0; p < SoundboardState::padsPerBank; ++p)
        {
            const int index = b * SoundboardState::padsPerBank + p;
            const auto pad = model.getPad(index);
            if (json)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty("index", index);
                o->setProperty("name", pad.name);
                o->setProperty("colour", colourText(pad.colour));
                o->setProperty("playMode", pad.playMode);
                o->setProperty("mode", PlayModes::labelFor(pad.playMode));
                o->setProperty("looped", pad.looped);
                o->setProperty("soundKey", pad.soundKey);
                o->setProperty("soundBytes", pad.jingleSize);
                padList.add(juce::var(o));
            }
            else
            {
                std::cout << "  " << index << '\t' << pad.name.replaceCharacters("\t\r\n", "   ") << '\t' << colourText(pad.colour)
                          << '\t' << PlayModes::labelFor(pad.playMode) << '\t' << (pad.looped ? "looped" : "once") << '\t'
                          << (pad.soundKey.isEmpty() ? juce::String("-") : pad.soundKey) << '\t' << pad.jingleSize << '\n';
            }
        }
        if (json)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty("bank", b);
            o->setProperty("name", model.getBankName(b));
            o->setProperty("pads", padList);
            banks.add(juce::var(o));
        }
    }
    if (json)
        std::cout << juce::JSON::toString(juce::var(banks)) << '\n';
    std::cout.flush();
    return kExitDone;
}

int syncClock()
{
    auto& protocol = *DeviceManager::getInstance()->protocol;
    bool ok = false;
    // Console exchanges never run on the message thread.
    std::thread worker([&] { ok = protocol.writeClock(juce::Time::getCurrentTime()); });
    worker.join();
    return ok ? kExitDone : fail("the console did not take the time");
}

bool onWorker(const std::function<bool()>& work)
{
    // Console exchanges never run on the message thread.
    bool ok = false;
    std::thread worker([&] { ok = work(); });
    worker.join();
    return ok;
}

int savePreset(const juce::File& file)
{
    // Fresh reads of the four channels; a console that does not answer would
    // leave the model's stale values in the file.
    auto& protocol = *DeviceManager::getInstance()->protocol;
    const bool readable = onWorker([&protocol] {
        std::array<juce::uint8, ConsoleProtocol::kEffectsBlockBytes> block {};
        std::array<juce::int16, ConsoleProtocol::kMeterCount> meters {};
        for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
            if (! protocol.readEffectsBlock(channel, block, meters))
                return false;
        return true;
    });
    if (! readable)
        return fail("the console did not answer for its effects");
    return EffectsPresetFile::save(hub(), file) ? kExitDone : fail("cannot write " + file.getFullPathName());
}

int loadPreset(const juce::File& file)
{
    if (! file.existsAsFile())
        return fail("no such file: " + file.getFullPathName());
    // The model first learns what the console holds, so the fields a preset
    // does not carry (the reverb switch) go back as the console had them.
    for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
        hub().readChannelEffects(channel);
    if (! hub().waitForEffectsJobs())
        return fail("the console did not answer for its effects");
    switch (EffectsPresetFile::load(hub(), file))
    {
        case EffectsPresetFile::LoadResult::notRead: return fail("not a readable preset file: " + file.getFullPathName());
        case EffectsPresetFile::LoadResult::otherRoot:
            pumpUntil([] { return false; }, kPresetSendMs);
            return fail("not an effects preset: " + file.getFullPathName());
        case EffectsPresetFile::LoadResult::applied: break;
    }

    // The hub sends each channel from its timers: let them run, then check
    // that the console holds what the preset asked for.
    pumpUntil([] { return false; }, kPresetSendMs);
    hub().waitForEffectsJobs();
    hub().waitForPendingJobs();
    auto& protocol = *DeviceManager::getInstance()->protocol;
    const bool taken = onWorker([&protocol] {
        std::array<juce::uint8, ConsoleProtocol::kEffectsBlockBytes> block {};
        std::array<juce::int16, ConsoleProtocol::kMeterCount> meters {};
        for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
            if (! protocol.readEffectsBlock(channel, block, meters) || block != hub().effects.getChannelEffects(channel))
                return false;
        return true;
    });
    return taken ? kExitDone : fail("the console did not take the preset");
}

// Follows the device thread's update run: the flash, then the fonts.
class UpdateFollower : public DeviceManagerListener
{
public:
    void deviceStatusChanged(juce::String, bool connected) override { lastConnected = connected; }
    bool lastConnected = false;
};

int updateFirmware(bool showProgress)
{
    auto* manager = DeviceManager::getInstance();
    UpdateFollower follower; // the update's end is only told to listeners
    manager->addListener(&follower);
    manager->startFirmwareUpdate();

    // The phase comes from the device thread itself: a flash tried again is
    // still a flash, and the wait for the new firmware is no font upload yet.
    int shown = -2;
    auto shownPhase = UpdatePhase::idle;
    auto lastChange = juce::Time::getMillisecondCounter();
    bool heldNoticeShown = false;
    while (manager->updateFinished.load() == 0)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(15);
        if (stopSignal.load() != 0 && ! std::exchange(heldNoticeShown, true))
            std::cerr << "\nmoravox-console: the update continues; the tool ends when it has finished" << std::endl;
        const auto phase = UpdatePhase(manager->updatePhase.load());
        const int progress = manager->updateProgress.load();
        if (progress == shown && phase == shownPhase)
        {
            if (juce::Time::getMillisecondCounter() - lastChange > juce::uint32(kUpdateStallMs))
                break;
            continue;
        }
        shown = progress;
        shownPhase = phase;
        lastChange = juce::Time::getMillisecondCounter();
        if (! showProgress || phase == UpdatePhase::idle)
            continue;
        if (phase == UpdatePhase::startingFirmware)
            std::cerr << "\r" << updatePhaseTitle(phase) << ": waiting for the console to start its new firmware"
                      << std::flush;
        else if (progress >= 0)
            std::cerr << "\r" << updatePhaseTitle(phase) << " " << progress << "%   " << std::flush;
    }
    // Monitoring starts again at once and writes its own -1, so the last
    // percentage may never be seen here.
    if (showProgress && manager->updateSucceeded.load() != 0)
        std::cerr << "\r" << updatePhaseTitle(UpdatePhase::fonts) << " 100%   ";
    if (showProgress)
        std::cerr << std::endl;

    if (manager->updateFinished.load() == 0)
    {
        manager->removeListener(&follower);
        return fail("the update stopped: the console did not come back");
    }
    // Monitoring again: wait for the console to be reported, under its new version.
    pumpUntil([&manager] { return manager->protocol->isConnected(); }, kConnectTimeoutMs);
    manager->removeListener(&follower);
    if (manager->updateSucceeded.load() == 0)
        return fail("the firmware update failed");

    std::cout << "firmware: " << firmwareVersionText(manager->protocol->firmwareVersion.load()) << std::endl;
    return kExitDone;
}

int runCommand(const juce::String& command, const juce::StringArray& args, bool showProgress)
{
    if (command == "status")
        return args.isEmpty() ? status() : usage();
    if (command == "pads")
        return pads(args);
    if (command == "sync-clock")
        return args.isEmpty() ? syncClock() : usage();
    if (command == "update-firmware")
        return args.isEmpty() ? updateFirmware(showProgress) : usage();
    if (args.size() != 1)
        return usage();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
    if (command == "save-show")
    {
        ShowFile::queueFullRead();
        return ShowFile::save(file) == ShowFile::Outcome::done ? kExitDone : fail("the show was not saved");
    }
    if (command == "load-show")
    {
        if (! file.existsAsFile())
            return fail("no such file: " + file.getFullPathName());
        ShowFile::queueFullRead();
        hub().waitForPendingJobs();
        return ShowFile::load(file) == ShowFile::Outcome::done ? kExitDone : fail("the show was not loaded");
    }
    if (command == "save-preset")
        return savePreset(file);
    if (command == "load-preset")
        return loadPreset(file);
    if (command == "save-settings")
        return SettingsFile::save(file) ? kExitDone : fail("the settings were not saved");
    if (command == "load-settings")
    {
        if (! file.existsAsFile())
            return fail("no such file: " + file.getFullPathName());
        return SettingsFile::load(file) ? kExitDone : fail("the console refused the settings file");
    }
    return usage();
}

bool isKnownCommand(const juce::String& command)
{
    return juce::StringArray { "status",      "pads",        "save-show",   "load-show",      "save-settings",
                               "load-settings", "sync-clock", "save-preset", "load-preset", "update-firmware" }
        .contains(command);
}

void showProgress(double value)
{
    static std::atomic<int> shown { -1 };
    const int percent = juce::jlimit(0, 100, int(value * 100.0));
    if (shown.exchange(percent) != percent)
        std::cerr << "\r" << percent << "% " << std::flush;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.contains("--help") || args.contains("-h"))
        return help();
    if (args.contains("--version"))
        return version();

    juce::File virtualFolder;
    if (args[0] == "--virtual")
    {
        if (args.size() < 2)
            return usage();
        virtualFolder = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
        args.removeRange(0, 2);
    }
    if (args.isEmpty() || ! isKnownCommand(args[0]))
        return usage();
    const auto command = args[0];
    args.remove(0);
    // An option the command does not know would otherwise be taken for a
    // file's name, or ignored.
    for (const auto& word : args)
        if (word.startsWith("-") && word != "-" && ! (command == "pads" && word == "--json"))
        {
            std::cerr << "moravox-console: unknown option " << word << "\n";
            return usage();
        }

    juce::MessageManager::getInstance(); // this thread is the message thread
    TerminationSignals signals([](int number) { stopSignal = number; }, TerminationSignals::Delivery::onWatcherThread);

    std::shared_ptr<VirtualConsole> virtualConsole;
    if (virtualFolder != juce::File())
    {
        if (virtualFolder.existsAsFile() || ! virtualFolder.createDirectory())
            return fail("cannot use the folder " + virtualFolder.getFullPathName());
        virtualConsole = std::make_shared<VirtualConsole>();
        if (! VirtualConsoleState::load(*virtualConsole, virtualFolder))
            VirtualConsoleState::loadFactory(*virtualConsole);
        virtualConsole->plugIn(VirtualConsole::Identity::firstProduct);
        HidTransport::setBackend(virtualConsole);
    }

    HeadlessSoundboardBehaviour behaviour;
    behaviour.messageSink = [](const juce::String& text) { std::cerr << "moravox-console: " << text << std::endl; };
    if (isatty(STDERR_FILENO) != 0)
        behaviour.progressSink = showProgress;
    behaviour.shouldCancel = [] { return stopSignal.load() != 0; };

    int result = kExitFailed;
    {
        auto* manager = DeviceManager::getInstance();
        manager->startMonitoring();
        // A console left in its bootloader by an interrupted update can only be updated.
        const bool updating = command == "update-firmware";
        auto inBootloader = [manager] { return manager->protocol->inBootloader.load() != 0; };
        auto connected = [&] { return hub().isConnected() || (updating && inBootloader()); };
        if (! pumpUntil([&] { return connected() || stopSignal.load() != 0; }, kConnectTimeoutMs) || ! connected())
        {
            result = stopSignal.load() != 0 ? kExitFailed : fail("no console found");
        }
        else if (inBootloader())
        {
            result = runCommand(command, args, behaviour.progressSink != nullptr);
        }
        else
        {
            commands().setBehaviour(&behaviour);
            hub().setConnected(true);
            hub().waitForPendingJobs();
            pumpUntil([] { return false; }, 20);
            result = runCommand(command, args, behaviour.progressSink != nullptr);
            hub().waitForPendingJobs();
            commands().setBehaviour(nullptr);
        }
        if (behaviour.progressSink)
            std::cerr << std::endl;
    }
    // What the signal stopped was cancelled as the application's Cancel does.
    if (const int signalNumber = stopSignal.load(); signalNumber != 0 && result != kExitDone)
    {
        std::cerr << "moravox-console: interrupted" << std::endl;
        result = 128 + signalNumber;
    }

    PodcastComms::deleteInstance();
    DeviceManager::deleteInstance();
    if (virtualConsole != nullptr)
    {
        if (! VirtualConsoleState::save(*virtualConsole, virtualFolder) && result == kExitDone)
            result = fail("cannot save the virtual console's state in " + virtualFolder.getFullPathName());
        HidTransport::setBackend(nullptr);
    }
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
