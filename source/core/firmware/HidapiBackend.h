#pragma once

#include "firmware/HidBackend.h"

// The Linux platform layer: hidapi's hidraw flavour for enumeration and
// report I/O, the hidraw ioctls for the report descriptor (hidapi 0.13 has no
// call for it). hid_init runs once, on first use.
class HidapiBackend : public HidBackend
{
public:
    HidapiBackend();
    ~HidapiBackend() override;

    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<HidConnection> open(const std::string& path) override;
    std::unique_ptr<HidChangeMonitor> createChangeMonitor() override;

    // Reads the descriptor of a hidraw node (e.g. /dev/hidraw3); empty on failure.
    static std::vector<std::uint8_t> readReportDescriptor(const std::string& hidrawPath);
};
