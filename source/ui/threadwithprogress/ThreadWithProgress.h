#pragma once

#include "threadwithprogress/ProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Base of every long job: the body runs on its own thread while the shared
// progress panel is modal over the main window. A job overrides run(), calls
// setProgress and setStatusMessage from it, checks threadShouldExit() often,
// and may override threadComplete to hear how it ended.
class ThreadWithProgress : public juce::Thread, public juce::Timer
{
public:
    explicit ThreadWithProgress(const juce::String& title);
    ~ThreadWithProgress() override;

    void run() override = 0;
    // Called on the message thread once the job has ended.
    virtual void threadComplete(bool userPressedCancel);

    // Job thread or message thread.
    void setProgress(double value); // 0..1
    void setStatusMessage(const juce::String& text);
    void setTitle(const juce::String& title);
    void setShowTimeRemaining(bool shouldShow);

    // Message thread: decorations a job puts on the panel after construction.
    void setIcon(std::unique_ptr<juce::Drawable> icon);
    void setCancelButtonVisible(bool shouldBeVisible);

    // Starts the job and returns at once. Message thread.
    void launchThread();
    // Starts the job and keeps the message loop running until it has ended and
    // threadComplete has been called; false when the user cancelled. Message thread.
    bool runThread();

    // What the panel says while a cancelled job finishes what it may not cut
    // short. A job is never stopped by force: killed in a flush or a console
    // exchange, it would take the whole application down with it.
    virtual juce::String getStoppingNotice() const;

    // Jobs launched and not yet through threadComplete. Message thread.
    static int getNumRunningJobs() { return runningJobs; }

    double getProgress() const { return progress; }
    juce::String getStatusMessage() const;
    bool wasCancelled() const { return wasCancelledByUser; }
    // Cancelled, and waiting for its thread to end. Message thread.
    bool isStopping() const { return stopping; }

    // The middle of the old 0..10 priority scale.
    static constexpr juce::Thread::Priority kThreadPriority = juce::Thread::Priority::normal;
    static constexpr int kPollIntervalMs = 100;
    static constexpr int kMessageLoopSliceMs = 5;

private:
    void timerCallback() override;

    double progress = 0.0; // written by the job thread only
    juce::String message;  // guarded by messageLock
    juce::CriticalSection messageLock;
    bool wasCancelledByUser = false; // message thread
    bool stopping = false;           // message thread
    bool counted = false;            // message thread: this job is in runningJobs
    static inline int runningJobs = 0; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThreadWithProgress)
};
