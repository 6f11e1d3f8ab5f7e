#include "firmwareupdate/UpdateFirmwareThread.h"

#include "appearance/Palette.h"
#include "devicemanager/DeviceManager.h"

#include <BinaryData.h>

namespace AudioUtils
{
namespace
{
// The two titles and the status line are fixed texts of the console's update, not translated.
const char* const kFirmwareTitle = NEEDS_TRANS("Updating Firmware");
const char* const kFontsTitle = NEEDS_TRANS("Updating Fonts");
const char* const kPleaseWait = NEEDS_TRANS("Please wait ...");
} // namespace

UpdateFirmwareThread::UpdateFirmwareThread() : ThreadWithProgress(TRANS(kFirmwareTitle))
{
    // Escape only works while Cancel shows, so this also takes the key away.
    setCancelButtonVisible(false);
    setIcon(createIcon(Palette::isDarkMode()));
}

UpdateFirmwareThread::~UpdateFirmwareThread() = default;

std::unique_ptr<juce::Drawable> UpdateFirmwareThread::createIcon(bool dark)
{
    auto icon = juce::Drawable::createFromImageData(BinaryData::firmware_icon_svg, BinaryData::firmware_icon_svgSize);
    jassert(icon != nullptr);
    if (icon != nullptr && dark)
        icon->replaceColour(juce::Colours::black, juce::Colours::white);
    return icon;
}

void UpdateFirmwareThread::run()
{
    setShowTimeRemaining(true);
    setStatusMessage({});

    // The device thread belongs to the message thread; start it there and wait until it has.
    auto started = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync([started]
                                    {
                                        DeviceManager::getInstance()->startFirmwareUpdate();
                                        started->signal();
                                    });
    while (! started->wait(kPollMs))
        if (threadShouldExit())
            return;

    Phase phase = Phase::flashing;
    follow(phase);
}

void UpdateFirmwareThread::follow(Phase& phase)
{
    auto* manager = DeviceManager::getInstance();
    auto& progress = manager->updateProgress;
    auto& protocol = *manager->protocol;

    while (! threadShouldExit())
    {
        sleep(kPollMs);
        const int p = progress.load();

        if (phase == Phase::waitingForConsole)
        {
            if (p == 100)
                continue;
            // Progress leaves 100 either for the fonts, with the console back in
            // normal operation, or for a flash tried again in the bootloader.
            if (protocol.inBootloader.load() != 0 && ! protocol.isConnected())
            {
                phase = Phase::flashing;
                setTitle(TRANS(kFirmwareTitle));
                setShowTimeRemaining(true);
            }
            else
            {
                phase = Phase::fonts;
            }
        }

        if (! juce::approximatelyEqual(double(p) / 100.0, getProgress()))
            setProgress(double(p) / 100.0);
        if (p < 100)
            continue;

        if (phase == Phase::fonts)
            return;

        phase = Phase::waitingForConsole;
        setTitle(TRANS(kFontsTitle));
        setStatusMessage(TRANS(kPleaseWait));
        setShowTimeRemaining(false);
        if (! juce::approximatelyEqual(getProgress(), 0.0))
            setProgress(0.0);
    }
}

void UpdateFirmwareThread::threadComplete(bool)
{
    setCancelButtonVisible(true);
}
} // namespace AudioUtils
