#pragma once

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "firmware/HidTransport.h"
#include "podcastercomms/PodcastComms.h"

#include <memory>

namespace TestSupport
{
// Puts a virtual console on the cable in place of hidapi, keeping what the
// host sends for the tests to read.
inline std::shared_ptr<VirtualConsole> connectVirtualConsole()
{
    auto console = std::make_shared<VirtualConsole>();
    console->recordRequests(true);
    HidTransport::setBackend(console);
    return console;
}

// Ends the presence monitor and the hub in the application's shutdown order
// (the reverse of creation: the hub is made first) and takes the console off
// the cable.
inline void releaseConsoleStack(std::shared_ptr<VirtualConsole>& console)
{
    DeviceManager::deleteInstance();
    PodcastComms::deleteInstance();
    HidTransport::setBackend(nullptr);
    console.reset();
}
} // namespace TestSupport
