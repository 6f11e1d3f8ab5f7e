/*
 * Checks how the presence monitor turns cable events into listener reports: one report per change,
 * none for the bootloader, a fresh interface after a quick replug, and a prompt stop. Each test
 * starts from the fixture's virtual console. The monitor runs on its own thread while the
 * listener's calls are recorded on the message thread. One test swaps in a backend whose hot-plug
 * events the test fires by hand and whose bus scans it counts. That separates event-driven
 * detection from the periodic safety scan.
 */
#include "DeviceTestFixture.h"

#include <condition_variable>

TEST_F(DeviceTest, FirstCycleReportsOnceThenEachPlugAndUnplugOnce)
{
    startMonitoring();
    // The pause lets further monitor cycles run, so a second report for the same empty bus would
    // show up here.
    TestSupport::pumpFor(300);
    EXPECT_EQ(listener.calls, std::vector<bool>({ false }));

    console->setFirmwareRelease(0x1212);
    console->plugIn();
    // Waiting for the second call rather than a fixed time keeps the test quick; the pause after
    // it catches any duplicate arrival report.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.calls.size() == 2; }, 2000));
    TestSupport::pumpFor(300);
    EXPECT_EQ(listener.calls, std::vector<bool>({ false, true }));
    EXPECT_TRUE(protocol().isOpen());
    EXPECT_EQ(protocol().isFirstProduct.load(), 1);
    EXPECT_EQ(protocol().isSecondProduct.load(), 0);
    // 0x1212: extra 1, version 2.1.2.
    EXPECT_EQ(protocol().firmwareVersion.load(), (VersionRecord { 2, 1, 2, 1 }));

    console->unplug();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.calls.size() == 3; }, 2000));
    TestSupport::pumpFor(300);
    EXPECT_EQ(listener.calls, std::vector<bool>({ false, true, false }));
    // Removal resets everything read from the console: both versions become unknown and the block
    // size returns to 2048.
    EXPECT_TRUE(protocol().firmwareVersion.load().isUnknown());
    EXPECT_TRUE(protocol().bootloaderVersion.load().isUnknown());
    EXPECT_EQ(protocol().blockSize.load(), 2048);
    EXPECT_FALSE(protocol().isOpen());
    EXPECT_FALSE(protocol().isConnected());
}

TEST_F(DeviceTest, ConsoleAlreadyPresentIsReportedOnceUnderTheSecondIdentity)
{
    console->plugIn(VirtualConsole::Identity::secondProduct);
    startMonitoring();
    TestSupport::pumpFor(300);
    // Only one true with no leading false: a console present before monitoring starts is reported
    // by the first cycle alone.
    EXPECT_EQ(listener.calls, std::vector<bool>({ true }));
    EXPECT_EQ(protocol().isFirstProduct.load(), 0);
    EXPECT_EQ(protocol().isSecondProduct.load(), 1);
}

TEST_F(DeviceTest, BootloaderIsOpenedAndReadButNotReported)
{
    // Set before the bootloader appears, so the versions read while it is open are known in
    // advance.
    console->setFirmwareRelease(0x0211);
    console->setBootloaderRelease(0x0104);
    startMonitoring();
    console->plugIn(VirtualConsole::Identity::bootloader);

    // The bootloader never reaches the listener, so the test waits on the read version instead of
    // on a report.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! protocol().bootloaderVersion.load().isUnknown(); }, 2000));
    TestSupport::pumpFor(300);
    // Still just the first cycle's false: the bootloader was opened but not announced.
    EXPECT_EQ(listener.calls, std::vector<bool>({ false }));
    EXPECT_EQ(protocol().inBootloader.load(), 1);
    EXPECT_TRUE(protocol().isOpen());
    EXPECT_EQ(protocol().firmwareVersion.load(), (VersionRecord { 2, 1, 1, 0 }));
    EXPECT_EQ(protocol().bootloaderVersion.load(), (VersionRecord { 1, 0, 4, 0 }));

    // Leaving the bootloader for normal operation is an arrival like any other.
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) == 1; }, 2000));
    EXPECT_EQ(protocol().inBootloader.load(), 0);
}

TEST_F(DeviceTest, StoppingTheMonitorClosesTheDevice)
{
    connectConsole();
    ASSERT_TRUE(protocol().isOpen());
    // The checks follow at once, so stopDeviceThread must have finished closing the device before
    // it returns.
    manager().stopDeviceThread();
    EXPECT_EQ(manager().deviceThread, nullptr);
    EXPECT_FALSE(protocol().isOpen());
}

TEST_F(DeviceTest, ReplugBetweenTwoPollsIsARemovalAndAnArrival)
{
    connectConsole();
    console->plugIn(); // a new node at once, quicker than the monitor polls
    // Three calls: the arrival from connectConsole, then the removal and the arrival the replug is
    // split into.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.calls.size() == 3; }, 2000));
    EXPECT_EQ(listener.calls, std::vector<bool>({ true, false, true }));

    juce::uint8 status = 0;
    bool ok = false;
    onWorker([&] { ok = protocol().readStatus(status); });
    EXPECT_TRUE(ok) << "the new interface is the one in use";
}

namespace
{
// Stands in for the platform's hot-plug events: the test says when one
// arrives, and counts how often the monitor scanned the bus.
class FakeChangeMonitor : public HidChangeMonitor
{
public:
    // Runs on the device thread. Returns true only for an announced change; an interrupt or the
    // timeout returns false. Both flags are cleared, so each wake is used by one wait, and a
    // change announced before the wait starts is still seen.
    bool waitForChange(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pending || interrupted; });
        const bool changed = pending;
        pending = interrupted = false;
        return changed;
    }

    void interrupt() override { wake(false); }
    void announceChange() { wake(true); }

private:
    // Sets the flag under the lock but notifies after releasing it, so the woken waiter does not
    // block on the mutex it needs.
    void wake(bool change)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            (change ? pending : interrupted) = true;
        }
        woken.notify_all();
    }

    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false, interrupted = false;
};

class HotPlugBackend : public HidBackend
{
public:
    explicit HotPlugBackend(std::shared_ptr<VirtualConsole> consoleToUse) : console(std::move(consoleToUse)) {}

    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override
    {
        // Atomic because the device thread scans while the test thread reads the count.
        ++scans;
        return console->enumerate(vendorId, productId);
    }

    std::unique_ptr<HidConnection> open(const std::string& path) override { return console->open(path); }

    std::unique_ptr<HidChangeMonitor> createChangeMonitor() override
    {
        auto fake = std::make_unique<FakeChangeMonitor>();
        // Keeps a raw pointer so the test can announce changes to the monitor the device thread
        // owns.
        monitor = fake.get();
        return fake;
    }

    std::shared_ptr<VirtualConsole> console;
    FakeChangeMonitor* monitor = nullptr; // owned by the device thread
    std::atomic<int> scans { 0 };
};
} // namespace

TEST_F(DeviceTest, HotPlugEventsDriveThePresenceAndAMissedOneIsCaughtByTheSafetyScan)
{
    auto backend = std::make_shared<HotPlugBackend>(console);
    HidTransport::setBackend(backend);
    // With these timings a quiet 1000 ms window may see at most three scans, and an unannounced
    // arrival must be found within 3000 ms.
    manager().presenceTiming = { 1500, 300 };
    startMonitoring();
    ASSERT_NE(backend->monitor, nullptr);

    // Quiet bus: no scanning between safety scans.
    TestSupport::pumpFor(400);
    const int scansBefore = backend->scans.load();
    TestSupport::pumpFor(1000);
    EXPECT_LE(backend->scans.load() - scansBefore, 3) << "a quiet bus was scanned like a polled one";

    // Arrival and removal are reported promptly once announced.
    console->plugIn();
    const auto arrived = juce::Time::getMillisecondCounter();
    backend->monitor->announceChange();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) == 1; }, 2000));
    // Under 300 ms shows the announced event, not a later safety scan, produced the report.
    EXPECT_LT(juce::Time::getMillisecondCounter() - arrived, 300u);

    TestSupport::pumpFor(500); // past the settling time
    console->unplug();
    const auto removed = juce::Time::getMillisecondCounter();
    backend->monitor->announceChange();
    // Two falses: the first cycle's report on an empty bus and this removal.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(false) == 2; }, 2000));
    EXPECT_LT(juce::Time::getMillisecondCounter() - removed, 300u);

    // An arrival whose event never came is found by the next safety scan.
    TestSupport::pumpFor(500);
    // No announceChange here, so only the periodic safety scan can find this arrival.
    console->plugIn();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) == 2; }, 3000));

    // Stopping does not wait for the safety period.
    const auto stopping = juce::Time::getMillisecondCounter();
    manager().stopDeviceThread();
    // Under 400 ms means stopping interrupts the monitor's wait instead of sitting out the safety
    // period.
    EXPECT_LT(juce::Time::getMillisecondCounter() - stopping, 400u);
    EXPECT_EQ(manager().deviceThread, nullptr);
}

// Linux lists its threads' names under /proc.
#if ! JUCE_WINDOWS
TEST_F(DeviceTest, TheMonitorThreadShowsItsNameToTheSystem)
{
    startMonitoring();
    juce::StringArray names;
    // Each directory under /proc/self/task is one thread of this process; its comm file holds that
    // thread's name.
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        names.add(task.getChildFile("comm").loadFileAsString().trim());
    // Linux keeps at most 15 characters of a thread name, so the expected string is cut at that
    // length.
    EXPECT_TRUE(names.contains("HID Device Thre")) << names.joinIntoString(", ");
}
#endif
