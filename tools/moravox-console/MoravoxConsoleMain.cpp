// moravox-console: the console's soundboard and settings on the command line.
//
//   moravox-console [--virtual DIR] status
//   moravox-console [--virtual DIR] pads [BANK] [--json]
//   moravox-console [--virtual DIR] save-show FILE | load-show FILE
//   moravox-console [--virtual DIR] save-settings FILE | load-settings FILE
//   moravox-console [--virtual DIR] sync-clock
//
// Exit status: 0 done, 1 refused or failed, 2 bad usage. Messages go to
// stderr, progress to stderr when it is a terminal. With --virtual the
// console is a virtual one whose whole state is loaded from DIR at the start
// and saved back at the end (a fresh console when DIR is empty).

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "devicemanager/DeviceManager.h"
#include "files/SettingsFile.h"
#include "files/ShowFile.h"
#include "firmware/HidTransport.h"
#include "firmware/bellhaven.h"
#include "podcastercomms/PodcastComms.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <thread>

#include <unistd.h>

namespace
{
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kConnectTimeoutMs = 5000;

int usage()
{
    std::cerr << "usage: moravox-console [--virtual DIR] COMMAND\n"
                 "  status                     identity, firmware, free memory, busy\n"
                 "  pads [BANK] [--json]       the soundboard (one bank 0-7, or all)\n"
                 "  save-show FILE             the whole soundboard with sounds and settings\n"
                 "  load-show FILE\n"
                 "  save-settings FILE         the console's settings image\n"
                 "  load-settings FILE\n"
                 "  sync-clock                 set the console's clock to this computer's\n";
    return kExitUsage;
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

juce::String colourText(juce::uint32 argb) { return "#" + juce::String::toHexString(juce::int64(argb & 0xFFFFFF)).paddedLeft('0', 6); }

int status()
{
    auto& protocol = *DeviceManager::getInstance()->protocol;
    hub().pollStatus(false);
    hub().waitForPendingJobs();
    const auto version = protocol.firmwareVersion.load();
    std::cout << "identity: " << (protocol.isFirstProduct.load() != 0 ? "first product" : "second product") << '\n'
              << "firmware: " << int(version.major) << '.' << int(version.minor) << '.' << int(version.patch) << '\n'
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

int runCommand(const juce::String& command, const juce::StringArray& args)
{
    if (command == "status")
        return args.isEmpty() ? status() : usage();
    if (command == "pads")
        return pads(args);
    if (command == "sync-clock")
        return args.isEmpty() ? syncClock() : usage();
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
    return juce::StringArray { "status", "pads", "save-show", "load-show", "save-settings", "load-settings", "sync-clock" }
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

    juce::MessageManager::getInstance(); // this thread is the message thread

    std::shared_ptr<VirtualConsole> virtualConsole;
    if (virtualFolder != juce::File())
    {
        if (virtualFolder.existsAsFile() || ! virtualFolder.createDirectory())
            return fail("cannot use the folder " + virtualFolder.getFullPathName());
        virtualConsole = std::make_shared<VirtualConsole>();
        VirtualConsoleState::load(*virtualConsole, virtualFolder);
        virtualConsole->plugIn(VirtualConsole::Identity::firstProduct);
        HidTransport::setBackend(virtualConsole);
    }

    HeadlessSoundboardBehaviour behaviour;
    behaviour.messageSink = [](const juce::String& text) { std::cerr << "moravox-console: " << text << std::endl; };
    if (isatty(STDERR_FILENO) != 0)
        behaviour.progressSink = showProgress;

    int result = kExitFailed;
    {
        auto* manager = DeviceManager::getInstance();
        manager->startMonitoring();
        if (! pumpUntil([] { return hub().isConnected(); }, kConnectTimeoutMs))
        {
            result = fail("no console found");
        }
        else
        {
            hub().setBehaviour(&behaviour);
            hub().setConnected(true);
            hub().waitForPendingJobs();
            pumpUntil([] { return false; }, 20);
            result = runCommand(command, args);
            hub().waitForPendingJobs();
            hub().setBehaviour(nullptr);
        }
        if (behaviour.progressSink)
            std::cerr << std::endl;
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
