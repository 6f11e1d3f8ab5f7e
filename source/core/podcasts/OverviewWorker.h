#pragma once

#include "podcasts/OverviewCache.h"
#include "podcasts/RecordingOverview.h"

#include <atomic>
#include <functional>

// Makes one recording's overview on a thread of its own: from the cache when
// it is there, otherwise by one pass over the card, shared as it fills. It
// stops while an export runs and goes on afterwards; deleting it stops it.
class OverviewWorker : private juce::Thread
{
public:
    enum class State
    {
        reading,
        waitingForExport,
        complete,
        failed
    };

    // changed is called on the worker's thread whenever there is more to see.
    OverviewWorker(const RecordingInfo& recording, OverviewCache* cache, int columns, std::function<void()> changed);
    ~OverviewWorker() override;

    // The overview as far as it has come.
    RecordingOverview getOverview() const;
    State getState() const { return state.load(); }
    bool cameFromCache() const { return fromCache.load(); }
    // Bytes read from the recording's files so far.
    std::uint64_t getBytesRead() const { return bytesRead.load(); }

    // Waits until the overview is complete or failed; false on a timeout.
    bool waitUntilDone(int timeoutMs) const;

private:
    static constexpr int kExportPollMs = 100;
    static constexpr int kShareIntervalMs = 40;
    static constexpr int kStopTimeoutMs = 4000;

    void run() override;
    void share(const RecordingOverview& overview, bool force);

    const RecordingInfo recording;
    OverviewCache* cache; // may be null; must outlive the worker
    const int columns;
    std::function<void()> changed;
    mutable juce::CriticalSection lock;
    RecordingOverview shared;                // guarded by lock
    juce::uint32 lastShareMs = 0;            // worker thread only
    std::atomic<State> state { State::reading };
    std::atomic<bool> fromCache { false };
    std::atomic<std::uint64_t> bytesRead { 0 };
    juce::WaitableEvent done { true };
};
