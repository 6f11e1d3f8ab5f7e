#pragma once

#include "firmware/HidBackend.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// One opened HID interface of the console. Reads and writes are bounded by
// kIoTimeoutMs; callers serialise them (the protocol's ioLock), so one
// device never has two transfers in flight.
class HidDevice
{
public:
    static constexpr int kIoTimeoutMs = 2000;

    HidDevice() = default;
    ~HidDevice();
    HidDevice(HidDevice&&) noexcept;
    HidDevice& operator=(HidDevice&&) noexcept;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    bool isOpen() const noexcept { return connection != nullptr; }

    // Closes the handle and empties the path; lengths and version are kept.
    void close();

    bool writeReport(juce::uint8 reportId, const juce::uint8* data, int length);
    bool readReport(juce::uint8* data, int length, juce::uint8& reportId, int timeoutMs = kIoTimeoutMs);

    // Throws away input reports already waiting, without waiting for more.
    // Replies carry no sequence number, so a reply that arrived after its
    // asker gave up can only be told apart by arriving before the next request.
    void discardPendingReports();

    // Reads and throws away reports until none has come for quietMs (or
    // mostMs have passed, or the device has gone): after a reply that never
    // came, the straggler may still be on its way.
    void drainUntilQuiet(int quietMs, int mostMs);

    // The last read failed with an error rather than a timeout: on hidraw that
    // means the interface has gone away and will not answer again.
    bool lastReadWasError() const noexcept { return readError; }

    juce::String path;                    // as enumerated, letter case unchanged
    juce::uint16 versionNumber = 0;       // USB release number, 0 until read
    juce::uint32 outputReportLength = 0;  // identifier byte included, 0 until known
    juce::uint32 inputReportLength = 0;   // identifier byte included, 0 until known
    std::unique_ptr<HidConnection> connection; // null when closed

private:
    std::vector<juce::uint8> writeBuffer, readBuffer;
    bool readError = false;
};

// Process-wide choice of the platform layer: hidapi unless a test, benchmark
// or the demo application installs another one (the virtual console).
namespace HidTransport
{
void setBackend(std::shared_ptr<HidBackend> backend);
std::shared_ptr<HidBackend> getBackend();
} // namespace HidTransport

// Result of a scan: no interface, another matching interface, or the caller's own.
enum HidScanResult
{
    hidScanNone = 0,
    hidScanOther = 1,
    hidScanSame = 2
};

// Interfaces are matched by vendor and product id as the backend enumerates
// them. With openFound false nothing is opened (a presence test). With
// openFound true the caller's device stays as it is when its path is still
// present, and otherwise becomes the first matching interface that opens.
int scanHidDevices(juce::uint16 vendorId, juce::uint16 productId, HidDevice& device, bool openFound);
int openHidDevice(juce::uint16 productId, HidDevice& device, bool openFound);

// The paths the last opening scan opened or found open; device thread only.
const juce::StringArray& openHidDevices();
void forgetHidDevice(const juce::String& path);
