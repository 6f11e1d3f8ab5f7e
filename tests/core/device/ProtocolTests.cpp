/*
 * Tests the request-and-reply exchanges of the console protocol against the virtual console. The
 * cases cover retries after lost replies, stray or late reports that must not be taken as answers,
 * requests the console ignores, fast failure when the cable is pulled, and exchanges from several
 * threads at once. Most exchanges run through onWorker, so the message loop keeps turning while
 * the worker blocks. The console's recorded requests and the diagnostic lines show how many
 * attempts each exchange made.
 */
#include "DeviceTestFixture.h"

#include <cstring>

namespace
{
class CapturingLogger : public juce::Logger
{
public:
    // Guarded by the lock, as lines may be added while the test reads them.
    void logMessage(const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.add(message);
    }

    juce::StringArray get()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};

// Item and pad index for reading pad 5's colour; the last two bytes stay zero.
constexpr juce::uint8 kColourParameters[4] = { ConsoleProtocol::itemPadColour, 5, 0, 0 };
} // namespace

TEST_F(DeviceTest, ReadWhoseReplyNeverComesFailsAfterThreeAttemptsWithZeros)
{
    connectConsole();
    DiagnosticCapture diagnostics;
    // Every attempt's reply is dropped, so no attempt can succeed.
    console->dropReports(ConsoleProtocol::reportReply, 3);

    juce::uint8 data[64];
    // Filled with 0xAB so the zero check below proves the failed read cleared the buffer rather
    // than leaving it untouched.
    std::memset(data, 0xAB, sizeof(data));
    bool ok = true;
    const auto start = juce::Time::currentTimeMillis();
    onWorker([&] { ok = protocol().transact(1, 3, 1, kColourParameters, data); });
    const auto elapsed = millisecondsSince(start);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::all_of(std::begin(data), std::end(data), [](juce::uint8 b) { return b == 0; }));
    // Three requests: the first attempt and two retries, each logging one await failure.
    EXPECT_EQ(console->getRequests().size(), 3u);
    EXPECT_EQ(diagnostics.get().joinIntoString("|"), "AwaitHidReport4 failed|AwaitHidReport4 failed|AwaitHidReport4 failed");
    // Each attempt waits out the 4999 ms deadline, checked before reads of up to 2000 ms.
    EXPECT_GE(elapsed, 3 * 5000);
    // The upper bound allows each attempt its deadline plus one read of up to 2000 ms, with a
    // second of slack for the whole run.
    EXPECT_LT(elapsed, 3 * 7000 + 1000);
}

TEST_F(DeviceTest, WriteIsRetriedFromItsHeaderWithTheCallersDataUnchanged)
{
    connectConsole();
    // Skip the first reply of the write, drop its final reply.
    console->dropReports(ConsoleProtocol::reportReply, 1, 1);

    juce::uint8 data[64] {};
    const char* name = "Retried";
    std::memcpy(data, name, std::strlen(name) + 1);
    const juce::uint8 parameters[4] = { ConsoleProtocol::itemPadName, 9, 0, 0 };
    bool ok = false;
    onWorker([&] { ok = protocol().transact(0, 3, 1, parameters, data); });

    EXPECT_TRUE(ok);
    const auto requests = console->getRequests();
    // Two requests: the first attempt, whose final reply was lost, and one retry.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
    {
        EXPECT_EQ(r.parameters[1], 9);
        // Both attempts carry the caller's name, so the retry resent the buffer as the caller gave
        // it.
        EXPECT_EQ(juce::String(reinterpret_cast<const char*>(r.data.data())), "Retried");
    }
    EXPECT_EQ(console->getPad(9).name, "Retried");
}

TEST_F(DeviceTest, OtherReportsWhileAReplyIsAwaitedAreDiscarded)
{
    connectConsole();
    // The console-block report arrives ahead of the reply; a single request afterwards means it
    // was skipped rather than causing a retry.
    console->injectBeforeNextReply(ConsoleProtocol::reportConsoleBlock);
    auto pad = console->getPad(5);
    juce::uint8 red = 0, green = 0, blue = 0;
    bool ok = false;
    onWorker([&] { ok = protocol().readPadColour(5, red, green, blue); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ConsoleProtocol::toOpaqueColour(red, green, blue), ConsoleProtocol::toOpaqueColour(pad.red, pad.green, pad.blue));
    EXPECT_EQ(console->getRequests().size(), 1u);
}

TEST_F(DeviceTest, LateReplyIsDiscardedAndLaterRequestsGetTheirOwnAnswers)
{
    // A reply that comes after its asker gave up must not be taken as the
    // answer to the next request, or every later reply shifts by one.
    connectConsole();
    // Known values per pad and a bank indicator of 3, so a reply shifted onto the wrong request
    // shows as a wrong value.
    console->setBankIndicator(3);
    for (int pad = 0; pad < 8; ++pad)
    {
        auto p = console->getPad(pad);
        p.playMode = pad % 6;
        p.name = "Pad " + juce::String(pad);
        console->setPad(pad, p);
    }

    // A play-mode read built by hand and sent without awaiting its reply, standing for a request
    // whose caller gave up.
    juce::uint8 header[64] {};
    const juce::uint32 magic = ConsoleProtocol::kMagic;
    std::memcpy(header, &magic, 4);
    header[4] = ConsoleProtocol::directionRead;
    header[5] = ConsoleProtocol::categoryData;
    header[6] = 1;
    header[8] = ConsoleProtocol::itemPadPlayMode;
    // The reply comes 20 ms late; the 60 ms sleep below makes sure it is queued before the next
    // request goes out.
    console->delayNextReply(20);

    juce::StringArray wrong;
    onWorker([&]
             {
                 auto& link = protocol();
                 link.sendRequestData(header); // its asker has given up
                 juce::Thread::sleep(60);      // the reply is now waiting unread

                 for (int round = 0; round < 4; ++round)
                 {
                     const int pad = round * 2;
                     int indicator = -1, mode = -1;
                     juce::String name;
                     juce::uint32 free = 0;
                     if (! link.readBankIndicator(indicator) || indicator != 3)
                         wrong.add("indicator " + juce::String(indicator));
                     if (! link.readPadPlayMode(pad, mode) || mode != pad % 6)
                         wrong.add("mode of pad " + juce::String(pad) + " " + juce::String(mode));
                     // Names are written only to odd pads and read only from even ones, so the
                     // reads still expect the original names.
                     if (! link.writePadName(pad + 1, "Renamed " + juce::String(round)))
                         wrong.add("write name " + juce::String(round));
                     if (! link.readPadName(pad, name) || name != "Pad " + juce::String(pad))
                         wrong.add("name of pad " + juce::String(pad) + " '" + name + "'");
                     if (! link.readFreeMemory(free) || free != console->getFreeMemory())
                         wrong.add("free memory " + juce::String(free));
                 }
             });

    EXPECT_TRUE(wrong.isEmpty()) << wrong.joinIntoString(", ");
    for (int round = 0; round < 4; ++round)
        EXPECT_EQ(console->getPad(round * 2 + 1).name, "Renamed " + juce::String(round));
}

TEST_F(DeviceTest, RequestWithABadMagicGetsNoReply)
{
    connectConsole();
    // The magic field is left unset, so the console counts the request as bad and sends nothing
    // back.
    juce::uint8 header[64] {};
    header[4] = 1;
    header[5] = 3;
    header[6] = 1;
    int mode = -1;
    bool ok = false;
    onWorker([&]
             {
                 protocol().sendRequestData(header);
                 ok = protocol().readPadPlayMode(4, mode);
             });
    EXPECT_EQ(console->getBadMagicCount(), 1);
    // The read that follows gets its own answer, so the ignored request left nothing to be
    // mistaken for a reply.
    EXPECT_TRUE(ok);
    EXPECT_EQ(mode, console->getPad(4).playMode);
}

// The demo's console answers status and meter polls for hours: unless a test
// asks for the record, none of them may be kept.
TEST_F(DeviceTest, ConsoleKeepsTheRequestsOnlyWhileAskedTo)
{
    // A new console without the fixture's recordRequests call, so nothing is recorded by default.
    console = std::make_shared<VirtualConsole>();
    HidTransport::setBackend(console);
    connectConsole();
    constexpr int kPolls = 500;
    int answered = 0;
    onWorker([&]
             {
                 int mode = -1;
                 for (int i = 0; i < kPolls; ++i)
                     answered += protocol().readPadPlayMode(i % 64, mode) ? 1 : 0;
             });
    EXPECT_EQ(answered, kPolls);
    // At least one host write per poll confirms the polls reached the console even though none
    // were kept.
    EXPECT_GE(console->getHostWriteCount(), kPolls);
    EXPECT_TRUE(console->getRequests().empty()) << console->getRequests().size() << " requests kept";

    console->recordRequests(true);
    onWorker([&]
             {
                 int mode = -1;
                 protocol().readPadPlayMode(9, mode);
             });
    const auto kept = console->getRequests();
    ASSERT_EQ(kept.size(), 1u);
    // parameters[1] holds the pad index, 9 here.
    EXPECT_EQ(kept[0].parameters[1], 9);
}

TEST_F(DeviceTest, WithTheConsoleUnpluggedEveryExchangeFailsAtOnce)
{
    connectConsole();
    console->unplug(); // the monitor has not noticed yet: the device is still open

    juce::uint8 status = 0;
    int mode = 0;
    bool anyOk = true;
    const auto start = juce::Time::currentTimeMillis();
    onWorker([&]
             {
                 // The || stops at the first success, so anyOk is false only if all three
                 // exchanges failed.
                 anyOk = protocol().readStatus(status) || protocol().writePadPlayMode(1, 2)
                         || protocol().readPadPlayMode(1, mode);
             });
    EXPECT_FALSE(anyOk);
    EXPECT_LT(millisecondsSince(start), 250) << "no await deadline was waited for";
}

TEST_F(DeviceTest, UnplugInTheMiddleOfAnExchangeFailsAtOnce)
{
    connectConsole();
    console->unplugAfterWrites(1); // the header goes out, then the cable is pulled

    juce::uint8 status = 0;
    bool ok = true;
    const auto start = juce::Time::currentTimeMillis();
    onWorker([&] { ok = protocol().readStatus(status); });
    EXPECT_FALSE(ok);
    EXPECT_LT(millisecondsSince(start), 250) << "no await deadline was waited for";

    // This removal is the first false, because connectConsole only saw the console arrive.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(false) == 1; }, 2000));
    console->plugIn();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return listener.count(true) == 2; }, 2000));
    // After replugging, the same protocol object works again on the new connection.
    onWorker([&] { ok = protocol().readStatus(status); });
    EXPECT_TRUE(ok);
}

TEST_F(DeviceTest, ExchangeOnTheMessageThreadIsLoggedAndStillRuns)
{
    connectConsole();
    CapturingLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    // Busy makes the status byte carry statusBusy, proving a real reply was read.
    console->setBusy(true);
    juce::uint8 status = 0;
    // Called on the message thread, not through onWorker; it is logged as an assertion but still
    // answers.
    const bool ok = protocol().readStatus(status);
    // Reset before the local logger goes out of scope, so JUCE keeps no pointer to it after it is
    // destroyed.
    juce::Logger::setCurrentLogger(nullptr);

    EXPECT_TRUE(ok);
    EXPECT_EQ(status & ConsoleProtocol::statusBusy, ConsoleProtocol::statusBusy);
    // The file as the compiler named it: a bare name, or a path with "/" on Windows.
    const auto logged = logger.get().joinIntoString("\n");
    EXPECT_TRUE(logged.contains("JUCE Assertion failure in") && logged.contains("bellhaven.cpp")) << logged;
}

TEST_F(DeviceTest, ExchangesFromSeveralThreadsNeverInterleave)
{
    // Each thread reads its own pad, so a reply meant for another shows as a wrong name.
    for (int pad : { 3, 40, 63 })
    {
        auto named = console->getPad(pad);
        named.name = "Pad " + juce::String(pad + 1);
        console->setPad(pad, named);
    }
    connectConsole();
    std::atomic<int> failures { 0 };
    auto hammer = [&](int pad)
    {
        for (int i = 0; i < 200; ++i)
        {
            juce::String name;
            if (! protocol().readPadName(pad, name) || name != "Pad " + juce::String(pad + 1))
                ++failures;
        }
    };
    onWorker([&]
             {
                 // Three threads each read their own pad 200 times; a reply crossing to another
                 // thread gives a name with the wrong number.
                 std::thread a(hammer, 3), b(hammer, 40);
                 hammer(63);
                 a.join();
                 b.join();
             });
    EXPECT_EQ(failures.load(), 0);
}
