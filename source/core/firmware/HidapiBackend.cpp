#include "firmware/HidapiBackend.h"

#include "firmware/UdevHidrawMonitor.h"

#include <hidapi.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
        return hid_read_timeout(device, buffer, capacity, timeoutMs);
    }

    std::vector<std::uint8_t> reportDescriptor() override { return HidapiBackend::readReportDescriptor(path); }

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
    for (auto* info = list; info != nullptr; info = info->next)
        if (info->vendor_id == vendorId && info->product_id == productId && info->path != nullptr)
            found.push_back({ info->path, info->release_number });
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

std::vector<std::uint8_t> HidapiBackend::readReportDescriptor(const std::string& hidrawPath)
{
    const int fd = ::open(hidrawPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};

    std::vector<std::uint8_t> bytes;
    int size = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE)
    {
        hidraw_report_descriptor descriptor {};
        descriptor.size = std::uint32_t(size);
        if (ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
            bytes.assign(descriptor.value, descriptor.value + size);
    }
    ::close(fd);
    return bytes;
}

std::unique_ptr<HidChangeMonitor> HidapiBackend::createChangeMonitor() { return UdevHidrawMonitor::create(); }
