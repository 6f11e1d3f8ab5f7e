// The cable itself: host writes and reads, and the reports the console queues for them.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

#include <ctime>
#include <utility>

using namespace VirtualConsoleWire;

namespace
{
// Measures CPU time of the calling thread only, so time spent blocked adds nothing to
// modelCpuNanoseconds.
juce::int64 threadCpuNanoseconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return juce::int64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

// Takes one host report for the session in from. A stale session, an unplugged cable or an empty
// report returns -1 without being counted.
int VirtualConsole::connectionWrite(juce::uint64 from, const std::uint8_t* report, std::size_t length)
{
    const auto cpuStart = threadCpuNanoseconds();
    WriteObserver observer;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (from != session || ! plugged || length == 0)
            return -1;

        // Failed writes still count in hostWrites. The first writeFailSkip writes pass, then
        // writeFailCount fail: with skip 2 and count 1, only the third write fails.
        ++hostWrites;
        if (writeFailSkip > 0)
        {
            --writeFailSkip;
        }
        else if (writeFailCount > 0)
        {
            --writeFailCount;
            return -1;
        }

        observer = writeObserver;
    }

    // Outside the lock, so the observer may look at anything it likes.
    if (observer)
        observer(report, length);

    {
        std::lock_guard<std::mutex> guard(lock);
        // Checked again because the cable may have been unplugged, or the session changed, while
        // the observer ran without the lock.
        if (from != session || ! plugged)
            return -1;
        traceLocked(true, report, length);
        processLocked(report, length);
        // With unplugAfterWrites(3), the third processed write still returns its length and then
        // unplugs. A value of -1 switches the countdown off.
        if (writesUntilUnplug > 0 && --writesUntilUnplug == 0)
        {
            writesUntilUnplug = -1;
            unplugLocked();
        }
    }
    // Early returns add nothing to the CPU total.
    modelCpuNanoseconds += threadCpuNanoseconds() - cpuStart;
    return int(length);
}

// Returns the first queued report once its due time has come, truncated to capacity. It returns 0
// when timeoutMs passes first, or -1 if the cable goes away, even mid-wait.
int VirtualConsole::connectionRead(juce::uint64 from, std::uint8_t* buffer, std::size_t capacity, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    for (;;)
    {
        if (from != session || ! plugged)
            return -1;

        const auto now = std::chrono::steady_clock::now();
        if (! input.empty() && input.front().due <= now)
        {
            const auto& report = input.front().report;
            // Bytes beyond capacity are lost; the whole report still leaves the queue.
            const auto count = std::min(capacity, report.size());
            std::memcpy(buffer, report.data(), count);
            traceLocked(false, report.data(), count);
            input.pop_front();
            return int(count);
        }
        if (now >= deadline)
            return 0;

        // Sleeps until the earlier of the deadline and the head report's due time. pushReport and
        // releaseHeldReplies notify, cutting the wait short when something is queued.
        const auto wakeAt = input.empty() ? deadline : std::min(deadline, input.front().due);
        inputArrived.wait_until(guard, wakeAt);
    }
}

// Queues a report with its id prepended. A drop rule for the id lets skip matching reports
// through, then swallows count of them, removing itself after the last.
void VirtualConsole::pushReport(juce::uint8 id, const juce::uint8* payload, std::size_t length,
                                std::chrono::milliseconds lateBy)
{
    auto drop = drops.find(id);
    if (drop != drops.end())
    {
        auto& [skip, count] = drop->second;
        if (skip > 0)
            --skip;
        else if (count > 0)
        {
            if (--count == 0)
                drops.erase(drop);
            return;
        }
    }

    Pending pending;
    // A report is never due before the one queued ahead of it. So a delay holds up everything
    // behind it, and order is kept.
    pending.due = std::chrono::steady_clock::now() + latency + lateBy;
    if (! input.empty())
        pending.due = std::max(pending.due, input.back().due);
    pending.report.resize(length + 1);
    pending.report[0] = id;
    std::memcpy(pending.report.data() + 1, payload, length);
    input.push_back(std::move(pending));
    inputArrived.notify_all();
}

// Sends a kRequestBytes reply after the one-shot faults. An injected report of 0xEE bytes goes
// first, held replies are set aside whole, and a pending delay applies to this reply only.
void VirtualConsole::pushReply(const juce::uint8* reply)
{
    if (injectReportId != 0)
    {
        const auto id = juce::uint8(injectReportId);
        injectReportId = 0;
        std::vector<juce::uint8> junk(id == reportConsoleBlock ? kBlockBytes : kRequestBytes, 0xEE);
        pushReport(id, junk.data(), junk.size());
    }
    if (holdSkip > 0)
    {
        --holdSkip;
    }
    else if (holdCount > 0)
    {
        --holdCount;
        std::vector<juce::uint8> report(kRequestBytes + 1);
        report[0] = reportReply;
        std::memcpy(report.data() + 1, reply, kRequestBytes);
        // Held reports already carry their id; when releaseHeldReplies queues them they bypass
        // drop rules and delays.
        heldReplies.push_back(std::move(report));
        return;
    }
    const auto lateBy = std::chrono::milliseconds(std::exchange(lateReplyMs, 0));
    pushReport(reportReply, reply, kRequestBytes, lateBy);
}

// extra must fit in kAckBytes minus the two leading bytes; unused bytes stay zero. Acks pass
// through pushReport, so drop rules for kAckReportId apply to them.
void VirtualConsole::pushAck(juce::uint8 letter, juce::uint8 status, std::initializer_list<juce::uint8> extra)
{
    juce::uint8 ack[kAckBytes] {};
    ack[0] = letter;
    ack[1] = status;
    int i = 2;
    for (auto b : extra)
        ack[i++] = b;
    pushReport(kAckReportId, ack, sizeof(ack));
}
