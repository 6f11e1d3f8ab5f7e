#pragma once

#include "firmware/HidBackend.h"

// Learns of hidraw nodes coming and going from udev's netlink monitor, so the
// presence monitor scans the bus only when something changed.
class UdevHidrawMonitor : public HidChangeMonitor
{
public:
    // Null when udev cannot be reached (no udev daemon, sandbox): poll instead.
    static std::unique_ptr<UdevHidrawMonitor> create();
    ~UdevHidrawMonitor() override;

    bool waitForChange(int timeoutMs) override;
    void interrupt() override;

private:
    struct Handles;
    explicit UdevHidrawMonitor(std::unique_ptr<Handles>);

    std::unique_ptr<Handles> handles;
};
