// How an update run ends when flashing goes wrong: it gives up, reports
// failure, and leaves a console that a later run still updates from its bootloader.

#include "core/device/DeviceTestFixture.h"

#include "firmware/ConsoleIds.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
// The fixture adds helpers to start an update and wait for its end, to probe for the bootloader,
// and to show that a console left by a failed run is updated from its bootloader.
class UpdateRun : public DeviceTest
{
protected:
    bool runUpdate(int timeoutMs = 30000)
    {
        // The flag is cleared before the start so the wait below sees this run's end, not a value
        // left by an earlier run. The wait returns false on timeout.
        manager().updateFinished = 0;
        manager().startFirmwareUpdate();
        return TestSupport::pumpUntil([this] { return manager().updateFinished.load() != 0; }, timeoutMs);
    }

    bool bootloaderPresent()
    {
        HidDevice probe;
        // The probe looks for a HID device with the bootloader's product ID, and any non-zero
        // result is taken as found.
        return openHidDevice(ConsoleIds::kBootloaderProductId, probe, false) != 0;
    }

    void expectUpdatedFromTheBootloader()
    {
        // Faults are cleared first so that the refusal or unplug set up by the test does not recur
        // in this second run.
        console->clearFaults();
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(manager().updateSucceeded.load(), 1);
        EXPECT_EQ(console->getFirmwareRelease(), 0xC212);
        EXPECT_TRUE(console->fontsValid());
        // The flashed image must match the embedded firmware byte for byte, over
        // `firmware_binSize` bytes.
        EXPECT_EQ(std::memcmp(console->getFlashedImage().data(), BinaryData::firmware_bin,
                              size_t(BinaryData::firmware_binSize)), 0);
    }
};
} // namespace

TEST_F(UpdateRun, RefusedEraseEveryTimeGivesUpAfterThreeFlashes)
{
    console->setFirmwareRelease(0x0211);
    connectConsole();
    console->refuseEraseAtPage(3);
    DiagnosticCapture diagnostics;

    // The page 3 refusal is never cleared here, so the run ends without success. The wait succeeds
    // because the run finishes, not because it updates.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(manager().updateSucceeded.load(), 0);
    EXPECT_EQ(manager().mode.load(), 1);
    int refusals = 0;
    for (const auto& line : diagnostics.get())
        refusals += line == "Erase page 3 - NAK" ? 1 : 0;
    EXPECT_EQ(refusals, 3);
    EXPECT_TRUE(diagnostics.get().contains("Update abandoned - flashing failed"));

    // Half erased, the console stays in its bootloader, and the monitor finds it there.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return protocol().inBootloader.load() != 0; }, 3000));
    EXPECT_EQ(console->getIdentity(), VirtualConsole::Identity::bootloader);
    EXPECT_TRUE(protocol().firmwareVersion.load().isUnknown()) << "an erased image has no version";

    expectUpdatedFromTheBootloader();
}

TEST_F(UpdateRun, UnpluggedMidPageGivesUpOnceTheConsoleStaysAway)
{
    console->setFirmwareRelease(0x0211);
    connectConsole();
    // This is how long the run waits for an unplugged console to return. The elapsed-time check
    // after the run relies on this value.
    manager().updateLimits.absenceMs = 1000;
    // Unplug in the middle of a page, some way into the image.
    std::atomic<bool> armed { false };
    console->setWriteObserver([&](const juce::uint8* report, size_t)
                              {
                                  // The observer sees every report written. An erase report has
                                  // the boot command in byte 0, 'E' in byte 1 and the page in
                                  // bytes 2 and 3, low byte first. For example, 0x28, 0x00 gives
                                  // page 40.
                                  const bool erase = report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E';
                                  // `exchange` arms the unplug on the first erase of page 40 only,
                                  // so a retried page 40 does not unplug again. The unplug comes
                                  // three writes later, in the middle of that page.
                                  if (erase && (report[2] | report[3] << 8) == 40 && ! armed.exchange(true))
                                      console->unplugAfterWrites(3);
                              });
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(runUpdate());
    // The observer is removed once the run ends, because it captures the local flag by reference.
    console->setWriteObserver({});
    EXPECT_TRUE(armed.load());
    EXPECT_EQ(manager().updateSucceeded.load(), 0);
    EXPECT_FALSE(console->isPluggedIn());
    // Giving up takes at least the absence limit set above, measured from the start of the run.
    EXPECT_GE(juce::Time::getMillisecondCounter() - start, 1000u);

    // Plugged in again it comes up in its bootloader; the next run finishes the job.
    console->plugIn(VirtualConsole::Identity::bootloader);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return protocol().inBootloader.load() != 0; }, 3000));
    expectUpdatedFromTheBootloader();
}

TEST_F(UpdateRun, ReplugWithinTheLimitIsFlashedAgainInTheSameRun)
{
    console->setFirmwareRelease(0x0211);
    connectConsole();
    std::atomic<bool> armed { false };
    console->setWriteObserver([&](const juce::uint8* report, size_t)
                              {
                                  const bool erase = report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E';
                                  if (erase && (report[2] | report[3] << 8) == 40 && ! armed.exchange(true))
                                      console->unplugAfterWrites(3);
                              });
    // The run is started by hand rather than through `runUpdate`, because the test has to replug
    // the console while the run is still going.
    manager().updateFinished = 0;
    manager().startFirmwareUpdate();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! console->isPluggedIn(); }, 30000));
    console->setWriteObserver({});
    // The absence limit is not set in this test, so the manager's own limit applies, and a replug
    // after half a second must fall within it.
    TestSupport::pumpFor(500);
    console->plugIn(VirtualConsole::Identity::bootloader);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return manager().updateFinished.load() != 0; }, 30000));
    EXPECT_EQ(manager().updateSucceeded.load(), 1);
    EXPECT_EQ(console->getFirmwareRelease(), 0xC212);
}
