/*
 * Reads one recording's overview on a thread started by the constructor, either from the cache or
 * by running OverviewComputation. Progress reaches getOverview through share, which copies a
 * snapshot under the lock, at most once per kShareIntervalMs unless forced, and then calls the
 * change callback on this thread. While an export runs, the computation is stopped and the thread
 * polls until the export ends, then runs the same computation again. done is signalled on every
 * way out of run, which waitUntilDone waits for.
 */
#include "podcasts/OverviewWorker.h"

#include "common/SystemThreadName.h"
#include "podcasts/CardUse.h"

OverviewWorker::OverviewWorker(const RecordingInfo& listed, OverviewCache* overviewCache, int columnCount,
                               std::function<void()> onChange)
    : juce::Thread("Overview Reader"),
      recording(listed),
      cache(overviewCache),
      columns(columnCount),
      changed(std::move(onChange)),
      shared(RecordingOverview::emptyFor(listed, columnCount))
{
    // Started last, once every member including the empty shared overview is set, so getOverview
    // has something to return before the first share.
    startThread();
}

OverviewWorker::~OverviewWorker()
{
    signalThreadShouldExit();
    // Wakes the thread from its wait between export polls so it sees the exit request without
    // waiting for the poll interval.
    notify();
    stopThread(kStopTimeoutMs);
}

RecordingOverview OverviewWorker::getOverview() const
{
    const juce::ScopedLock sl(lock);
    return shared;
}

bool OverviewWorker::waitUntilDone(int timeoutMs) const
{
    return done.wait(timeoutMs);
}

void OverviewWorker::share(const RecordingOverview& overview, bool force)
{
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps the interval right across the millisecond counter's wrap.
    if (! force && now - lastShareMs < static_cast<juce::uint32>(kShareIntervalMs))
        return;
    lastShareMs = now;
    {
        const juce::ScopedLock sl(lock);
        shared = overview;
    }
    // Called on this thread, after the lock is released.
    if (changed)
        changed();
}

void OverviewWorker::run()
{
    showThreadNameToSystem(getThreadName());
    RecordingOverview cached;
    if (cache != nullptr && cache->find(recording, columns, cached))
    {
        fromCache = true;
        state = State::complete;
        share(cached, true);
        done.signal();
        return;
    }

    OverviewComputation computation(recording, columns);
    OverviewComputation::Control control;
    // The computation also stops while an export uses the card; the loop below tells the two apart
    // by threadShouldExit.
    control.shouldStop = [this] { return threadShouldExit() || CardUse::isExportRunning(); };
    control.sourceRead = [this](std::uint64_t bytes) { bytesRead += bytes; };
    control.columnsDone = [this](const RecordingOverview& overview) { share(overview, false); };

    for (;;)
    {
        const auto result = computation.run(control);
        if (result == OverviewComputation::Result::complete)
        {
            // Store refuses an overview whose files changed since they were listed, and its result
            // does not change what is shared.
            if (cache != nullptr)
                cache->store(recording, computation.getOverview());
            state = State::complete;
            share(computation.getOverview(), true);
            break;
        }
        if (result == OverviewComputation::Result::failed)
        {
            state = State::failed;
            share(computation.getOverview(), true);
            break;
        }
        if (threadShouldExit())
            break;
        state = State::waitingForExport;
        // Listeners learn of the wait with no new overview to share.
        if (changed)
            changed();
        while (CardUse::isExportRunning() && ! threadShouldExit())
            wait(kExportPollMs);
        if (threadShouldExit())
            break;
        // The export may have been of a card since swapped for another.
        if (! recording.isUnchangedOnDisk())
        {
            state = State::failed;
            break;
        }
        state = State::reading;
    }
    done.signal();
}
