// Moravox with a virtual console on the cable: for trying the application
// without the hardware. The console is installed before anything can look
// for a device. Its whole state, the card with its recordings included, is
// kept in a folder between runs: "--virtual DIR", or the user's data folder
// (see DemoSetup). moravox-console works on the same folder.
//
//   Moravox-demo [--virtual DIR] [--outdated-firmware] [--ui-dump FILE]
//
// --ui-dump keeps FILE current with the windows' components and their screen
// bounds, for the walkthrough that drives the demo with X input events.
//
// SIGTERM, SIGHUP and SIGINT (a script's kill, a closed terminal, a logout,
// Ctrl-C) end the session as they end the application's, so the console's
// state is kept.

#include "DemoSetup.h"
#include "DemoUiDump.h"
#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"
#include "devicemanager/DeviceManager.h"
#include "firmware/HidTransport.h"
#include "podcasts/MountedVolumes.h"

class DemoApp : public BellhavenApp
{
public:
    void initialise(const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens(commandLine, true);
        stateFolder = stateFolderFrom(args);

        console = std::make_shared<VirtualConsole>();
        if (! VirtualConsoleState::load(*console, stateFolder))
            VirtualConsoleState::loadFactory(*console);
        // A console older than the carried image: the update is offered at once.
        if (args.contains("--outdated-firmware"))
            console->setFirmwareRelease(DemoSetup::kOutdatedRelease);
        const auto card = DemoSetup::cardFolder(stateFolder);
        if (! DemoSetup::ensureCard(card))
            juce::Logger::writeToLog("Moravox-demo: could not write the demo card in " + card.getFullPathName());

        // Under the second product id every page, the effects editor and the
        // menu's console entries are available; edit mode is on as if the
        // console's own switch were, so the effects can be tried at once.
        // All eight banks in use, so the Sounds page steps through them.
        console->setBankIndicator(VirtualConsole::kBanks - 1);
        effectsAtStart = DemoSetup::snapshotEffects(*console);
        console->setAudioPlaying(true);
        console->setEffectsEditModeFromPanel(true);
        console->plugIn(VirtualConsole::Identity::secondProduct);
        HidTransport::setBackend(console);

        const int dumpAt = args.indexOf("--ui-dump");
        if (dumpAt >= 0 && dumpAt + 1 < args.size())
            uiDump = std::make_unique<DemoUiDump>(pathArgument(args[dumpAt + 1]));

        BellhavenApp::initialise(commandLine);

        // The card sits in the computer's card reader for the whole session.
        if (auto* window = getMainWindow())
            window->getMainComponent().getRecordingsPage().setVolumeSource(
                std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }));

        // The main component starts the monitor once it exists; until then the demo does.
        auto* manager = DeviceManager::getInstance();
        if (manager->deviceThread == nullptr)
            manager->startMonitoring();
    }

    // A demo with a console folder of its own (--virtual) shares nothing with
    // another running instance, so it may run beside one, as scripted runs do.
    bool moreThanOneInstanceAllowed() override
    {
        return juce::StringArray::fromTokens(getCommandLineParameters(), true).contains("--virtual");
    }

    void shutdown() override
    {
        uiDump.reset();
        BellhavenApp::shutdown();
        if (console == nullptr)
            return;
        if (! VirtualConsoleState::save(*console, stateFolder) || ! DemoSetup::writeSessionReport(*console, effectsAtStart, stateFolder))
            juce::Logger::writeToLog("Moravox-demo: could not save the console in " + stateFolder.getFullPathName());
    }

private:
    static juce::File stateFolderFrom(const juce::StringArray& args)
    {
        const int at = args.indexOf("--virtual");
        if (at < 0 || at + 1 >= args.size())
            return DemoSetup::defaultStateFolder();
        return pathArgument(args[at + 1]);
    }

    static juce::File pathArgument(const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile(text.unquoted());
    }

    std::shared_ptr<VirtualConsole> console;
    juce::File stateFolder;
    std::unique_ptr<DemoUiDump> uiDump;
    DemoSetup::EffectsSnapshot effectsAtStart {};
};

START_JUCE_APPLICATION(DemoApp)
