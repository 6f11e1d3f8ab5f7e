/*
 * Runs queued jobs one at a time on its own thread. One mutex guards a deque of entries and the
 * running flag and description. add pushes an entry and wakes the worker. run takes the front
 * entry under the lock, runs it with the lock released, then clears the running state. The idle
 * condition is signalled whenever the queue is empty and nothing is running, which is what
 * waitUntilIdle waits for.
 */
#include "podcastercomms/SerialJobQueue.h"

#include "common/SystemThreadName.h"

#include <algorithm>

SerialJobQueue::SerialJobQueue(const juce::String& name, juce::Thread::Priority threadPriority)
    : juce::Thread(name)
{
    startThread(threadPriority);
}

SerialJobQueue::~SerialJobQueue() { stop(); }

void SerialJobQueue::stop()
{
    {
        // Setting stopping under the lock makes every later add return without queuing.
        std::lock_guard<std::mutex> lock(mutex);
        jobs.clear();
        stopping = true;
    }
    wakeWorker.notify_all();
    // A timeout of -1 waits as long as the running job takes; the worker returns at its next wait
    // because stopping is set.
    stopThread(-1);
    // Wakes any waitUntilIdle caller; by now jobs is empty and running is false.
    std::lock_guard<std::mutex> lock(mutex);
    idle.notify_all();
}

void SerialJobQueue::add(Job job, juce::String description)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        jobs.push_back({ std::move(job), std::move(description) });
    }
    wakeWorker.notify_one();
}

int SerialJobQueue::removeWaiting()
{
    std::lock_guard<std::mutex> lock(mutex);
    const int dropped = int(jobs.size());
    jobs.clear();
    // While a job is running, the worker signals idle itself when that job ends.
    if (! running)
        idle.notify_all();
    return dropped;
}

int SerialJobQueue::removeWaitingUndescribed()
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto before = jobs.size();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const Entry& e) { return e.description.isEmpty(); }), jobs.end());
    // Described jobs may remain, in which case the queue is not idle and nobody is woken.
    if (jobs.empty() && ! running)
        idle.notify_all();
    return int(before - jobs.size());
}

juce::StringArray SerialJobQueue::describeDescribedJobs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    juce::StringArray descriptions;
    if (running && runningDescription.isNotEmpty())
        descriptions.add(runningDescription);
    for (const auto& e : jobs)
        if (e.description.isNotEmpty())
            descriptions.add(e.description);
    return descriptions;
}

int SerialJobQueue::getNumJobs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(jobs.size()) + (running ? 1 : 0);
}

bool SerialJobQueue::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Returns false when the timeout passes before the queue empties.
    return idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return jobs.empty() && ! running; });
}

void SerialJobQueue::run()
{
    showThreadNameToSystem(getThreadName());
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wakeWorker.wait(lock, [this] { return stopping || ! jobs.empty(); });
            if (stopping)
                return;
            // The job is moved out under the lock and run after it is released, so add, remove and
            // describe calls never wait for a running job.
            job = std::move(jobs.front().job);
            runningDescription = std::move(jobs.front().description);
            jobs.pop_front();
            running = true;
        }
        job();
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
            runningDescription = {};
            // Idle is signalled only if nothing was queued while the job ran.
            if (jobs.empty())
                idle.notify_all();
        }
    }
}
