/*
 * Wraps a udev netlink monitor filtered to the hidraw subsystem, plus an eventfd, behind the
 * HidChangeMonitor interface. create acquires each handle in turn and returns null when any step
 * fails, freeing what it had through Handles. waitForChange polls both descriptors; interrupt
 * wakes a waiter from another thread by writing to the eventfd.
 */
#include "firmware/UdevHidrawMonitor.h"

#include <libudev.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

struct UdevHidrawMonitor::Handles
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int wakeFd = -1; // eventfd written by interrupt()

    // Releases in reverse order of acquisition, the monitor before the context it came from;
    // handles a failed create never set are skipped.
    ~Handles()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
        if (context != nullptr)
            udev_unref(context);
    }
};

std::unique_ptr<UdevHidrawMonitor> UdevHidrawMonitor::create()
{
    auto handles = std::make_unique<Handles>();
    handles->context = udev_new();
    if (handles->context == nullptr)
        return nullptr;

    // "udev", not "kernel": events arrive after the rules ran, so the node
    // already carries the permissions the user needs to open it.
    handles->monitor = udev_monitor_new_from_netlink(handles->context, "udev");
    if (handles->monitor == nullptr
        || udev_monitor_filter_add_match_subsystem_devtype(handles->monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(handles->monitor) < 0)
        return nullptr;

    handles->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (handles->wakeFd < 0)
        return nullptr;

    return std::unique_ptr<UdevHidrawMonitor>(new UdevHidrawMonitor(std::move(handles)));
}

UdevHidrawMonitor::UdevHidrawMonitor(std::unique_ptr<Handles> h) : handles(std::move(h)) {}

UdevHidrawMonitor::~UdevHidrawMonitor() = default;

bool UdevHidrawMonitor::waitForChange(int timeoutMs)
{
    // An EINTR retry restarts poll with the full timeout again.
    pollfd fds[2] = { { udev_monitor_get_fd(handles->monitor), POLLIN, 0 }, { handles->wakeFd, POLLIN, 0 } };
    int ready = 0;
    do
        ready = ::poll(fds, 2, timeoutMs);
    while (ready < 0 && errno == EINTR);

    // Timeout or poll error: reported as no change.
    if (ready <= 0)
        return false;

    // Reading the eventfd resets its counter, so several interrupts before one wait cost a single
    // wake-up; a wake alone returns false.
    if ((fds[1].revents & POLLIN) != 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(handles->wakeFd, &count, sizeof count);
    }

    bool changed = false;
    if ((fds[0].revents & POLLIN) != 0)
    {
        // Take every event that is waiting: one scan answers them all.
        while (auto* device = udev_monitor_receive_device(handles->monitor))
        {
            udev_device_unref(device);
            changed = true;
            // A zero-timeout poll checks whether another event is queued, so the loop ends once
            // the queue is empty instead of waiting on the socket.
            pollfd more { udev_monitor_get_fd(handles->monitor), POLLIN, 0 };
            if (::poll(&more, 1, 0) <= 0)
                break;
        }
    }
    return changed;
}

void UdevHidrawMonitor::interrupt()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(handles->wakeFd, &one, sizeof one);
}
