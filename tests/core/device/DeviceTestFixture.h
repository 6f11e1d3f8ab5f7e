#pragma once

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "diagnostics/DebugPrint.h"
#include "firmware/HidTransport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

// Records what the presence monitor tells its listeners.
struct RecordingListener : DeviceManagerListener
{
    void deviceStatusChanged(juce::String, bool connected) override
    {
        calls.push_back(connected);
    }

    int count(bool connected) const { return int(std::count(calls.begin(), calls.end(), connected)); }

    std::vector<bool> calls; // message thread only
};

// Collects the device link's diagnostic lines.
class DiagnosticCapture
{
public:
    DiagnosticCapture()
    {
        DebugPrint::setSink([this](const juce::String& line)
                            {
                                std::lock_guard<std::mutex> guard(mutex);
                                lines.add(line);
                            });
    }

    ~DiagnosticCapture() { DebugPrint::setSink({}); }

    juce::StringArray get() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.clear();
    }

private:
    mutable std::mutex mutex;
    juce::StringArray lines;
};

// A fresh virtual console on the cable and a fresh presence monitor for each
// test. Exchanges run on a worker thread while the test pumps the message loop.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        console = std::make_shared<VirtualConsole>();
        console->recordRequests(true);
        console->setRebootDelayMs(50);
        HidTransport::setBackend(console);
    }

    void TearDown() override
    {
        if (auto* manager = DeviceManager::getInstanceWithoutCreating())
            manager->removeListener(&listener);
        DeviceManager::deleteInstance();
        HidTransport::setBackend(std::make_shared<VirtualConsole>());
    }

    DeviceManager& manager() { return *DeviceManager::getInstance(); }
    ConsoleProtocol& protocol() { return *manager().protocol; }

    // Starts monitoring and waits for the first report.
    void startMonitoring()
    {
        manager().addListener(&listener);
        manager().startMonitoring();
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! listener.calls.empty(); }, 3000));
    }

    // Plugs the console in and waits until the monitor has connected it.
    void connectConsole(VirtualConsole::Identity identity = VirtualConsole::Identity::firstProduct)
    {
        console->plugIn(identity);
        startMonitoring();
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) > 0; }, 3000));
        console->clearRequests();
    }

    // Runs the work on its own thread, pumping the message loop meanwhile.
    template <typename Work>
    void onWorker(Work&& work, int timeoutMs = 60000)
    {
        std::atomic<bool> done { false };
        std::thread worker([&] { work(); done = true; });
        const bool finished = TestSupport::pumpUntil([&] { return done.load(); }, timeoutMs);
        worker.join();
        EXPECT_TRUE(finished) << "worker did not finish within " << timeoutMs << " ms";
    }

    static juce::int64 millisecondsSince(juce::int64 start) { return juce::Time::currentTimeMillis() - start; }

    std::shared_ptr<VirtualConsole> console;
    RecordingListener listener;
};
