#pragma once

// What the hub needs of the component that runs the console's status and
// effects polling: to pause and resume it, and to ask whether it runs.
class DevicePollingOwner
{
public:
    virtual ~DevicePollingOwner() = default;
    virtual void setDevicePolling(bool on) = 0;
    virtual bool isDevicePollingActive() const = 0;
};
