#pragma once

// Pauses the hub's status and effects polls for as long as it lives, so a
// stream of blocks or a dialog over the console's state never shares the line
// with them. At its end the effects are marked for a fresh read and the polls
// start again: at once, or once the jobs queued by then have run (so a re-read
// the pause queued finishes before the polls look at the model again).
// Message thread. Without a hub it does nothing.
class PollingPause
{
public:
    enum class Resume
    {
        now,
        afterQueuedJobs
    };

    explicit PollingPause(Resume resume = Resume::now);
    ~PollingPause();

    void resumeAfterQueuedJobs() { resume = Resume::afterQueuedJobs; }
    // Ends the pause before the end of its scope (a pause carried through
    // dialogs that answer later); only the first call counts.
    void end();

private:
    Resume resume;
    bool ended = false;

    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;
};
