#include "threadwithprogress/ThreadWithProgress.h"

#include "utils/FreedMemory.h"
#include "storage/TransferFileCleanUp.h"

#include <utility>

ThreadWithProgress::ThreadWithProgress(const juce::String& title)
    : juce::Thread("ThreadWithProgressWindow")
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& panel = ProgressComponent::getOrCreateSharedInstance();
    panel.prepareForJob(title);

    // Whatever files an earlier job listed are not ours to delete.
    TransferFileCleanUp::getInstance()->clear();

    // A menu or dialog the job was started from would otherwise sit over the
    // panel; an alert stays until the user has read and answered it.
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* component = modal->getModalComponent(i); component != nullptr && dynamic_cast<juce::AlertWindow*>(component) == nullptr)
            component->exitModalState(0);
}

ThreadWithProgress::~ThreadWithProgress()
{
    // A job must be over before it is deleted; waiting here is the last resort.
    jassert(! isThreadRunning());
    stopTimer();
    stopThread(-1);
    if (std::exchange(counted, false))
        --runningJobs;
}

void ThreadWithProgress::threadComplete(bool)
{
}

juce::String ThreadWithProgress::getStoppingNotice() const
{
    return TRANS(juce::CharPointer_UTF8("Finishing writing to disk…"));
}

void ThreadWithProgress::setProgress(double value)
{
    if (juce::approximatelyEqual(value, progress))
        return;
    progress = value;
    ProgressComponent::withSharedInstance([value](ProgressComponent& panel) { panel.setPanelProgress(value); });
}

void ThreadWithProgress::setStatusMessage(const juce::String& text)
{
    const juce::ScopedLock sl(messageLock);
    message = text;
    ProgressComponent::withSharedInstance([&text](ProgressComponent& panel) { panel.setStatusText(text); });
}

juce::String ThreadWithProgress::getStatusMessage() const
{
    const juce::ScopedLock sl(messageLock);
    return message;
}

void ThreadWithProgress::setTitle(const juce::String& title)
{
    ProgressComponent::withSharedInstance([&title](ProgressComponent& panel) { panel.setTitle(title); });
}

void ThreadWithProgress::setShowTimeRemaining(bool shouldShow)
{
    ProgressComponent::withSharedInstance([shouldShow](ProgressComponent& panel) { panel.setShowTimeRemaining(shouldShow); });
}

void ThreadWithProgress::setIcon(std::unique_ptr<juce::Drawable> icon)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* panel = ProgressComponent::getSharedInstance())
        panel->setIcon(std::move(icon));
}

void ThreadWithProgress::setCancelButtonVisible(bool shouldBeVisible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* panel = ProgressComponent::getSharedInstance())
        panel->setCancelButtonVisible(shouldBeVisible);
}

void ThreadWithProgress::launchThread()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! std::exchange(counted, true))
        ++runningJobs;
    startThread(kThreadPriority);
    startTimer(kPollIntervalMs);
    if (auto* panel = ProgressComponent::getSharedInstance())
        panel->jobStarted();
}

bool ThreadWithProgress::runThread()
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchThread();
    while (isTimerRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(kMessageLoopSliceMs);
    return ! wasCancelledByUser;
}

void ThreadWithProgress::timerCallback()
{
    auto* panel = ProgressComponent::getSharedInstance();
    const bool panelModal = panel != nullptr && panel->isCurrentlyModal(false);
    if (isThreadRunning())
    {
        if (panelModal || stopping)
            return;
        // The user ended the panel's modal state: the job is asked to stop and
        // waited for, the panel staying up and modal until it has.
        wasCancelledByUser = true;
        stopping = true;
        signalThreadShouldExit();
        if (panel != nullptr)
            panel->jobStopping(getStoppingNotice());
        return;
    }

    stopTimer();
    stopping = false;

    if (wasCancelledByUser)
        TransferFileCleanUp::getInstance()->deleteAll();
    else
        TransferFileCleanUp::getInstance()->clear();
    // The job's thread is over and its buffers are freed: the system may have them back.
    releaseFreedMemory();

    if (panel != nullptr)
        panel->jobFinished();
    threadComplete(wasCancelledByUser);
    if (std::exchange(counted, false))
        --runningJobs;
}
