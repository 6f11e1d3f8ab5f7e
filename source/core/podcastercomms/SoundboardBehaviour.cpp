/*
 * Implements the headless soundboard front end. Each transfer body runs on a BodyThread, which
 * holds the body's integer result. runJob waits for that thread: on the message thread it keeps
 * pumping the dispatch loop, and elsewhere it waits in 5 ms steps. It polls shouldCancel between
 * steps. Messages are stored under a lock and forwarded to an optional sink. The dialogs return
 * whatever files were set beforehand.
 */
#include "podcastercomms/SoundboardBehaviour.h"

#include "common/SystemThreadName.h"
#include "utils/SoundTransfer.h"

namespace
{
class BodyThread : public juce::Thread
{
public:
    BodyThread(const juce::String& name, std::function<int()> bodyToRun) : juce::Thread(name), body(std::move(bodyToRun)) {}
    // Destroying the thread object blocks until the body has returned.
    ~BodyThread() override { stopThread(-1); }

    void run() override
    {
        showThreadNameToSystem(getThreadName());
        result = body();
    }

    // Atomic because the job thread writes it and the calling thread reads it.
    std::atomic<int> result { 0 };

private:
    std::function<int()> body;
};
} // namespace

SoundboardBehaviour::JobOutcome HeadlessSoundboardBehaviour::runJob(const juce::String& name, std::function<int()> body)
{
    BodyThread thread(name, std::move(body));
    thread.startThread();

    JobOutcome outcome;
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // On the message thread, pumping the dispatch loop keeps messages and callbacks flowing while
    // the job runs.
    const bool onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();
    while (thread.isThreadRunning())
    {
        if (shouldCancel && shouldCancel())
        {
            outcome.cancelled = true;
            // After a cancel the thread is asked to exit, and the wait has no limit, so this
            // returns only once the body has returned.
            thread.signalThreadShouldExit();
            thread.waitForThreadToExit(-1);
            break;
        }
        if (onMessageThread)
            messageManager->runDispatchLoopUntil(5);
        else
            thread.waitForThreadToExit(5);
    }
    // Read only after the thread has stopped running, so this is the body's final return value.
    outcome.result = thread.result.load();
    return outcome;
}

SoundboardBehaviour::JobOutcome HeadlessSoundboardBehaviour::runUpload(ConsoleProtocol& console, SoundboardState& soundboard,
                                                                        const juce::String& sourcePath, int pad)
{
    // The model is captured by pointer because uploadSound takes a pointer.
    auto* model = &soundboard;
    auto outcome = runJob("Sound upload", [this, &console, sourcePath, pad, model] {
        return SoundTransfer::uploadSound(console, sourcePath, pad, model, progressSink);
    });
    if (outcome.cancelled)
        outcome.result = SoundTransfer::uploadCancelled;
    return outcome;
}

SoundboardBehaviour::JobOutcome HeadlessSoundboardBehaviour::runDownload(ConsoleProtocol& console, int pad, const juce::File& target)
{
    auto outcome = runJob("Sound download", [this, &console, pad, target] {
        return SoundTransfer::downloadSound(console, pad, target, progressSink, {});
    });
    // A cancelled download removes the partly written target file.
    if (outcome.cancelled && target.existsAsFile())
        target.deleteFile();
    return outcome;
}

void HeadlessSoundboardBehaviour::showMessage(const juce::String& text)
{
    {
        const juce::ScopedLock sl(messageLock);
        messages.add(text);
    }
    // The sink is called outside the lock, so it may itself read or clear the stored messages.
    if (messageSink)
        messageSink(text);
}

juce::Array<juce::File> HeadlessSoundboardBehaviour::chooseFilesToOpen(const juce::File&, const juce::String&, bool allowMultiple)
{
    // When only one file is allowed but several were set, the first one stands for the user's
    // choice.
    if (! allowMultiple && filesToOpen.size() > 1)
        return { filesToOpen.getFirst() };
    return filesToOpen;
}

juce::File HeadlessSoundboardBehaviour::chooseFileToSave(const juce::File&, const juce::String&)
{
    return fileToSave;
}

juce::StringArray HeadlessSoundboardBehaviour::getMessages() const
{
    const juce::ScopedLock sl(messageLock);
    return messages;
}

void HeadlessSoundboardBehaviour::clearMessages()
{
    const juce::ScopedLock sl(messageLock);
    messages.clear();
}
