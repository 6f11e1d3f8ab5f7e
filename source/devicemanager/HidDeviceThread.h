#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class ConsoleProtocol;

// Told by the device thread, on the device thread, what happened.
class HidDeviceThreadListener
{
public:
    virtual ~HidDeviceThreadListener() = default;
    virtual void firmwareUpdateFinished(bool /*success*/) {}
    virtual void deviceConnectionChanged(bool /*connected*/) {}
};

// An update gives up, reporting failure, rather than keep a panel with no
// Cancel up for ever: after this many failed flashes in a row, or when no
// console at all has been seen for this long.
struct HidUpdateLimits
{
    int flashAttempts = 3;
    int absenceMs = 15000;
};

// "HID Device Thread": polls the bus every 100 ms and keeps the console open
// (mode 1), or drives a firmware update from start to end (mode 2).
class HidDeviceThread : public juce::Thread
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

    HidDeviceThread(HidDeviceThreadListener& listener, ConsoleProtocol& protocol, std::atomic<int>& progress, int mode,
                    UpdateLimits limits = {});
    ~HidDeviceThread() override;

    void run() override;

private:
    void runMonitoring();
    void runFirmwareUpdate();

    HidDeviceThreadListener& listener;
    ConsoleProtocol& protocol;
    std::atomic<int>& progress;
    const int mode;
    const UpdateLimits limits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HidDeviceThread)
};
