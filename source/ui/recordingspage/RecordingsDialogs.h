#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The questions, messages and save dialog of the recordings page. Every one
// answers through a callback on the message thread, so nothing here runs a
// modal loop of its own; tests put their own answers in.
class RecordingsDialogs
{
public:
    virtual ~RecordingsDialogs() = default;

    // A modal OK/Cancel question; done(true) for OK.
    virtual void askOkCancel(const juce::String& message, const juce::String& okText, const juce::String& cancelText,
                             std::function<void(bool)> done) = 0;
    // A message with an OK button.
    virtual void showMessage(const juce::String& message) = 0;
    // The save dialog, which asks before a file it names is replaced; done
    // gets File() when closed without a file.
    virtual void chooseFileToSave(const juce::File& start, const juce::String& pattern,
                                  std::function<void(const juce::File&)> done) = 0;
    // The folder dialog of an export of several recordings; done gets File()
    // when closed without one (what dialogs that offer no folder answer).
    virtual void chooseFolder(const juce::File& start, std::function<void(const juce::File&)> done);
    // Shows an export's folder in the desktop's file manager; false when it cannot.
    virtual bool showFolder(const juce::File& folder);
};

// The system's dialogs.
class SystemRecordingsDialogs : public RecordingsDialogs
{
public:
    void askOkCancel(const juce::String& message, const juce::String& okText, const juce::String& cancelText,
                     std::function<void(bool)> done) override;
    void showMessage(const juce::String& message) override;
    void chooseFileToSave(const juce::File& start, const juce::String& pattern,
                          std::function<void(const juce::File&)> done) override;
    void chooseFolder(const juce::File& start, std::function<void(const juce::File&)> done) override;
    bool showFolder(const juce::File& folder) override;

private:
    std::unique_ptr<juce::FileChooser> chooser; // the open save dialog, if any
};
