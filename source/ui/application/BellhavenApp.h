#pragma once

#include "shell/ApplicationWithLifeCycleSupport.h"
#include "common/TerminationSignals.h"

class MainComponent;

// The application object: checks the typefaces, opens the settings, settles
// the appearance and language, and owns the single main window.
//
// SIGTERM, SIGHUP and SIGINT end the session as a quit does: open dialogs and alerts
// are dismissed, a running export or transfer is cancelled (its files
// deleted, as Cancel does), and the settings are saved on the way out. A
// firmware or font update is never cut short: the signal waits for its end.
class BellhavenApp : public ApplicationWithLifeCycleSupport,
                     private juce::Timer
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

    // The session's end as a termination signal asks for it. Message thread.
    void endSessionOnSignal();

    static constexpr int kSignalledQuitStepMs = 100;

private:
    void timerCallback() override;
    bool updateInProgress() const;

    std::unique_ptr<TerminationSignals> terminationSignals;
    std::unique_ptr<MainWindow> mainWindow;
};

// The single window of the application. Its maximise button opens the
// application menu instead of maximising.
class BellhavenApp::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow(const juce::String& name, LifeCycleCallbacks* lifeCycleCallbacks);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void maximiseButtonPressed() override;

    MainComponent& getMainComponent() { return *mainComponent; }

private:
    void placeWindow();

    MainComponent* mainComponent = nullptr; // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};

// The quit rule: a request is ignored while a transfer keeps the console
// quiet (connected, current firmware, polling paused) or a dialog is open.
bool shouldQuitNow(bool consoleConnected, bool pollingActive, bool firmwareOutdated, bool modalOpen);
