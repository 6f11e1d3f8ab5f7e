/*
 * Runs one indexed task round on helper threads and the caller. forEach publishes the task under
 * the mutex and bumps generation. Each helper's serve wakes on the new generation, and every
 * thread claims indices from the shared atomic until total is reached. The caller then waits for
 * busy to reach zero.
 */
#include "podcasts/EncoderPool.h"

#include <algorithm>

namespace ExportStages
{
EncoderPool::EncoderPool()
{
    // The caller works too, so one helper fewer than the CPU count is started. On one CPU there
    // are no helpers, and forEach runs every task inline.
    const int helpers = std::max(0, juce::SystemStats::getNumCpus() - 1);
    for (int i = 0; i < helpers; ++i)
    {
        workers.push_back(std::make_unique<Worker>(*this));
        workers.back()->startThread();
    }
}

EncoderPool::~EncoderPool()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        quitting = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker->stopThread(-1);
}

void EncoderPool::forEach(int count, const std::function<void(int)>& task)
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        currentTask = &task;
        total = count;
        next.store(0);
        // busy counts only the helpers. The caller's share is finished before it waits, since it
        // runs work() first.
        busy = static_cast<int>(workers.size());
        ++generation;
    }
    wake.notify_all();
    work();
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [this] { return busy == 0; });
}

void EncoderPool::work()
{
    for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1))
        (*currentTask)(i);
}

void EncoderPool::serve()
{
    std::uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [&] { return quitting || generation != seen; });
            if (quitting)
                return;
            seen = generation;
        }
        work();
        const std::lock_guard<std::mutex> hold(lock);
        if (--busy == 0)
            finished.notify_all();
    }
}
} // namespace ExportStages
