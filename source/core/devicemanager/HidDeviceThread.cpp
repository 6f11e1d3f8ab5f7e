/*
 * Runs the device thread in one of two modes fixed at construction: monitoring, which probes for
 * the console and its bootloader and reports every change to the listener, or a firmware update,
 * which resets the console into its bootloader, flashes the image, waits for the new firmware's
 * first boot and then uploads the fonts. Both loops run until the thread is told to exit or, for
 * an update, until it ends, and run closes the device afterwards. The update publishes its phase
 * through the optional shared atomic and its progress through the shared progress atomic.
 * Monitoring may block on a platform change monitor instead of polling, which exitSignalSent
 * interrupts.
 */
#include "devicemanager/HidDeviceThread.h"

#include "common/SystemThreadName.h"
#include "diagnostics/DebugPrint.h"
#include "firmware/HidTransport.h"
#include "firmware/bellhaven.h"

const char* updatePhaseTitle(UpdatePhase phase)
{
    // English here; the application's panel translates them, the command-line tool does not.
    return phase == UpdatePhase::flashing ? NEEDS_TRANS("Updating Firmware") : NEEDS_TRANS("Updating Fonts");
}

HidDeviceThread::HidDeviceThread(HidDeviceThreadListener& listenerToUse, ConsoleProtocol& protocolToUse,
                                 std::atomic<int>& progressToUse, int modeToUse, UpdateLimits limitsToUse,
                                 std::atomic<int>* phaseToUse, bool fontsOnlyToUse,
                                 HidPresenceTiming presenceTimingToUse)
    : juce::Thread("HID Device Thread"), listener(listenerToUse), protocol(protocolToUse), progress(progressToUse),
      mode(modeToUse), limits(limitsToUse), phase(phaseToUse), fontsOnly(fontsOnlyToUse),
      presenceTiming(presenceTimingToUse)
{
    // The change monitor exists only in monitoring mode; with no backend, or a backend that gives
    // none, changes stays null and waitBeforeNextScan falls back to plain polling.
    if (mode == monitoring)
        if (auto backend = HidTransport::getBackend())
            changes = backend->createChangeMonitor();
    // The thread listens to itself so that exitSignalSent runs when stopThread signals it.
    addListener(this);
}

void HidDeviceThread::setPhase(UpdatePhase newPhase)
{
    // A null phase pointer means nobody follows the phase, and the write is dropped.
    if (phase != nullptr)
        *phase = int(newPhase);
}

HidDeviceThread::~HidDeviceThread()
{
    // A negative timeout waits as long as the loop takes, so the thread has finished before the
    // listener is removed and the members are destroyed.
    stopThread(-1);
    removeListener(this);
}

void HidDeviceThread::exitSignalSent()
{
    // waitBeforeNextScan may be blocked in waitForChange for up to safetyScanMs rather than in the
    // thread's own wait, so the monitor is interrupted here as well.
    if (changes != nullptr)
        changes->interrupt();
}

void HidDeviceThread::run()
{
    showThreadNameToSystem(getThreadName());
    // Progress reads -1 until the update has a figure; the font upload sets it to 0 first and
    // flashFirmware writes it directly.
    progress = -1;
    if (mode == firmwareUpdate)
        runFirmwareUpdate();
    else
        runMonitoring();

    // Reached after either loop, whether it ended on its own or on an exit request.
    protocol.closeDevice();
}

void HidDeviceThread::runMonitoring()
{
    // reported forces one deviceConnectionChanged on the first pass even when no console is there
    // at start, so listeners always get an initial status.
    bool normalPresent = false, bootPresent = false, reported = false;

    while (! threadShouldExit())
    {
        // The two probes exclude each other: the bootloader is looked for only while no normal
        // console is present, the console only while no bootloader is.
        if (! normalPresent)
        {
            const bool d = protocol.probeBootloader();
            if (d != bootPresent)
            {
                // A stale reset request must not make a later update run wait out its bootloader
                // settling time.
                protocol.resetRequestedAt = 0;
                if (d)
                    protocol.connect(false);
                else
                    protocol.markVersionsUnknown();
                bootPresent = d;
                listener.bootloaderPresenceChanged();
            }
        }

        if (! bootPresent)
        {
            const bool d = protocol.probeConsole();
            // d differs or nothing has been reported yet; a console that stays in place is
            // connected and reported only once.
            if (d != normalPresent || ! reported)
            {
                if (d)
                    protocol.connect(true);
                else
                    protocol.markVersionsUnknown();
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
    // The int32 cast keeps the test right across a wrap of the millisecond counter: settleUntil 5
    // and now 0xFFFFFFF0 give 21, still settling. The starting settleUntil of 0 reads as already
    // past once the counter has moved on.
    if (changes == nullptr || juce::int32(settleUntil - now) > 0)
    {
        wait(kPollPeriodMs);
        return;
    }
    // A true return starts a settle window during which scans run every poll period; a timeout
    // simply lets the safety scan happen.
    if (changes->waitForChange(presenceTiming.safetyScanMs))
        settleUntil = juce::Time::getMillisecondCounter() + juce::uint32(presenceTiming.settleMs);
}

void HidDeviceThread::runFirmwareUpdate()
{
    using juce::Time;
    // Once the image is in whole it is not flashed again in this run: a
    // bootloader still seen after the reset is the one about to start it.
    bool normalPresent = false, flashed = fontsOnly, succeeded = false;
    // Only consecutive failures count; a successful flash resets the count.
    int failedFlashesInARow = 0;
    auto lastSeen = Time::getMillisecondCounter();
    auto flashedAt = lastSeen;
    // With fontsOnly the run starts as already flashed, so the firstBootMs limit applies from its
    // start.
    setPhase(flashed ? UpdatePhase::startingFirmware : UpdatePhase::flashing);

    while (! threadShouldExit())
    {
        const auto now = Time::getMillisecondCounter();
        // Unsigned subtraction, so the elapsed time stays right across a counter wrap.
        if (flashed && now - flashedAt > juce::uint32(limits.firstBootMs))
        {
            debugPrint("Update abandoned - the new firmware did not start");
            break;
        }
        // Before the flash, lastSeen moves whenever the console or its bootloader is probed
        // present, so only a full absentMs with neither ends the run.
        if (! flashed && now - lastSeen > juce::uint32(limits.absenceMs))
        {
            debugPrint("Update abandoned - no console");
            break;
        }

        if (protocol.probeBootloader())
        {
            // After the flash, a bootloader still present means the reset has not taken effect
            // yet; it is never flashed twice.
            if (flashed)
            {
                wait(kPollPeriodMs);
                continue;
            }

            lastSeen = Time::getMillisecondCounter();
            const auto requestedAt = protocol.resetRequestedAt.load();
            // requestedAt is set when this run asked the console into its bootloader; a bootloader
            // found without such a request is flashed at once.
            if (requestedAt != 0 && Time::getMillisecondCounter() != requestedAt)
            {
                // Give the freshly started bootloader time to settle, still watching it.
                const auto until = Time::getMillisecondCounter() + juce::uint32(kBootloaderSettleMs);
                while (Time::getMillisecondCounter() < until && ! threadShouldExit())
                {
                    protocol.probeBootloader();
                    wait(10);
                }
                protocol.resetRequestedAt = 0;
            }
            if (threadShouldExit())
                break;

            if (protocol.flashFirmware(progress))
            {
                if (protocol.isOpen())
                {
                    protocol.ResetConsole(1);
                    protocol.closeDevice();
                }
                flashed = true;
                failedFlashesInARow = 0;
                normalPresent = false;
                flashedAt = Time::getMillisecondCounter();
                setPhase(UpdatePhase::startingFirmware);
                listener.firmwareFlashed();
            }
            else if (++failedFlashesInARow >= limits.flashAttempts)
            {
                // A console that refuses every time would be flashed for ever;
                // it stays in its bootloader, where the next update finds it.
                debugPrint("Update abandoned - flashing failed");
                break;
            }
            // Refreshed after the attempt, which can take long, so the absence limit counts from
            // its end.
            lastSeen = Time::getMillisecondCounter();
            wait(kPollPeriodMs);
            continue;
        }

        const bool d = protocol.probeConsole();
        if (d)
            lastSeen = Time::getMillisecondCounter();
        if (d != normalPresent)
        {
            normalPresent = d;
            // The first console seen after the flash gets exactly one font upload; success or
            // failure ends the run either way.
            if (d && flashed)
            {
                setPhase(UpdatePhase::fonts);
                progress = 0;
                succeeded = protocol.connect(true) && protocol.uploadFonts(progress);
                break;
            }
            // A console running its old firmware is sent into its bootloader, and the time is
            // noted so the bootloader it becomes gets its settling time.
            if (d)
            {
                protocol.connect(true);
                protocol.resetIntoBootloader();
                protocol.resetRequestedAt = Time::getMillisecondCounter();
                wait(kPollPeriodMs);
                continue;
            }
            // The console went away before any flash: its versions are no longer known.
            protocol.markVersionsUnknown();
        }

        wait(kPollPeriodMs);
    }

    setPhase(UpdatePhase::idle);
    // Success needs both the flash, or fontsOnly, and a completed font upload; timeouts, failed
    // flashes and exit requests all report false.
    listener.firmwareUpdateFinished(flashed && succeeded);
}
