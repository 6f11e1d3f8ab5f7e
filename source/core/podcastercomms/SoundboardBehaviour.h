#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class ConsoleProtocol;
class SoundboardState;

// What the hub's soundboard operations need of a front end: running one
// sound transfer job, telling the user something, and the file dialogs. The
// application runs the jobs behind the progress panel and shows alert
// windows and native dialogs; the console tool and the tests use the
// headless form below.
class SoundboardBehaviour
{
public:
    virtual ~SoundboardBehaviour() = default;

    struct JobOutcome
    {
        int result = 0;
        bool cancelled = false;
    };

    // Each runs one job to its end, keeping the message loop going. Message thread.
    virtual JobOutcome runUpload(ConsoleProtocol& console, SoundboardState& model, const juce::String& sourcePath, int pad) = 0;
    virtual JobOutcome runDownload(ConsoleProtocol& console, int pad, const juce::File& target) = 0;

    // An asynchronous message box titled "Moravox"; the text is untranslated.
    virtual void showMessage(const juce::String& text) = 0;

    // Empty when the user cancels.
    virtual juce::Array<juce::File> chooseFilesToOpen(const juce::File& startFolder, const juce::String& patterns,
                                                      bool allowMultiple) = 0;
    // Asks before overwriting; an empty file when the user cancels.
    virtual juce::File chooseFileToSave(const juce::File& proposed, const juce::String& pattern) = 0;
};

// Jobs on a plain thread, messages collected (and passed to a sink), dialogs
// answered from what was set beforehand.
class HeadlessSoundboardBehaviour : public SoundboardBehaviour
{
public:
    JobOutcome runUpload(ConsoleProtocol& console, SoundboardState& model, const juce::String& sourcePath, int pad) override;
    JobOutcome runDownload(ConsoleProtocol& console, int pad, const juce::File& target) override;
    void showMessage(const juce::String& text) override;
    juce::Array<juce::File> chooseFilesToOpen(const juce::File& startFolder, const juce::String& patterns,
                                              bool allowMultiple) override;
    juce::File chooseFileToSave(const juce::File& proposed, const juce::String& pattern) override;

    // Runs a job body on its own thread until it ends or shouldCancel says so.
    JobOutcome runJob(const juce::String& name, std::function<int()> body);

    juce::StringArray getMessages() const;
    void clearMessages();

    std::function<void(const juce::String&)> messageSink;         // also told every message
    std::function<void(double)> progressSink;                      // job thread
    std::function<bool()> shouldCancel;                            // polled on the calling thread
    juce::Array<juce::File> filesToOpen;                           // the open dialog's answer
    juce::File fileToSave;                                         // the save dialog's answer

private:
    mutable juce::CriticalSection messageLock; // guards messages
    juce::StringArray messages;
};
