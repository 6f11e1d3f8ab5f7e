/*
 * Implements HidBackend on hidapi. enumerate copies each matching path and release number out of
 * hidapi's list, and open wraps the handle in a HidapiConnection that closes it on destruction.
 * Report lengths come from the system when it gives an output length, and otherwise from parsing
 * the report descriptor.
 */
#include "firmware/HidapiBackend.h"

#include <hidapi.h>

namespace
{
class HidapiConnection : public HidConnection
{
public:
    HidapiConnection(hid_device* deviceToUse, std::string pathToUse)
        : device(deviceToUse), path(std::move(pathToUse))
    {
    }

    ~HidapiConnection() override { hid_close(device); }

    int write(const std::uint8_t* report, std::size_t length, int) override
    {
        // hidraw writes are bounded by the kernel's own USB timeout; hidapi
        // offers no shorter one.
        return hid_write(device, report, length);
    }

    int read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override
    {
        // hid_read_timeout returns 0 on timeout and -1 on error, which is the convention
        // HidConnection::read promises.
        return hid_read_timeout(device, buffer, capacity, timeoutMs);
    }

    std::vector<std::uint8_t> reportDescriptor() override { return HidapiBackend::readReportDescriptor(path); }

    ReportLengths reportLengths() override
    {
        const auto fromSystem = HidapiBackend::readReportLengths(path);
        // An output length of 0 means the system gave none, so the descriptor is parsed instead.
        return fromSystem.output != 0 ? fromSystem : HidConnection::reportLengths();
    }

private:
    hid_device* device;
    std::string path;
};
} // namespace

HidapiBackend::HidapiBackend() { hid_init(); }

HidapiBackend::~HidapiBackend() = default; // hid_exit would pull the rug from other users

std::vector<HidInterfaceInfo> HidapiBackend::enumerate(std::uint16_t vendorId, std::uint16_t productId)
{
    std::vector<HidInterfaceInfo> found;
    auto* list = hid_enumerate(vendorId, productId);
    // The ids are checked again and entries without a path are skipped, since hidapi treats an id
    // of 0 as matching any device.
    for (auto* info = list; info != nullptr; info = info->next)
        if (info->vendor_id == vendorId && info->product_id == productId && info->path != nullptr)
            found.push_back({ info->path, info->release_number });
    // The strings were already copied into found, so the list can be freed before returning.
    hid_free_enumeration(list);
    return found;
}

std::unique_ptr<HidConnection> HidapiBackend::open(const std::string& path)
{
    auto* device = hid_open_path(path.c_str());
    if (device == nullptr)
        return nullptr;
    return std::make_unique<HidapiConnection>(device, path);
}
