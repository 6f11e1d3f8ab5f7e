#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ExportStages
{
// LAME is the slow part of an MP3 export and the outputs are independent, so
// one thread per core ("MP3 Encoder" helpers and the caller's) takes tasks
// off the same round.
class EncoderPool
{
public:
    EncoderPool();
    ~EncoderPool();

    // Calls task(i) for every i in [0, count), on this thread and the helpers,
    // and returns when all have run.
    void forEach(int count, const std::function<void(int)>& task);

    // This thread and the helpers.
    int getNumThreads() const { return static_cast<int>(workers.size()) + 1; }

private:
    class Worker : public juce::Thread
    {
    public:
        explicit Worker(EncoderPool& owner) : juce::Thread("MP3 Encoder"), pool(owner) {}
        void run() override { pool.serve(); }

    private:
        EncoderPool& pool;
    };

    void work();
    void serve();

    std::mutex lock; // guards generation, busy, quitting; currentTask and total are set under it before a round
    std::condition_variable wake;
    std::condition_variable finished;
    const std::function<void(int)>* currentTask = nullptr;
    int total = 0;
    std::atomic<int> next { 0 };
    int busy = 0;
    std::uint64_t generation = 0;
    bool quitting = false;
    std::vector<std::unique_ptr<Worker>> workers;
};
} // namespace ExportStages
