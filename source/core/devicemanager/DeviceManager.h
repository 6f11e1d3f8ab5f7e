#pragma once

#include "devicemanager/HidDeviceThread.h"
#include "firmware/bellhaven.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class DeviceManagerListener
{
public:
    virtual ~DeviceManagerListener() = default;
    virtual void deviceStatusChanged(juce::String /*statusText*/, bool /*connected*/) {}
    // A console in its bootloader appeared or went while monitoring. Message thread.
    virtual void bootloaderPresenceChanged() {}
};

// Something that uses the protocol object from threads of its own (the hub's
// queues). It is told to stop before the protocol object is deleted, whichever
// of the two singletons was created first.
class ProtocolClient
{
public:
    virtual ~ProtocolClient() = default;
    virtual void protocolClosing() = 0;
};

// The presence monitor: owns the protocol object and the device thread, and
// tells its listeners on the message thread when the console comes or goes.
class DeviceManager : public juce::DeletedAtShutdown, public HidDeviceThreadListener, public juce::AsyncUpdater
{
public:
    static constexpr int kStopTimeoutMs = 500;

    DeviceManager();
    ~DeviceManager() override;

    JUCE_DECLARE_SINGLETON(DeviceManager, false)

    // Registration does not need an instance: clients may exist before the monitor.
    static void addProtocolClient(ProtocolClient* client);
    static void removeProtocolClient(ProtocolClient* client);

    void addListener(DeviceManagerListener* listener);
    void removeListener(DeviceManagerListener* listener);

    bool startMonitoring();
    // fontsOnly finishes an update whose firmware went in but whose fonts did not.
    void startFirmwareUpdate(bool fontsOnly = false);
    void stopDeviceThread();
    // A firmware or font update runs on the device thread and has not been told as ended.
    bool isUpdating() const { return mode.load() == HidDeviceThread::firmwareUpdate && updateFinished.load() == 0; }

    void firmwareUpdateFinished(bool success) override;
    void firmwareFlashed() override;
    void deviceConnectionChanged(bool connected) override;
    void bootloaderPresenceChanged() override;
    void handleAsyncUpdate() override;

    std::atomic<int> mode { 0 };            // 1 monitoring, 2 firmware update; message thread writes
    juce::String statusText;                // always empty: nothing sets it
    std::unique_ptr<ConsoleProtocol> protocol;
    std::unique_ptr<HidDeviceThread> deviceThread; // message thread only
    std::atomic<int> updateProgress { 0 };
    std::atomic<juce::uint8> updateSucceeded { 0 };
    std::atomic<juce::uint8> updateFinished { 0 };
    std::atomic<juce::uint8> updateFlashed { 0 };  // the last update run put the firmware in (or only sent fonts)
    std::atomic<int> updatePhase { int(UpdatePhase::idle) }; // UpdatePhase; the device thread writes
    HidDeviceThread::UpdateLimits updateLimits; // message thread; read when an update starts
    HidPresenceTiming presenceTiming;           // message thread; read when monitoring starts

    // An update that flashed the firmware and ended before its fonts is kept
    // in the settings, so that it survives a restart and a replug: the release
    // it flashed, unknown when there is none.
    static VersionRecord getUnfinishedUpdate();
    static void setUnfinishedUpdate(const VersionRecord& release);
    // The connected console runs the release of that unfinished update: it needs its fonts.
    bool consoleAwaitsFonts() const;

private:
    void startThread(int newMode, bool fontsOnly = false);
    bool hasListeners() const;

    juce::Array<DeviceManagerListener*> listeners; // message thread writes
    std::atomic<int> listenerCount { 0 };          // read by the device thread

    JUCE_DECLARE_NON_COPYABLE(DeviceManager)
};
