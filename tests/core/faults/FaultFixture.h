#pragma once

// The hub, the presence monitor and the headless front end against one
// virtual console, wired the way the main component wires them: every
// presence report reaches the hub's setConnected, so an unplug and a replug
// in the middle of an operation play out as they would in the application.

#include "firmware/bellhaven.h"
#include "soundboard/PadState.h"
#include "utils/SoundCache.h"

#include "support/SoundboardFixture.h"

#include <gtest/gtest.h>

namespace FaultSupport
{
// Stands in for the main component's presence handling.
class HubConnector : public DeviceManagerListener
{
public:
    void deviceStatusChanged(juce::String, bool connected) override
    {
        ++reports;
        PodcastComms::getInstance()->setConnected(connected);
    }

    int reports = 0; // message thread only
};

inline VirtualConsole::Pad soundPad(const juce::String& name, int channels, juce::uint32 frames, int seed)
{
    VirtualConsole::Pad pad;
    pad.name = name;
    pad.red = juce::uint8(seed * 37);
    pad.green = juce::uint8(seed * 11 + 5);
    pad.blue = juce::uint8(200 - seed);
    pad.playMode = seed % 5;
    pad.looped = seed % 2 == 1;
    pad.channels = channels;
    pad.frames = frames;
    pad.samples.resize(size_t(frames) * size_t(channels) * 2);
    juce::Random random(seed);
    for (auto& byte : pad.samples)
        byte = juce::uint8(random.nextInt(256));
    return pad;
}

class FaultTest : public TestSupport::SoundboardTest
{
protected:
    static void SetUpTestSuite()
    {
        TestSupport::SoundboardTest::SetUpTestSuite();
        console->setRebootDelayMs(50);
    }

    void SetUp() override
    {
        if (! console->isPluggedIn())
            console->plugIn(VirtualConsole::Identity::firstProduct);
        TestSupport::SoundboardTest::SetUp();
        DeviceManager::getInstance()->addListener(&connector);
        deleteSoundsCache();
        behaviour.clearMessages();
    }

    void TearDown() override
    {
        console->clearFaults();
        console->setWriteObserver({});
        DeviceManager::getInstance()->removeListener(&connector);
        TestSupport::SoundboardTest::TearDown();
    }

    // Waits for the device queue to run dry; a job may itself wait for replies
    // up to the protocol's deadlines, so this outlasts waitForPendingJobs' 5 s.
    static bool drainHub(int timeoutMs = 30000)
    {
        return TestSupport::pumpUntil([] { return hub().waitForPendingJobs() && hub().getPendingDeviceJobs() == 0; }, timeoutMs);
    }

    // Puts the console back on the cable and waits until the hub has been told
    // and has read everything again, as after a user replugs the cable.
    void reconnect(VirtualConsole::Identity identity = VirtualConsole::Identity::firstProduct)
    {
        ASSERT_TRUE(TestSupport::pumpUntil([] { return ! hub().isConnected(); }, 3000)) << "the monitor sees the unplug";
        const int before = connector.reports;
        console->clearFaults();
        console->plugIn(identity);
        ASSERT_TRUE(TestSupport::pumpUntil([this, before] { return connector.reports > before && hub().isConnected(); }, 3000));
        ASSERT_TRUE(drainHub());
        TestSupport::pumpFor(20);
    }

    // Every pad attribute and bank name of the hub's model against the console.
    static void expectModelIsTheConsole()
    {
        for (int i = 0; i < VirtualConsole::kPads; ++i)
        {
            SCOPED_TRACE("pad " + std::to_string(i));
            const auto pad = console->getPad(i);
            const auto model = hub().soundboard.getPad(i);
            EXPECT_EQ(model.name, pad.name);
            EXPECT_EQ(model.colour, ConsoleProtocol::toOpaqueColour(pad.red, pad.green, pad.blue));
            EXPECT_EQ(model.playMode, pad.playMode);
            EXPECT_EQ(model.looped, pad.looped);
            EXPECT_EQ(model.jingleSize, int(pad.samples.size()));
            const auto crc = pad.channels == 0 ? 0u : console->soundCrc(i);
            EXPECT_EQ(model.soundKey, makeSoundKey(crc, juce::uint32(pad.samples.size())));
        }
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            EXPECT_EQ(hub().soundboard.getBankName(b), console->getBankName(b)) << "bank " << b;
    }

    // Unplugs the console when the host has written `count` more reports of
    // the given identifier (0 = any report).
    void unplugAfter(int count, juce::uint8 reportId = 0)
    {
        auto remaining = std::make_shared<std::atomic<int>>(count);
        auto target = console;
        console->setWriteObserver([remaining, reportId, target](const juce::uint8* report, size_t)
                                  {
                                      if (reportId != 0 && report[0] != reportId)
                                          return;
                                      if (remaining->fetch_sub(1) == 1)
                                          target->unplug();
                                  });
    }

    HubConnector connector;
};
} // namespace FaultSupport
