#pragma once

#include "firmware/HidBackend.h"

// The platform layer: hidapi for enumeration and report I/O on both systems
// (its hidraw flavour on Linux, its Windows backend there). hidapi 0.13 has no
// call for the report descriptor: Linux reads it with the hidraw ioctls;
// Windows tells the report lengths themselves (HidP_GetCaps).
// hid_init runs once, on first use.
class HidapiBackend : public HidBackend
{
public:
    HidapiBackend();
    ~HidapiBackend() override;

    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<HidConnection> open(const std::string& path) override;
    std::unique_ptr<HidChangeMonitor> createChangeMonitor() override;

    // Reads the descriptor of a hidraw node (e.g. /dev/hidraw3); empty on
    // failure, and on Windows.
    static std::vector<std::uint8_t> readReportDescriptor(const std::string& hidrawPath);
    // The lengths the system gives the interface's reports; zero where they
    // are counted from the descriptor instead (Linux).
    static ReportLengths readReportLengths(const std::string& path);
};
