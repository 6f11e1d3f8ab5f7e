#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// A named worker thread that runs queued jobs one after another, in order.
// Waiting jobs can be dropped without disturbing the one that is running.
// A job queued with a description is one the user asked for (a write): pausing
// the polls drops only the jobs without one.
class SerialJobQueue : private juce::Thread
{
public:
    using Job = std::function<void()>;

    SerialJobQueue(const juce::String& name, juce::Thread::Priority threadPriority);
    ~SerialJobQueue() override; // stops

    // Drops waiting jobs, waits for the running one and takes no more.
    void stop();

    void add(Job job, juce::String description = {});
    // Drops every job that has not started; returns how many were dropped.
    int removeWaiting();
    // Drops the waiting jobs that have no description (reads and polls).
    int removeWaitingUndescribed();
    // The descriptions of the described jobs waiting or running, in order.
    juce::StringArray describeDescribedJobs() const;
    // Jobs waiting plus the one running.
    int getNumJobs() const;
    // Waits until every job queued so far has finished or been dropped.
    bool waitUntilIdle(int timeoutMs);

    bool isQueueThread() const { return juce::Thread::getCurrentThread() == this; }

private:
    void run() override;

    mutable std::mutex mutex;          // guards jobs and running
    std::condition_variable wakeWorker; // a job was added, or the queue is stopping
    std::condition_variable idle;       // the queue ran empty
    struct Entry
    {
        Job job;
        juce::String description;
    };
    std::deque<Entry> jobs;
    juce::String runningDescription;
    bool running = false;
    bool stopping = false;
};
