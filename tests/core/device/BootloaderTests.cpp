/*
 * Drives the protocol's flashing and font upload against a virtual console and checks what arrives
 * there: page erases, chunk counts, flashed bytes, progress values and diagnostics. Each fixture
 * test sets the console up in bootloader or normal mode, runs the protocol call through onWorker,
 * and then reads the console's counters. ProgressLog and ProgressAtReport sample the shared
 * progress atomic at every host write and at the manager's status report, so a whole update can be
 * checked for its sequence of percentages. The last two tests compare firmware versions without a
 * console.
 */
#include "DeviceTestFixture.h"

#include "firmware/ConsoleIds.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
// Keeps every change of a progress value, looked at each time the host writes
// a report (progress moves between writes) and when the monitor reports.
class ProgressLog
{
public:
    // Holds a reference, so the atomic must outlive the log.
    explicit ProgressLog(std::atomic<int>& progressToWatch) : progress(progressToWatch) {}

    // Called both from the write observer and from the listener, hence the mutex. Only a change is
    // kept, so a hundred writes at 40 percent add a single entry.
    void look()
    {
        std::lock_guard<std::mutex> guard(mutex);
        const int now = progress.load();
        if (values.empty() || values.back() != now)
            values.push_back(now);
    }

    std::vector<int> get()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return values;
    }

private:
    std::atomic<int>& progress;
    std::mutex mutex;
    std::vector<int> values;
};

// Looks at the progress when the monitor ends the update, before monitoring restarts.
struct ProgressAtReport : DeviceManagerListener
{
    explicit ProgressAtReport(ProgressLog& logToUse) : log(logToUse) {}
    void deviceStatusChanged(juce::String, bool) override { log.look(); }
    ProgressLog& log;
};

// Non-decreasing is enough, since ProgressLog already drops repeats.
bool rises(std::vector<int>::const_iterator begin, std::vector<int>::const_iterator end)
{
    return std::is_sorted(begin, end);
}
} // namespace

TEST_F(DeviceTest, FlashingWithFourChunksPerPageWritesTheWholeImage)
{
    console->plugIn(VirtualConsole::Identity::bootloader);
    console->setChunksPerPage(4);
    std::atomic<int> progress { -1 };
    std::atomic<int> progressAtPage127 { -1 };
    console->setWriteObserver([&](const juce::uint8* report, size_t)
                              {
                                  // A boot-command report whose second byte is 'E' is an erase.
                                  // Bytes 2 and 3 carry the page number low byte first, so page
                                  // 127 arrives as 0x7F, 0x00.
                                  const bool erase = report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E';
                                  if (erase && (report[2] | report[3] << 8) == 127)
                                      progressAtPage127 = progress.load();
                              });
    DiagnosticCapture diagnostics;
    bool ok = false;
    onWorker([&] { ok = protocol().flashFirmware(progress); });

    EXPECT_TRUE(ok);
    EXPECT_EQ(progress.load(), 100);
    // Page 127 of 504 lies a quarter of the way in, so whole-percent progress reads 25 as its
    // erase goes out.
    EXPECT_EQ(progressAtPage127.load(), 25);
    // At four chunks per page, 504 pages give 2016 chunks. 504 pages of 4096 bytes match the image
    // length of 2064384 checked further down.
    EXPECT_EQ(console->getPagesErased(), 504);
    EXPECT_EQ(console->getChunksReceived(), 2016);
    const auto image = console->getFlashedImage();
    ASSERT_EQ(image.size(), size_t(BinaryData::firmware_binSize));
    EXPECT_EQ(std::memcmp(image.data(), BinaryData::firmware_bin, image.size()), 0);
    // Page numbers start at 1, as the next test's log shows, so page 504 is the last and nothing
    // beyond it is erased.
    EXPECT_TRUE(diagnostics.get().contains("Erase page 504"));
    EXPECT_FALSE(diagnostics.get().contains("Erase page 505"));
}

TEST_F(DeviceTest, RefusedEraseEndsTheFlashWithFailure)
{
    console->plugIn(VirtualConsole::Identity::bootloader);
    console->refuseEraseAtPage(3);
    std::atomic<int> progress { -1 };
    DiagnosticCapture diagnostics;
    bool ok = true;
    onWorker([&] { ok = protocol().flashFirmware(progress); });

    EXPECT_FALSE(ok);
    // Progress reaches 100 even when the flash fails, so it cannot tell a caller whether the flash
    // succeeded.
    EXPECT_EQ(progress.load(), 100);
    // The log ends at the refused page: no later page is tried after the NAK.
    EXPECT_EQ(diagnostics.get().joinIntoString("|"),
              "report size 1025|Erase page 1|Erase page 2|Erase page 3|Erase page 3 - NAK|Erase failed");

    // Reset into an incomplete image: the console stays in its bootloader.
    onWorker([&] { protocol().ResetConsole(1); });
    // After the pump, the console still answers with the bootloader's product id, and its release
    // is unchanged.
    TestSupport::pumpFor(150);
    HidDevice probe;
    EXPECT_EQ(openHidDevice(ConsoleIds::kBootloaderProductId, probe, false), hidScanOther);
    EXPECT_EQ(console->getFirmwareRelease(), 0x0212);
}

TEST_F(DeviceTest, FailedChunkWriteSkipsThePageAndFails)
{
    console->plugIn(VirtualConsole::Identity::bootloader);
    // Two boot commands and an erase go first; the second chunk's write fails.
    console->failWrites(1, 4);
    std::atomic<int> progress { -1 };
    DiagnosticCapture diagnostics;
    bool ok = true;
    onWorker([&] { ok = protocol().flashFirmware(progress); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(progress.load(), 100);
    EXPECT_TRUE(diagnostics.get().contains("Write failed"));
    // The failed write ends the flash: the first chunk is all the console received.
    EXPECT_EQ(console->getChunksReceived(), 1);
}

TEST_F(DeviceTest, FontUploadIsCheckedByTheConsole)
{
    connectConsole();
    std::atomic<int> progress { -1 };
    bool ok = false;
    onWorker([&] { ok = protocol().uploadFonts(progress); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(progress.load(), 100);
    EXPECT_TRUE(console->fontsValid());
    // 1373 blocks of 2048: the last one carries 1532 bytes and 516 zeros.
    EXPECT_EQ(console->getFontBytesReceived(), juce::uint32(BinaryData::fonts_binSize));
    const auto last = console->getLastFontBlock();
    ASSERT_EQ(last.size(), 2048u);
    // 1372 full blocks come before the last one, so its bytes start at offset 1372 * 2048.
    EXPECT_EQ(std::memcmp(last.data(), BinaryData::fonts_bin + 1372 * 2048, 1532), 0);
    EXPECT_TRUE(std::all_of(last.begin() + 1532, last.end(), [](juce::uint8 b) { return b == 0; }));

    // A corrupted copy is refused on its last block.
    std::vector<juce::uint8> corrupted(BinaryData::fonts_bin, BinaryData::fonts_bin + BinaryData::fonts_binSize);
    corrupted[100000] ^= 0xFF;
    // setFontData replaces the image for the following upload; flipping one byte anywhere is
    // enough to change what the console checks.
    protocol().setFontData(corrupted.data(), corrupted.size());
    DiagnosticCapture diagnostics;
    onWorker([&] { ok = protocol().uploadFonts(progress); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(console->fontsValid());
    EXPECT_TRUE(diagnostics.get().contains("Write failed"));
}

TEST_F(DeviceTest, WholeUpdateGoesFromNormalOperationThroughTheBootloaderAndBack)
{
    console->setFirmwareRelease(0x0211);
    connectConsole();
    EXPECT_TRUE(protocol().isFirmwareOutdated());

    ProgressLog log(manager().updateProgress);
    ProgressAtReport atReport(log);
    // Sampling at every host write catches each percentage, because progress only moves between
    // writes.
    console->setWriteObserver([&log](const juce::uint8*, size_t) { log.look(); });
    manager().addListener(&atReport);
    manager().startFirmwareUpdate();
    // The manager sets updateFinished when the update ends, whether it succeeded or not.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return manager().updateFinished.load() != 0; }, 30000));
    manager().removeListener(&atReport);
    console->setWriteObserver({});
    const auto values = log.get();
    EXPECT_EQ(manager().updateSucceeded.load(), 1);
    EXPECT_EQ(manager().mode.load(), 1);

    // -1, rising to 100 while flashing, 0, rising to 100 while uploading the fonts.
    ASSERT_GE(values.size(), 4u);
    EXPECT_EQ(values.front(), -1);
    const auto flashEnd = std::find(values.begin(), values.end(), 100);
    ASSERT_NE(flashEnd, values.end());
    EXPECT_TRUE(rises(values.begin(), flashEnd + 1));
    ASSERT_NE(flashEnd + 1, values.end());
    // The font stage restarts at 0 right after the flash reached 100.
    EXPECT_EQ(*(flashEnd + 1), 0);
    const auto fontsEnd = std::find(flashEnd + 1, values.end(), 100);
    ASSERT_NE(fontsEnd, values.end());
    EXPECT_TRUE(rises(flashEnd + 1, fontsEnd + 1));
    // Values from 0 to 100 each appear once between the two hundreds.
    EXPECT_EQ(fontsEnd - flashEnd, 101) << "font progress is reported block by block";
    // 101 entries come before the first 100: the initial -1, then 0 to 99.
    EXPECT_EQ(flashEnd - values.begin(), 101) << "-1 and every percentage of the flash";
    // Monitoring starts again afterwards and writes its own -1.
    EXPECT_TRUE(std::all_of(fontsEnd + 1, values.end(), [](int v) { return v == -1; }));

    // Back in normal operation under the new version, reported as connected.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) == 2; }, 3000));
    EXPECT_EQ(protocol().firmwareVersion.load(), (VersionRecord { 2, 1, 2, 12 }));
    EXPECT_FALSE(protocol().isFirmwareOutdated());
    EXPECT_TRUE(console->fontsValid());
    EXPECT_EQ(std::memcmp(console->getFlashedImage().data(), BinaryData::firmware_bin, size_t(BinaryData::firmware_binSize)), 0);
}

TEST_F(DeviceTest, CancelledUpdateReportsFailureAndMonitorsAgain)
{
    startMonitoring(); // no console: the update waits for one
    manager().startFirmwareUpdate();
    TestSupport::pumpFor(200);
    // With no console to wait for, asking the device thread to exit is what ends the update here.
    manager().deviceThread->signalThreadShouldExit();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return manager().updateFinished.load() != 0; }, 3000));
    EXPECT_EQ(manager().updateSucceeded.load(), 0);
    EXPECT_EQ(manager().mode.load(), 1);
    // The manager still has a device thread afterwards, because monitoring resumes.
    EXPECT_NE(manager().deviceThread, nullptr);
}

TEST_F(DeviceTest, ConnectionChangeNotYetToldDoesNotEndAnUpdateJustStarted)
{
    connectConsole();
    console->unplug();
    juce::Thread::sleep(400); // the monitor notices; its wake-up waits for the message loop
    manager().startFirmwareUpdate();
    TestSupport::pumpFor(400);
    // The stale disconnect, delivered once the loop is pumped, does not end the update: the thread
    // keeps running and no finish is reported.
    EXPECT_EQ(manager().mode.load(), 2);
    EXPECT_EQ(manager().updateFinished.load(), 0);
    ASSERT_NE(manager().deviceThread, nullptr);
    EXPECT_TRUE(manager().deviceThread->isThreadRunning());
}

TEST(DeviceFirmwareVersion, ComparisonWithTheImage)
{
    struct Case
    {
        VersionRecord console, image;
        bool beta, outdated;
    };
    const VersionRecord image { 2, 1, 2, 12 };
    // In these rows, console extra 0 is not outdated against 2.1.2 extra 12, while extra 5 is and
    // extra 13 is not. Image extra 0 makes a console's extra 3 outdated. Against extra 4, console
    // extra 2 is outdated only without the beta flag, and console extra 0 is outdated with it.
    const Case cases[] = {
        { { 2, 1, 2, 0 }, image, false, false },
        { { 2, 1, 2, 5 }, image, false, true },
        { { 2, 1, 2, 12 }, image, false, false },
        { { 2, 1, 2, 13 }, image, false, false },
        { { 2, 1, 1, 0 }, image, false, true },
        { { 2, 2, 0, 0 }, image, false, false },
        { VersionRecord::unknown(), image, false, false },
        { { 2, 1, 2, 3 }, { 2, 1, 2, 0 }, false, true },
        { { 2, 1, 0, 0 }, { 2, 1, 0, 4 }, true, true },
        { { 2, 1, 0, 2 }, { 2, 1, 0, 4 }, true, false },
        { { 2, 1, 0, 2 }, { 2, 1, 0, 4 }, false, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsoleProtocol::isVersionOutdated(c.console, c.image, c.beta), c.outdated)
            << int(c.console.major) << "." << int(c.console.minor) << "." << int(c.console.patch) << " extra "
            << int(c.console.extra) << " against " << int(c.image.major) << "." << int(c.image.minor) << "."
            << int(c.image.patch) << " extra " << int(c.image.extra) << (c.beta ? " (beta)" : "");
}

TEST(DeviceFirmwareVersion, EmbeddedImageIsVersion212Extra12)
{
    ConsoleProtocol protocol;
    EXPECT_EQ(protocol.getImageVersion(), (VersionRecord { 2, 1, 2, 12 }));
    // 2064384 bytes are the 504 pages of 4096 bytes that the flashing test erases.
    EXPECT_EQ(protocol.imageLength, 2064384u);
    protocol.firmwareVersion = VersionRecord { 2, 1, 2, 5 };
    EXPECT_TRUE(protocol.isFirmwareOutdated());
    protocol.setFirmwareImage(nullptr, 0, {});
    EXPECT_TRUE(protocol.isFirmwareOutdated()); // against FF.FF.FF
    protocol.firmwareVersion = VersionRecord::unknown();
    // An unknown console version is never reported outdated, even against the empty image.
    EXPECT_FALSE(protocol.isFirmwareOutdated());
}
