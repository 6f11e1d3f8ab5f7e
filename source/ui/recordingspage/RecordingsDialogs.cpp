/*
 * Implements the recordings page's dialogs: the base class gives defaults for the folder calls,
 * and the system subclass shows JUCE alert windows and file choosers. Every answer reaches the
 * caller through a callback. Both file choosers post their result on to a later message with
 * MessageManager::callAsync, so the caller's work begins only after the chooser's own callback has
 * returned. The chooser member keeps the open dialog alive, and a new dialog replaces the previous
 * one.
 */
#include "recordingspage/RecordingsDialogs.h"

#include "common/AppInfo.h"
#include "platform/PlatformDesktop.h"

void SystemRecordingsDialogs::askOkCancel(const juce::String& message, const juce::String& okText,
                                          const juce::String& cancelText, std::function<void(bool)> done)
{
    // showOkCancelBox reports 1 for OK and 0 for Cancel or dismissal, so done(true) means OK only;
    // an empty done is skipped.
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, AppInfo::name(), message, okText, cancelText,
                                       nullptr,
                                       juce::ModalCallbackFunction::create([done](int result) {
                                           if (done)
                                               done(result != 0);
                                       }));
}

void SystemRecordingsDialogs::showMessage(const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, AppInfo::name(), message, TRANS("OK"));
}

void SystemRecordingsDialogs::chooseFileToSave(const juce::File& start, const juce::String& pattern,
                                               std::function<void(const juce::File&)> done)
{
    // The FileChooser must outlive launchAsync, so it is held in the member; a second call
    // destroys any chooser still held.
    chooser = std::make_unique<juce::FileChooser>(TRANS("Export"), start, pattern);
    // JUCE's own browser asserts on a save dialog that cannot select files.
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting,
                         [done](const juce::FileChooser& fc) {
        // From a fresh message: the dialog goes only once this returns, and a
        // job started in here would run under it, hiding its progress panel.
        juce::MessageManager::callAsync([done, chosen = fc.getResult()] {
            if (done)
                done(chosen);
        });
    });
}

void RecordingsDialogs::chooseFolder(const juce::File&, std::function<void(const juce::File&)> done)
{
    // Posted rather than called at once, so done never runs inside the caller's own call, just as
    // with the system dialogs.
    juce::MessageManager::callAsync([done] {
        if (done)
            done({});
    });
}

bool RecordingsDialogs::showFolder(const juce::File&)
{
    // Dialogs with no file manager report false, and the caller then shows its own message.
    return false;
}

void SystemRecordingsDialogs::chooseFolder(const juce::File& start, std::function<void(const juce::File&)> done)
{
    chooser = std::make_unique<juce::FileChooser>(TRANS("Export"), start);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                         [done](const juce::FileChooser& fc) {
        // As for the save dialog: the job starts once the dialog has gone.
        juce::MessageManager::callAsync([done, chosen = fc.getResult()] {
            if (done)
                done(chosen);
        });
    });
}

bool SystemRecordingsDialogs::showFolder(const juce::File& folder)
{
    // The platform's answer is passed on unchanged.
    return PlatformDesktop::showFolder(folder);
}
