// The hub is created before the presence monitor, so the framework deletes
// the monitor (and the protocol object it owns) first.

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "podcastercomms/PodcastComms.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(HubShutdown, DeletingTheMonitorFirstStopsTheHubsQueuesBeforeTheProtocolGoes)
{
    auto console = TestSupport::connectVirtualConsole();
    console->plugIn(VirtualConsole::Identity::firstProduct);

    auto* hub = PodcastComms::getInstance(); // first, as in the application
    DeviceManager::getInstance()->startMonitoring();
    ASSERT_TRUE(TestSupport::pumpUntil([hub] { return hub->isConnected(); }));

    // Slow replies keep a long queue of reads running while the monitor goes.
    console->setLatencyMicroseconds(2000);
    hub->refreshSoundboard();
    ASSERT_GT(hub->getPendingDeviceJobs(), 100);

    DeviceManager::deleteInstance();
    EXPECT_EQ(hub->getPendingDeviceJobs(), 0) << "no hub job may outlive the protocol object";

    hub->refreshSoundboard();
    EXPECT_EQ(hub->getPendingDeviceJobs(), 0) << "a stopped hub takes no more console work";

    PodcastComms::deleteInstance();
    HidTransport::setBackend(nullptr);
}
