#include "firmwareupdate/UpdateFirmwareThread.h"

#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "common/SystemThreadName.h"
#include "devicemanager/DeviceManager.h"
#include "threadwithprogress/ProgressComponent.h"

#include <BinaryData.h>

#include <mutex>

namespace AudioUtils
{
namespace
{
const char* const kPleaseWait = NEEDS_TRANS("Please wait ..."); // the status line of the font phase

// The handshake between the job and the call that starts the device thread on
// the message thread: whichever comes first decides, so a job that has given
// up never has its update started behind its back.
struct StartRequest
{
    enum class State
    {
        waiting,
        started,
        abandoned
    };
    std::mutex lock;
    State state = State::waiting; // guarded by lock
};
} // namespace

UpdateFirmwareThread::UpdateFirmwareThread(bool fontsOnlyToUse)
    : ThreadWithProgress(TRANS(updatePhaseTitle(fontsOnlyToUse ? UpdatePhase::fonts : UpdatePhase::flashing))),
      fontsOnly(fontsOnlyToUse)
{
    // Escape only works while Cancel shows, so this also takes the key away.
    setCancelButtonVisible(false);
    setIcon(createIcon(Palette::isDarkMode()));
}

UpdateFirmwareThread::~UpdateFirmwareThread()
{
    // The shared panel's next job has its Cancel again. Not before: the
    // panel stays up, modal, for a moment after the update, and must not
    // offer to cancel it then.
    setCancelButtonVisible(true);
}

std::unique_ptr<juce::Drawable> UpdateFirmwareThread::createIcon(bool dark)
{
    auto icon = juce::Drawable::createFromImageData(BinaryData::firmware_icon_svg, BinaryData::firmware_icon_svgSize);
    jassert(icon != nullptr);
    if (icon != nullptr && dark)
        icon->replaceColour(juce::Colours::black, juce::Colours::white);
    return icon;
}

juce::String UpdateFirmwareThread::waitingForFirstBootText()
{
    return TRANS("Waiting for your {product} to start its new firmware. This can take up to a minute.")
        .replace("{product}", AppInfo::name());
}

void UpdateFirmwareThread::run()
{
    showThreadNameToSystem("Firmware Update");
    setShowTimeRemaining(! fontsOnly);
    setStatusMessage(fontsOnly ? TRANS(kPleaseWait) : juce::String());
    if (startDeviceUpdate())
        follow();
}

bool UpdateFirmwareThread::startDeviceUpdate()
{
    // The device thread belongs to the message thread: it is started there, and
    // only while this job runs with its panel up. Update may have been pressed
    // just as the console went, whose report then ends the panel first.
    auto request = std::make_shared<StartRequest>();
    const bool fontsOnlyUpdate = fontsOnly;
    juce::MessageManager::callAsync([request, fontsOnlyUpdate]
                                    {
                                        const std::lock_guard<std::mutex> guard(request->lock);
                                        if (request->state != StartRequest::State::waiting)
                                            return;
                                        auto* panel = ProgressComponent::getSharedInstance();
                                        if (panel == nullptr || ! panel->isCurrentlyModal(false))
                                        {
                                            request->state = StartRequest::State::abandoned;
                                            return;
                                        }
                                        DeviceManager::getInstance()->startFirmwareUpdate(fontsOnlyUpdate);
                                        request->state = StartRequest::State::started;
                                    });
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard(request->lock);
            if (request->state == StartRequest::State::started)
                return true;
            if (request->state == StartRequest::State::abandoned)
                return false;
            if (threadShouldExit())
            {
                request->state = StartRequest::State::abandoned;
                return false;
            }
        }
        wait(kPollMs);
    }
}

void UpdateFirmwareThread::follow()
{
    auto* manager = DeviceManager::getInstance();
    auto shown = fontsOnly ? UpdatePhase::fonts : UpdatePhase::flashing;

    while (! threadShouldExit())
    {
        wait(kPollMs);
        const auto phase = UpdatePhase(manager->updatePhase.load());
        const int p = manager->updateProgress.load();

        if (phase == UpdatePhase::idle)
            continue; // the run is over; the presence report ends the panel
        if (phase != shown)
        {
            shown = phase;
            setTitle(TRANS(updatePhaseTitle(phase)));
            setShowTimeRemaining(phase == UpdatePhase::flashing);
            setStatusMessage(phase == UpdatePhase::startingFirmware ? waitingForFirstBootText()
                             : phase == UpdatePhase::fonts          ? TRANS(kPleaseWait)
                                                                    : juce::String());
            setProgress(0.0);
            if (phase == UpdatePhase::startingFirmware)
                continue; // the progress stays at the flash's 100 until the fonts begin
        }
        if (phase == UpdatePhase::startingFirmware)
            continue;

        if (! juce::approximatelyEqual(double(p) / 100.0, getProgress()))
            setProgress(juce::jmax(0, p) / 100.0);
        if (phase == UpdatePhase::fonts && p >= 100)
            return;
    }
}
} // namespace AudioUtils
