#include "application/BellhavenApp.h"

#include "application/MainWindow.h"
#include "appearance/AppearanceMode.h"
#include "common/AppInfo.h"
#include "devicemanager/DeviceManager.h"
#include "languageselector/LanguageSelector.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "threadwithprogress/ProgressComponent.h"
#include "threadwithprogress/ThreadWithProgress.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

BellhavenApp::BellhavenApp()
{
    // The restart in place ("Restart To Change Language"): the window is built
    // again from scratch, and a first run asks for the language again.
    lifeCycleCallbacks.resize(kRestartCallback + 1);
    lifeCycleCallbacks[kRestartCallback] = [this]
    {
        shutdown();
        initialise({});
    };
}

BellhavenApp::~BellhavenApp()
{
    stopTimer();
    terminationSignals.reset();
    mainWindow.reset();
}

const juce::String BellhavenApp::getApplicationName() { return AppInfo::name(); }
const juce::String BellhavenApp::getApplicationVersion() { return AppInfo::version(); }
bool BellhavenApp::moreThanOneInstanceAllowed() { return false; }
void BellhavenApp::anotherInstanceStarted(const juce::String&) {}

void BellhavenApp::initialise(const juce::String&)
{
    if (! fontsInstalled())
    {
        juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, "Error",
                                               "Missing fonts, please reinstall " + getApplicationName());
        quit();
        return;
    }

    // Before the language selector: its modal loop must hear a signal too.
    // Kept through a restart in place, which runs initialise again.
    if (terminationSignals == nullptr)
        terminationSignals = std::make_unique<TerminationSignals>([this](int) { endSessionOnSignal(); });

    Settings::getInstance(); // the first singleton the application creates

    auto systemTheme = SystemTheme::createDesktopTheme();
    applyAppearanceFromSettings(*systemTheme);

    runFirstRunLanguageStep();
    applyStoredLanguage();

    mainWindow = std::make_unique<MainWindow>(getApplicationName(), &lifeCycleCallbacks);
}

void BellhavenApp::shutdown()
{
    finishConsoleWrites();
    mainWindow.reset();
}

void BellhavenApp::finishConsoleWrites()
{
    auto* hub = PodcastComms::getInstanceWithoutCreating();
    if (hub == nullptr)
        return;
    if (mainWindow != nullptr)
        mainWindow->getMainComponent().setDevicePolling(false);
    // The user's last edits may still wait behind a read; the console is only
    // closed once they are written, or the user knows which were not.
    const auto unwritten = hub->finishWrites(PodcastComms::kQuitWaitMs);
    if (! unwritten.isEmpty())
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, "Moravox", unwrittenChangesMessage(unwritten));
}

juce::String unwrittenChangesMessage(const juce::StringArray& unwritten)
{
    return TRANS("These changes could not be written to the console:") + "\n" + unwritten.joinIntoString("\n");
}

bool shouldQuitNow(bool consoleConnected, bool pollingActive, bool firmwareOutdated, bool modalOpen)
{
    if (consoleConnected && ! pollingActive && ! firmwareOutdated)
        return false;
    return ! modalOpen;
}

void BellhavenApp::systemRequestedQuit()
{
    auto* deviceManager = DeviceManager::getInstance();
    auto* protocol = deviceManager->protocol.get();
    const bool connected = protocol != nullptr && protocol->isConnected();
    const bool outdated = protocol != nullptr && protocol->isFirmwareOutdated();
    const bool polling = mainWindow != nullptr && mainWindow->getMainComponent().isDevicePollingActive();
    const bool modal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    if (shouldQuitNow(connected, polling, outdated, modal))
        quit();
}

void BellhavenApp::endSessionOnSignal()
{
    if (! isTimerRunning())
        startTimer(kSignalledQuitStepMs);
    timerCallback();
}

bool BellhavenApp::updateInProgress() const
{
    auto* deviceManager = DeviceManager::getInstanceWithoutCreating();
    if (deviceManager != nullptr && deviceManager->isUpdating())
        return true;
    // The update job waits for the device thread to start before that says so;
    // it is the only job the user may not cancel.
    auto* panel = ProgressComponent::getSharedInstance();
    return ThreadWithProgress::getNumRunningJobs() > 0 && panel != nullptr && ! panel->isCancellable();
}

// One step at a time, until nothing is left in the way of the quit. The
// quit waits for a cancelled job's thread to end: the job loop runs the
// message loop and would never see the end of a quit posted under it.
void BellhavenApp::timerCallback()
{
    if (updateInProgress())
    {
        // Stopping half way would leave the console without firmware.
        if (auto* panel = ProgressComponent::getSharedInstance())
            panel->setOverridingNotice(TRANS("The application will close when the update has finished."));
        return;
    }

    auto* modal = juce::ModalComponentManager::getInstance();
    if (modal->getNumModalComponents() > 0)
    {
        modal->cancelAllModalComponents();
        return;
    }
    if (ThreadWithProgress::getNumRunningJobs() > 0)
        return;

    stopTimer();
    quit();
}
