#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class ConsoleProtocol;
class HidChangeMonitor;

// Told by the device thread, on the device thread, what happened.
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;
    virtual void firmwareUpdateFinished(bool /*success*/) {}
    virtual void deviceConnectionChanged(bool /*connected*/) {}
    // A console in its bootloader appeared or went, while monitoring.
    virtual void bootloaderPresenceChanged() {}
    // The image went in whole and the console was told to start it; its fonts are still to come.
    virtual void firmwareFlashed() {}
};

// Where an update run stands, so whoever shows it follows the device thread
// itself rather than guessing from the progress value.
enum class UpdatePhase
{
    idle,
    flashing,
    startingFirmware, // flashed; waiting for the new firmware's first boot
    fonts
};

// The titles an update is shown under, in the application and in moravox-console alike.
const char* updatePhaseTitle(UpdatePhase phase);

// An update gives up, reporting failure, rather than keep a panel with no
// Cancel up for ever: after this many failed flashes in a row, when no
// console at all has been seen for absenceMs, or when the new firmware has
// not come up firstBootMs after the flash. A first boot can take far longer
// than a reboot (the console sets itself up for the new firmware), so it has
// its own, longer, wait.
struct HidUpdateLimits
{
    int flashAttempts = 3;
    int absenceMs = 15000;
    int firstBootMs = 60000;
};

// Where the platform reports hot-plug, the monitor scans the bus only when it
// says something changed, then every poll period for a short settling time
// (a node can appear before it opens), and otherwise once per safety period in
// case an event was missed. Elsewhere it scans every poll period.
struct HidPresenceTiming
{
    int safetyScanMs = 5000;
    int settleMs = 1000;
};

// "HID Device Thread": watches the bus and keeps the console open (mode 1), or
// drives a firmware update from start to end (mode 2), polling every 100 ms.
class HidDeviceThread : public juce::Thread, private juce::Thread::Listener
{
public:
    enum Mode
    {
        monitoring = 1,
        firmwareUpdate = 2
    };

    static constexpr int kPollPeriodMs = 100;
    static constexpr int kBootloaderSettleMs = 2000;

    using UpdateLimits = HidUpdateLimits;

    // fontsOnly: the console already runs the carried firmware; the run only sends the fonts.
    HidDeviceThread(HidDeviceThreadListener& listener, ConsoleProtocol& protocol, std::atomic<int>& progress, int mode,
                    UpdateLimits limits = {}, std::atomic<int>* phase = nullptr, bool fontsOnly = false,
                    HidPresenceTiming presenceTiming = {});
    ~HidDeviceThread() override;

    void run() override;

private:
    void runMonitoring();
    void runFirmwareUpdate();
    void setPhase(UpdatePhase phase);
    void waitBeforeNextScan();
    void exitSignalSent() override;

    HidDeviceThreadListener& listener;
    ConsoleProtocol& protocol;
    std::atomic<int>& progress;
    const int mode;
    const UpdateLimits limits;
    std::atomic<int>* const phase; // UpdatePhase; not owned, may be null
    const bool fontsOnly;
    const HidPresenceTiming presenceTiming;
    std::unique_ptr<HidChangeMonitor> changes; // monitoring only; null where the platform reports nothing
    juce::uint32 settleUntil = 0;              // device thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HidDeviceThread)
};
