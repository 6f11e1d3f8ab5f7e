#include "DeviceTestFixture.h"

TEST_F(DeviceTest, FirstCycleReportsOnceThenEachPlugAndUnplugOnce)
{
    startMonitoring();
    TestSupport::pumpFor(300);
    EXPECT_EQ(listener.calls, std::vector<bool>({ false }));

    console->setFirmwareRelease(0x1212);
    console->plugIn();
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
    EXPECT_EQ(listener.calls, std::vector<bool>({ true }));
    EXPECT_EQ(protocol().isFirstProduct.load(), 0);
    EXPECT_EQ(protocol().isSecondProduct.load(), 1);
}

TEST_F(DeviceTest, BootloaderIsOpenedAndReadButNotReported)
{
    console->setFirmwareRelease(0x0211);
    console->setBootloaderRelease(0x0104);
    startMonitoring();
    console->plugIn(VirtualConsole::Identity::bootloader);

    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! protocol().bootloaderVersion.load().isUnknown(); }, 2000));
    TestSupport::pumpFor(300);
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
    manager().stopDeviceThread();
    EXPECT_EQ(manager().deviceThread, nullptr);
    EXPECT_FALSE(protocol().isOpen());
}

TEST_F(DeviceTest, ReplugBetweenTwoPollsIsARemovalAndAnArrival)
{
    connectConsole();
    console->plugIn(); // a new node at once, quicker than the monitor polls
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.calls.size() == 3; }, 2000));
    EXPECT_EQ(listener.calls, std::vector<bool>({ true, false, true }));

    juce::uint8 status = 0;
    bool ok = false;
    onWorker([&] { ok = protocol().readStatus(status); });
    EXPECT_TRUE(ok) << "the new interface is the one in use";
}
