#pragma once

#include "firmware/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The few platform operations the HID transport needs. The real backend sits
// on hidapi; the virtual console implements the same interface so that the
// whole device stack runs without hardware.

struct HidInterfaceInfo
{
    std::string path;                // exactly as enumerated
    std::uint16_t releaseNumber = 0; // USB device release (bcdDevice)
};

// One open interface. Reads and writes move one whole report whose first
// byte is the report identifier.
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    // Bytes written, or -1 on failure (including a timeout).
    virtual int write(const std::uint8_t* report, std::size_t length, int timeoutMs) = 0;

    // Bytes read, 0 when nothing arrived within the timeout, -1 on failure.
    virtual int read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) = 0;

    // The raw report descriptor; empty when it cannot be read.
    virtual std::vector<std::uint8_t> reportDescriptor() = 0;

    // The longest report of each kind, with its identifier byte: counted from
    // the descriptor, unless the system says them itself.
    virtual ReportLengths reportLengths()
    {
        const auto descriptor = reportDescriptor();
        return parseReportLengths(descriptor.data(), descriptor.size());
    }
};

// Tells the presence monitor that interfaces may have come or gone, so that
// it need not scan the bus while nothing changes.
class HidChangeMonitor
{
public:
    virtual ~HidChangeMonitor() = default;

    // Blocks for up to timeoutMs; true when interfaces may have changed.
    virtual bool waitForChange(int timeoutMs) = 0;

    // Makes a wait in progress (or the next one) return at once.
    virtual void interrupt() = 0;
};

class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Present interfaces with this vendor and product id, in enumeration order.
    virtual std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;

    // Null when the path cannot be opened for reading and writing.
    virtual std::unique_ptr<HidConnection> open(const std::string& path) = 0;

    // Null when nothing reports changes: the presence monitor then polls.
    virtual std::unique_ptr<HidChangeMonitor> createChangeMonitor() { return nullptr; }
};
