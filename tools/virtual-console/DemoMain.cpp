// Moravox with a virtual console on the cable: for trying the application
// without the hardware. The console is installed before anything can look
// for a device.

#include "VirtualConsole.h"

#include "application/BellhavenApp.h"
#include "firmware/HidTransport.h"

class DemoApp : public BellhavenApp
{
public:
    void initialise(const juce::String& commandLine) override
    {
        console = std::make_shared<VirtualConsole>();
        console->plugIn(VirtualConsole::Identity::firstProduct);
        console->setAudioPlaying(true);
        HidTransport::setBackend(console);
        BellhavenApp::initialise(commandLine);
    }

private:
    std::shared_ptr<VirtualConsole> console;
};

START_JUCE_APPLICATION(DemoApp)
