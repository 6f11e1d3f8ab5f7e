/*
 * Exercises the device layer against the fixture's virtual console, and the platform backend with
 * no hardware attached. parseReportLengths turns a HID report descriptor into the longest input
 * and output report lengths. openHidDevice scans for a product and either only reports whether it
 * is present or opens it into a HidDevice. In both modes it tells whether it found the caller's
 * own device, another one or none. An opened HidDevice reads and writes reports under a fixed
 * timeout, and lastReadWasError separates a timeout from a lost device.
 */
#include "DeviceTestFixture.h"

#include "firmware/ConsoleIds.h"
#include "firmware/HidapiBackend.h"
#include "firmware/ReportDescriptor.h"

namespace
{
// Report 1 in: 2 bytes; report 2 out: 9 bytes, in a pushed and popped state;
// report 3 out: 3 x 16 bits; a long item that must be skipped.
const std::uint8_t kDescriptor[] = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0x75, 0x08, 0x85, 0x01, 0x95, 0x02, 0x81, 0x02,
    0xA4, 0x85, 0x02, 0x95, 0x09, 0x91, 0x02, 0xB4,
    0xFE, 0x02, 0x00, 0xAA, 0xBB,
    0x85, 0x03, 0x75, 0x10, 0x95, 0x03, 0x91, 0x02,
    0xC0
};
} // namespace

TEST(DeviceReportDescriptor, LengthsAreTheLongestReportOfEachKindPlusItsIdentifier)
{
    const auto lengths = parseReportLengths(kDescriptor, sizeof(kDescriptor));
    EXPECT_EQ(lengths.output, 10u); // report 2: 9 bytes; report 3: 6 bytes
    EXPECT_EQ(lengths.input, 3u);

    // A zero-length descriptor gives zero lengths rather than failing.
    EXPECT_EQ(parseReportLengths(kDescriptor, 0).output, 0u);
    // A descriptor cut short in the middle of an item is read as far as it goes.
    EXPECT_EQ(parseReportLengths(kDescriptor, 16).input, 3u);
}

TEST_F(DeviceTest, OpeningTakesLengthsFromTheDescriptorAndTheReleaseNumber)
{
    console->setFirmwareRelease(0x1212);
    console->plugIn();
    HidDevice device;
    // The caller's device was empty before the scan, so opening the console is reported as
    // hidScanOther, not hidScanSame.
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, true), hidScanOther);
    ASSERT_TRUE(device.isOpen());
    EXPECT_EQ(device.outputReportLength, 2049u);
    EXPECT_EQ(device.inputReportLength, 2049u);
    // The release number set on the virtual console comes back as versionNumber.
    EXPECT_EQ(device.versionNumber, 0x1212);
    EXPECT_TRUE(device.path.startsWith("/dev/hidraw-virtual"));

    // Replugging under the bootloader identity brings its own descriptor, so its input and output
    // lengths differ from each other and from the first product's.
    console->plugIn(VirtualConsole::Identity::bootloader);
    HidDevice boot;
    EXPECT_EQ(openHidDevice(ConsoleIds::kBootloaderProductId, boot, true), hidScanOther);
    EXPECT_EQ(boot.outputReportLength, 1025u);
    EXPECT_EQ(boot.inputReportLength, 65u);
}

TEST_F(DeviceTest, PresenceTestOpensNothingAndTellsSameOtherOrNone)
{
    console->plugIn();
    HidDevice device;
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, false), hidScanOther);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(openHidDevice(ConsoleIds::kSecondProductId, device, false), hidScanNone);

    ASSERT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, true), hidScanOther);
    const auto path = device.path;
    // With the device open, a presence scan that finds the same path reports hidScanSame.
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, false), hidScanSame);

    // An opening scan keeps the caller's device as it is.
    auto* connectionBefore = device.connection.get();
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, true), hidScanSame);
    EXPECT_EQ(device.connection.get(), connectionBefore);
    EXPECT_EQ(device.path, path);

    // Replugged under a new node: another interface, not ours.
    console->plugIn();
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, false), hidScanOther);
    console->unplug();
    EXPECT_EQ(openHidDevice(ConsoleIds::kFirstProductId, device, false), hidScanNone);
}

TEST_F(DeviceTest, WriteWithoutReportLengthFailsWithoutTouchingTheDevice)
{
    console->plugIn();
    HidDevice device;
    openHidDevice(ConsoleIds::kFirstProductId, device, true);
    // Zeroing the length forces writeReport to refuse before any transfer; the host write count
    // shows nothing reached the console.
    device.outputReportLength = 0;
    const juce::uint8 data[64] {};
    EXPECT_FALSE(device.writeReport(5, data, 64));
    EXPECT_EQ(console->getHostWriteCount(), 0);
}

TEST_F(DeviceTest, ReadTimesOutAfterTwoSecondsAndFailsAtOnceWhenUnplugged)
{
    console->plugIn();
    HidDevice device;
    openHidDevice(ConsoleIds::kFirstProductId, device, true);
    juce::uint8 data[64];
    juce::uint8 id = 0;

    auto start = juce::Time::currentTimeMillis();
    // Nothing is queued for the host, so the read waits out kIoTimeoutMs, and a timeout does not
    // count as an error.
    EXPECT_FALSE(device.readReport(data, 64, id));
    EXPECT_FALSE(device.lastReadWasError());
    const auto waited = millisecondsSince(start);
    // The bounds allow 10 ms of early timer rounding and up to 500 ms of scheduling delay.
    EXPECT_GE(waited, HidDevice::kIoTimeoutMs - 10);
    EXPECT_LT(waited, HidDevice::kIoTimeoutMs + 500);

    console->unplug();
    start = juce::Time::currentTimeMillis();
    EXPECT_FALSE(device.readReport(data, 64, id));
    EXPECT_TRUE(device.lastReadWasError());
    EXPECT_FALSE(device.writeReport(5, data, 64));
    // Both calls together must return well inside the timeout, so an unplugged device fails
    // without waiting.
    EXPECT_LT(millisecondsSince(start), 250);
}

TEST(DeviceHidapiBackend, FindsNoConsoleOnThisMachineAndNoDescriptorForAMissingNode)
{
    // Only the platform layer's failure paths can run without the hardware.
    HidapiBackend backend;
    // An empty enumeration, a null open and an empty descriptor are the failure results callers of
    // the backend must handle.
    EXPECT_TRUE(backend.enumerate(ConsoleIds::kVendorId, ConsoleIds::kBootloaderProductId).empty());
    EXPECT_EQ(backend.open("/dev/hidraw-missing"), nullptr);
    EXPECT_TRUE(HidapiBackend::readReportDescriptor("/dev/hidraw-missing").empty());
}
