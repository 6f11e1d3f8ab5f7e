/*
 * Runs one device thread in either of two modes fixed at construction. Monitoring keeps looking
 * for the console in its bootloader or in normal operation and reports each change to the
 * listener. Firmware update resets a running console into its bootloader, flashes it, waits for it
 * to return and uploads fonts. Both loops share the protocol object and the caller's progress
 * atomic, and both end when the thread is told to exit, after which run closes the device.
 */
#include "devicemanager/HidDeviceThread.h"

#include "common/SystemThreadName.h"
#include "diagnostics/DebugPrint.h"
#include "firmware/HidTransport.h"
#include "firmware/bellhaven.h"

HidDeviceThread::HidDeviceThread(HidDeviceThreadListener& listenerToUse, ConsoleProtocol& protocolToUse,
                                 std::atomic<int>& progressToUse, int modeToUse, UpdateLimits limitsToUse,
                                 HidPresenceTiming presenceTimingToUse)
    : juce::Thread("HID Device Thread"), listener(listenerToUse), protocol(protocolToUse), progress(progressToUse),
      mode(modeToUse), limits(limitsToUse), presenceTiming(presenceTimingToUse)
{
    // Only monitoring watches the bus; with no backend or no monitor, changes stays null and
    // waitBeforeNextScan falls back to fixed polling.
    if (mode == monitoring)
        if (auto backend = HidTransport::getBackend())
            changes = backend->createChangeMonitor();
    // Registering as a thread listener is what makes exitSignalSent run when stopThread signals
    // the thread.
    addListener(this);
}

HidDeviceThread::~HidDeviceThread()
{
    // Stopped before the listener is removed, so exitSignalSent still interrupts a blocked
    // waitForChange; stopThread waits up to 500 ms.
    stopThread(500);
    removeListener(this);
}

void HidDeviceThread::exitSignalSent()
{
    if (changes != nullptr)
        changes->interrupt();
}

void HidDeviceThread::run()
{
    showThreadNameToSystem(getThreadName());
    progress = -1;
    if (mode == firmwareUpdate)
        runFirmwareUpdate();
    else
        runMonitoring();

    // Reached after either loop ends, including an abandoned update, so the console is closed
    // whenever the thread leaves.
    protocol.closeDevice();
}

void HidDeviceThread::runMonitoring()
{
    // reported forces the first console probe that runs to be reported even when it finds nothing.
    bool normalPresent = false, bootPresent = false, reported = false;

    while (! threadShouldExit())
    {
        // A console that is present stops bootloader probing, and a bootloader that is present
        // stops console probing, until it goes away.
        if (! normalPresent)
        {
            const bool d = protocol.probeBootloader();
            if (d != bootPresent)
            {
                // A bootloader appearing or leaving clears any pending reset time, which only the
                // update loop sets.
                protocol.resetRequestedAt = 0;
                if (d)
                    protocol.connect(false);
                else
                    protocol.markVersionsUnknown();
                bootPresent = d;
            }
        }

        if (! bootPresent)
        {
            const bool d = protocol.probeConsole();
            if (d != normalPresent || ! reported)
            {
                if (d)
                    protocol.connect(true);
                else
                    protocol.markVersionsUnknown();
                // Called on this thread, not the message thread.
                listener.deviceConnectionChanged(d);
                normalPresent = d;
                reported = true;
            }
        }

        waitBeforeNextScan();
    }
}

void HidDeviceThread::waitBeforeNextScan()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Polls every 100 ms without a monitor and during the settle window after a change; for
    // example, a settleMs of 500 gives about five polls. The int32 cast keeps the comparison right
    // when the counter wraps.
    if (changes == nullptr || juce::int32(settleUntil - now) > 0)
    {
        wait(kPollPeriodMs);
        return;
    }
    // Blocks until the bus changes or safetyScanMs passes; only a reported change opens a settle
    // window.
    if (changes->waitForChange(presenceTiming.safetyScanMs))
        settleUntil = juce::Time::getMillisecondCounter() + juce::uint32(presenceTiming.settleMs);
}

void HidDeviceThread::runFirmwareUpdate()
{
    bool normalPresent = false, flashed = false, succeeded = false;
    int failedFlashes = 0;
    // Refreshed by each sighting of the bootloader or the console; absenceMs without either ends
    // the update as a failure.
    auto lastSeen = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        if (juce::Time::getMillisecondCounter() - lastSeen > juce::uint32(limits.absenceMs))
        {
            debugPrint("Update abandoned - no console");
            break;
        }

        if (protocol.probeBootloader())
        {
            lastSeen = juce::Time::getMillisecondCounter();
            const auto requestedAt = protocol.resetRequestedAt.load();
            // Only after a reset this loop requested: the new bootloader gets 2000 ms of probes
            // every 10 ms, and clearing the time limits this to once per reset.
            if (requestedAt != 0 && juce::Time::getMillisecondCounter() != requestedAt)
            {
                // Give the freshly started bootloader time to settle, still watching it.
                const auto until = juce::Time::getMillisecondCounter() + juce::uint32(kBootloaderSettleMs);
                while (juce::Time::getMillisecondCounter() < until && ! threadShouldExit())
                {
                    protocol.probeBootloader();
                    wait(10);
                }
                protocol.resetRequestedAt = 0;
            }
            if (threadShouldExit())
                break;

            // A failed flash is retried on the next pass; failures are counted for the whole
            // update, and with the default of 3 the third one ends it.
            if (protocol.flashFirmware(progress))
            {
                if (protocol.isOpen())
                {
                    // The flashed bootloader is reset into the console and closed, and clearing
                    // normalPresent makes the console's return count as a change.
                    protocol.ResetConsole(1);
                    protocol.closeDevice();
                }
                flashed = true;
                normalPresent = false;
            }
            else if (++failedFlashes >= limits.flashAttempts)
            {
                // A console that refuses every time would be flashed for ever;
                // it stays in its bootloader, where the next update finds it.
                debugPrint("Update abandoned - flashing failed");
                break;
            }
            lastSeen = juce::Time::getMillisecondCounter();
            wait(kPollPeriodMs);
            continue;
        }

        const bool d = protocol.probeConsole();
        if (d)
            lastSeen = juce::Time::getMillisecondCounter();
        if (d != normalPresent)
        {
            normalPresent = d;
            // The first console seen after a flash ends the loop, with progress restarted at 0;
            // success needs both connect and uploadFonts.
            if (d && flashed)
            {
                progress = 0;
                succeeded = protocol.connect(true) && protocol.uploadFonts(progress);
                break;
            }
            // A console seen before any flash is reset into its bootloader, and the stored time
            // triggers the settle step above.
            if (d)
            {
                protocol.connect(true);
                protocol.resetIntoBootloader();
                protocol.resetRequestedAt = juce::Time::getMillisecondCounter();
                wait(kPollPeriodMs);
                continue;
            }
            protocol.markVersionsUnknown();
        }

        wait(kPollPeriodMs);
    }

    listener.firmwareUpdateFinished(flashed && succeeded);
}
