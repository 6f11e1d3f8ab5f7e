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

    HidDeviceThread(HidDeviceThreadListener& listener, ConsoleProtocol& protocol, std::atomic<int>& progress, int mode);
    ~HidDeviceThread() override;

    void run() override;

private:
    void runMonitoring();
    void runFirmwareUpdate();

    HidDeviceThreadListener& listener;
    ConsoleProtocol& protocol;
    std::atomic<int>& progress;
    const int mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HidDeviceThread)
};
