/*
 * Finds, opens and talks to the console's HID interfaces through one process-wide backend.
 * scanHidDevices enumerates matching interfaces through that backend, opens the first new one with
 * openInterface, and moves it into the caller's HidDevice. It also records the paths in a list
 * used only on the device thread. Each HidDevice owns one HidConnection and pads or clips reports
 * to the lengths learned at open. readReport leaves readError set, so callers can tell a vanished
 * interface from a timeout.
 */
#include "firmware/HidTransport.h"

#include "diagnostics/DebugPrint.h"
#include "firmware/ConsoleIds.h"
#include "firmware/HidapiBackend.h"
#include "firmware/ReportDescriptor.h"

#include <cstring>
#include <mutex>

namespace
{
std::mutex backendMutex;
// getBackend hands out shared_ptr copies, so a backend that setBackend replaces stays alive until
// the last scan holding it finishes.
std::shared_ptr<HidBackend> currentBackend; // guarded by backendMutex

juce::StringArray& openList()
{
    static juce::StringArray list; // device thread only
    return list;
}

bool openInterface(HidBackend& backend, const HidInterfaceInfo& info, HidDevice& out)
{
    auto connection = backend.open(info.path);
    if (connection == nullptr)
        return false;

    const auto lengths = connection->reportLengths();
    debugPrint("report size %d", int(lengths.output));

    // out is closed only after the new connection has opened, so a failed open leaves the caller's
    // device as it was.
    out.close();
    out.connection = std::move(connection);
    out.path = juce::String::fromUTF8(info.path.c_str());
    out.outputReportLength = lengths.output;
    out.inputReportLength = lengths.input;
    out.versionNumber = info.releaseNumber;
    return true;
}
} // namespace

HidDevice::~HidDevice() { close(); }

HidDevice::HidDevice(HidDevice&& other) noexcept { *this = std::move(other); }

HidDevice& HidDevice::operator=(HidDevice&& other) noexcept
{
    if (this != &other)
    {
        close();
        connection = std::move(other.connection);
        path = std::move(other.path);
        // The moved-from device is left with no connection, path or error, so it reads as closed.
        other.path = {};
        versionNumber = other.versionNumber;
        outputReportLength = other.outputReportLength;
        inputReportLength = other.inputReportLength;
        readError = other.readError;
        other.readError = false;
    }
    return *this;
}

void HidDevice::close()
{
    connection.reset();
    path = {};
    readError = false;
}

bool HidDevice::writeReport(juce::uint8 reportId, const juce::uint8* data, int length)
{
    if (outputReportLength == 0 || connection == nullptr)
        return false;

    const auto total = size_t(outputReportLength);
    // The payload is clipped to the report length minus the identifier byte. With an output length
    // of 65, 100 bytes send 64, while 10 bytes send 10 followed by 54 zeros.
    const auto payload = std::min(size_t(std::max(length, 0)), total - 1);
    writeBuffer.resize(total);
    writeBuffer[0] = reportId;
    std::memcpy(writeBuffer.data() + 1, data, payload);
    std::memset(writeBuffer.data() + 1 + payload, 0, total - 1 - payload);

    // Any positive count counts as success, even a short write.
    return connection->write(writeBuffer.data(), total, kIoTimeoutMs) > 0;
}

bool HidDevice::readReport(juce::uint8* data, int length, juce::uint8& reportId, int timeoutMs)
{
    // A missing connection counts as an error; a known connection with no input length fails
    // without setting the error flag.
    readError = connection == nullptr;
    if (connection == nullptr || inputReportLength == 0)
        return false;

    readBuffer.resize(size_t(inputReportLength));
    const int received = connection->read(readBuffer.data(), readBuffer.size(), timeoutMs);
    readError = received < 0;
    if (received <= 0)
        return false;

    // Like the platform layer we stand in for, a short report is not an error:
    // the caller sees what arrived and zeros after it.
    reportId = readBuffer[0];
    const auto wanted = size_t(std::max(length, 0));
    // received includes the identifier byte. With 9 bytes received and length 64, 8 bytes are
    // copied and 56 are zeroed.
    const auto available = std::min(wanted, size_t(received - 1));
    std::memcpy(data, readBuffer.data() + 1, available);
    std::memset(data + available, 0, wanted - available);
    return true;
}

void HidDevice::discardPendingReports()
{
    if (connection == nullptr || inputReportLength == 0)
        return;

    // Bounded, so a console that floods reports cannot hold the caller here.
    constexpr int kMostReportsDiscarded = 256;
    readBuffer.resize(size_t(inputReportLength));
    for (int i = 0; i < kMostReportsDiscarded; ++i)
    {
        // A timeout of 0 takes only reports already queued and never waits.
        const int received = connection->read(readBuffer.data(), readBuffer.size(), 0);
        if (received <= 0)
            return;
        debugPrint("discarded stale report %d", int(readBuffer[0]));
    }
}

void HidDevice::drainUntilQuiet(int quietMs, int mostMs)
{
    if (connection == nullptr || inputReportLength == 0)
        return;

    readBuffer.resize(size_t(inputReportLength));
    const auto start = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps this right across a wrap of the millisecond counter.
    while (juce::Time::getMillisecondCounter() - start < juce::uint32(mostMs))
    {
        const int received = connection->read(readBuffer.data(), readBuffer.size(), quietMs);
        if (received <= 0)
            return;
        debugPrint("discarded late report %d", int(readBuffer[0]));
    }
}

void HidTransport::setBackend(std::shared_ptr<HidBackend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex);
    currentBackend = std::move(backend);
}

std::shared_ptr<HidBackend> HidTransport::getBackend()
{
    std::lock_guard<std::mutex> lock(backendMutex);
    // The hidapi backend is created on first use when nobody has installed one.
    if (currentBackend == nullptr)
        currentBackend = std::make_shared<HidapiBackend>();
    return currentBackend;
}

int scanHidDevices(juce::uint16 vendorId, juce::uint16 productId, HidDevice& device, bool openFound)
{
    auto backend = HidTransport::getBackend();
    if (openFound)
        openList().clear();

    int result = hidScanNone;
    HidDevice firstFound;

    for (const auto& info : backend->enumerate(vendorId, productId))
    {
        const auto path = juce::String::fromUTF8(info.path.c_str());
        if (device.isOpen() && path == device.path)
        {
            result = hidScanSame;
            if (openFound)
                openList().add(path);
            continue;
        }

        if (! openFound)
        {
            result = std::max(result, int(hidScanOther));
            continue;
        }

        if (firstFound.isOpen())
        {
            // Only the first one is kept; the others only count as present.
            result = std::max(result, int(hidScanOther));
            continue;
        }

        // An interface that fails to open leaves the result unchanged, and the next one is tried.
        if (openInterface(*backend, info, firstFound))
        {
            openList().add(path);
            result = std::max(result, int(hidScanOther));
        }
    }

    // When nothing opened, the caller's device is closed and its lengths and version reset to 0.
    // When its own path was found, any interface opened here is closed as firstFound is destroyed.
    if (openFound && result != hidScanSame)
        device = std::move(firstFound);

    return result;
}

int openHidDevice(juce::uint16 productId, HidDevice& device, bool openFound)
{
    return scanHidDevices(ConsoleIds::kVendorId, productId, device, openFound);
}

const juce::StringArray& openHidDevices() { return openList(); }

void forgetHidDevice(const juce::String& path) { openList().removeString(path); }
