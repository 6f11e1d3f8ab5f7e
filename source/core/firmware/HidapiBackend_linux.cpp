/*
 * Linux side of HidapiBackend: the descriptor comes straight from the hidraw node's ioctls, report
 * lengths are left to the descriptor parser, and hot-plug notices come from a udev monitor.
 */
#include "firmware/HidapiBackend.h"

#include "firmware/UdevHidrawMonitor.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::vector<std::uint8_t> HidapiBackend::readReportDescriptor(const std::string& hidrawPath)
{
    const int fd = ::open(hidrawPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};

    std::vector<std::uint8_t> bytes;
    int size = 0;
    // A size of zero, a negative one or one above the kernel limit leaves the result empty, as
    // does any failed ioctl.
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

ReportLengths HidapiBackend::readReportLengths(const std::string&)
{
    return {}; // counted from the descriptor
}
