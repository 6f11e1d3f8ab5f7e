// Moravox with a virtual console on the cable: for trying the application
// without the hardware. The console is installed before anything can look
// for a device. "--virtual DIR" keeps the console's whole state in DIR, the
// same form moravox-console uses, so the two can share one console.

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "application/BellhavenApp.h"
#include "devicemanager/DeviceManager.h"
#include "firmware/HidTransport.h"

#include <cmath>

namespace
{
// A short tone on the first bank's pads, so that sizes, checksums and
// downloads have something to show.
void loadDemoSounds(VirtualConsole& console)
{
    constexpr int kRate = 48000;
    for (int pad = 0; pad < 8; ++pad)
    {
        auto state = console.getPad(pad);
        state.channels = 2;
        state.frames = juce::uint32(kRate / 2 + pad * 4800);
        state.tag = "Demo tone " + juce::String(pad + 1);
        state.samples.resize(size_t(state.frames) * 4);
        const double frequency = 220.0 * std::pow(2.0, pad / 12.0);
        for (juce::uint32 f = 0; f < state.frames; ++f)
        {
            const double fade = 1.0 - double(f) / state.frames;
            const auto v = juce::uint16(juce::int16(12000.0 * fade * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * f / kRate)));
            for (int c = 0; c < 2; ++c)
            {
                state.samples[size_t(f) * 4 + size_t(c) * 2] = juce::uint8(v & 0xFF);
                state.samples[size_t(f) * 4 + size_t(c) * 2 + 1] = juce::uint8(v >> 8);
            }
        }
        console.setPad(pad, state);
    }
}
} // namespace

class DemoApp : public BellhavenApp
{
public:
    void initialise(const juce::String& commandLine) override
    {
        console = std::make_shared<VirtualConsole>();
        stateFolder = stateFolderFrom(commandLine);
        if (stateFolder == juce::File() || ! VirtualConsoleState::load(*console, stateFolder))
            loadDemoSounds(*console);
        console->setAudioPlaying(true);
        console->plugIn(VirtualConsole::Identity::firstProduct);
        HidTransport::setBackend(console);

        BellhavenApp::initialise(commandLine);

        // The main component starts the monitor once it exists; until then the demo does.
        auto* manager = DeviceManager::getInstance();
        if (manager->deviceThread == nullptr)
            manager->startMonitoring();
    }

    void shutdown() override
    {
        BellhavenApp::shutdown();
        if (stateFolder != juce::File())
            VirtualConsoleState::save(*console, stateFolder);
    }

private:
    static juce::File stateFolderFrom(const juce::String& commandLine)
    {
        const auto args = juce::StringArray::fromTokens(commandLine, true);
        const int at = args.indexOf("--virtual");
        if (at < 0 || at + 1 >= args.size())
            return {};
        return juce::File::getCurrentWorkingDirectory().getChildFile(args[at + 1].unquoted());
    }

    std::shared_ptr<VirtualConsole> console;
    juce::File stateFolder;
};

START_JUCE_APPLICATION(DemoApp)
