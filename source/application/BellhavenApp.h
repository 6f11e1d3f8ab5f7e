#pragma once

#include "application/ApplicationWithLifeCycleSupport.h"

// The application object: checks the typefaces, opens the settings, settles
// the appearance and language, and owns the single main window.
class BellhavenApp : public ApplicationWithLifeCycleSupport
{
public:
    class MainWindow;

    BellhavenApp();
    ~BellhavenApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    MainWindow* getMainWindow() { return mainWindow.get(); }

private:
    // Waits (bounded) for the user's edits still queued for the console and
    // says which could not be written.
    void finishConsoleWrites();

    std::unique_ptr<MainWindow> mainWindow;
};

// What the user is told at quit about edits that never reached the console.
juce::String unwrittenChangesMessage(const juce::StringArray& unwritten);

// The quit rule: a request is ignored while a transfer keeps the console
// quiet (connected, current firmware, polling paused) or a dialog is open.
bool shouldQuitNow(bool consoleConnected, bool pollingActive, bool firmwareOutdated, bool modalOpen);
