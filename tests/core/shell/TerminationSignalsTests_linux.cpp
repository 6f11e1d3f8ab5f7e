// SIGTERM, SIGHUP and SIGINT reach the message thread through the signal bridge, and
// the handlers it replaced come back when it goes.

#include "common/TerminationSignals.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace
{
volatile std::sig_atomic_t sentinelCalls = 0;
void sentinelHandler(int) { sentinelCalls = sentinelCalls + 1; }

bool watcherThreadShows()
{
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        if (task.getChildFile("comm").loadFileAsString().trim() == TerminationSignals::kThreadName)
            return true;
    return false;
}
} // namespace

TEST(TerminationSignals, EachSignalIsOneCallOnTheMessageThreadAndTheOldHandlersReturn)
{
    struct sigaction sentinel {}, saved[3] {};
    sentinel.sa_handler = sentinelHandler;
    sigemptyset(&sentinel.sa_mask);
    const int signals[] = { SIGTERM, SIGHUP, SIGINT };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sigaction(signals[i], &sentinel, &saved[i]), 0);

    {
        juce::Array<int> received;
        bool offMessageThread = false;
        TerminationSignals bridge([&](int number) {
            received.add(number);
            offMessageThread = offMessageThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        ASSERT_TRUE(bridge.isInstalled());
        EXPECT_TRUE(TestSupport::pumpUntil(watcherThreadShows, 1000)) << "no thread named " << TerminationSignals::kThreadName;

        for (const int number : signals)
        {
            ASSERT_EQ(std::raise(number), 0);
            ASSERT_TRUE(TestSupport::pumpUntil([&] { return received.contains(number); })) << "signal " << number;
        }
        TestSupport::pumpFor(50);
        EXPECT_EQ(received, juce::Array<int>({ SIGTERM, SIGHUP, SIGINT }));
        EXPECT_FALSE(offMessageThread);
        EXPECT_EQ(sentinelCalls, 0);
    }

    // The bridge gone, its watcher ends and the signals go where they went before.
    EXPECT_TRUE(TestSupport::pumpUntil([] { return ! watcherThreadShows(); }, 1000));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(sentinelCalls, 3);
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &saved[i], nullptr);
}

// The command-line tools' message thread is busy with the very work a
// signal must stop, so the call is made where the signal is read.
TEST(TerminationSignals, AToolHearsTheSignalWhileItsMessageThreadIsBusy)
{
    std::atomic<int> received { 0 };
    TerminationSignals bridge([&](int number) { received = number; }, TerminationSignals::Delivery::onWatcherThread);
    ASSERT_TRUE(bridge.isInstalled());
    ASSERT_EQ(std::raise(SIGINT), 0);
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (received.load() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(1); // no message loop runs here
    EXPECT_EQ(received.load(), SIGINT);
}
