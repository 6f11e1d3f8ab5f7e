// The faults a test switches on, each for the next matching reports only.

#include "VirtualConsole.h"

// Replaces any earlier rule for this id: skip 1 with count 2 lets one report through and drops the
// next two.
void VirtualConsole::dropReports(juce::uint8 reportId, int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    drops[reportId] = { skip, count };
}

// Used up by the next reply that is not held, then back to 0.
void VirtualConsole::delayNextReply(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    lateReplyMs = milliseconds;
}

// Lets skip replies through, then keeps the next count until releaseHeldReplies.
void VirtualConsole::holdReplies(int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    holdCount = count;
    holdSkip = skip;
}

// Held replies go out in order at once, but behind whatever is already queued, and holding stops.
void VirtualConsole::releaseHeldReplies()
{
    std::lock_guard<std::mutex> guard(lock);
    holdCount = holdSkip = 0;
    for (auto& report : heldReplies)
    {
        Pending pending;
        pending.due = std::chrono::steady_clock::now();
        if (! input.empty())
            pending.due = std::max(pending.due, input.back().due);
        pending.report = std::move(report);
        input.push_back(std::move(pending));
    }
    heldReplies.clear();
    inputArrived.notify_all();
}

int VirtualConsole::getHeldReplyCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return int(heldReplies.size());
}

void VirtualConsole::injectBeforeNextReply(juce::uint8 reportId)
{
    std::lock_guard<std::mutex> guard(lock);
    injectReportId = reportId;
}

// Page numbers start at 1, so 0 refuses nothing.
void VirtualConsole::refuseEraseAtPage(int page)
{
    std::lock_guard<std::mutex> guard(lock);
    refusedPage = page;
}

void VirtualConsole::failWrites(int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    writeFailCount = count;
    writeFailSkip = skip;
}

// A count of -1 switches the countdown off.
void VirtualConsole::unplugAfterWrites(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    writesUntilUnplug = count;
}

void VirtualConsole::setLatencyMicroseconds(int microseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    latency = std::chrono::microseconds(microseconds);
}

// Delays the empty reply to every bank clear (item 18) until cleared.
void VirtualConsole::delayClearReplies(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    clearReplyDelayMs = milliseconds;
}

// One-shot: taken by the next settings data block.
void VirtualConsole::delayNextSettingsAck(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    settingsAckDelayMs = milliseconds;
}

// Held replies are discarded, not released. Reports already queued keep their due times.
void VirtualConsole::clearFaults()
{
    std::lock_guard<std::mutex> guard(lock);
    drops.clear();
    lateReplyMs = 0;
    holdSkip = holdCount = 0;
    heldReplies.clear();
    clearReplyDelayMs = 0;
    settingsAckDelayMs = 0;
    injectReportId = 0;
    refusedPage = 0;
    writeFailCount = writeFailSkip = 0;
    writesUntilUnplug = -1;
    latency = std::chrono::microseconds(0);
    firstBootDelayMs = 0;
    bootloaderLingerMs = 0;
}
