#include "application/BellhavenApp.h"

#include "application/QuitSequence.h"
#include "application/WindowPlacement.h"
#include "maincomponent/MainComponent.h"
#include "appearance/AppearanceMode.h"
#include "common/AppInfo.h"
#include "devicemanager/DeviceManager.h"
#include "languageselector/LanguageSelector.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "threadwithprogress/ProgressComponent.h"
#include "threadwithprogress/ThreadWithProgress.h"
#include "tarvik_modules/fonts/BundledFonts.h"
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
    BundledFonts::registerBesideProgram();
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
    QuitSequence::showWhatTheLastSessionLeft();
}

void BellhavenApp::shutdown()
{
    // Every quit of ours has finished the writes before it was posted; this
    // catches a quit from elsewhere, which has no message loop left to ask in.
    QuitSequence::keepForNextStart(QuitSequence::finishConsoleWrites());
    mainWindow.reset();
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
        QuitSequence::quitAfterConsoleWrites(QuitSequence::AskedBy::user, [] { quit(); });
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
    QuitSequence::quitAfterConsoleWrites(QuitSequence::AskedBy::signal, [] { quit(); });
}

//==============================================================================
namespace
{
juce::Colour windowBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
}
} // namespace

BellhavenApp::MainWindow::MainWindow(const juce::String&, LifeCycleCallbacks* lifeCycleCallbacks)
    : DocumentWindow(" ", windowBackground(), DocumentWindow::allButtons, true)
{
    auto content = std::make_unique<MainComponent>(lifeCycleCallbacks);
    mainComponent = content.get();

    setUsingNativeTitleBar(false);
    // A window's name is its title here, and the title stays blank so the
    // title bar shows the wordmark; others find this window by its ID.
    setComponentID("MainWindow");
    setContentOwned(content.release(), true);
    placeWindow();
    setVisible(true);
}

BellhavenApp::MainWindow::~MainWindow()
{
    Settings::getInstance()->getUserSettings()->setValue(SettingsKeys::winPos, getWindowStateAsString());
    clearContentComponent();
}

void BellhavenApp::MainWindow::placeWindow()
{
    const juce::String saved = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::winPos);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int usableHeight = display != nullptr ? display->userArea.getHeight() : getHeight();

    // The saved state includes the title bar, so it is compared with the
    // window's height rather than the content's.
    auto& settings = *Settings::getInstance();
    switch (decideWindowPlacement(saved, getHeight(), usableHeight, settings.getSmallWindowMode()))
    {
        case WindowPlacement::restoreSaved:
            restoreWindowStateFromString(saved);
            return;
        case WindowPlacement::smallTopLeft:
            settings.setSmallWindowMode(true);
            mainComponent->applyWindowSizeMode();
            break;
        case WindowPlacement::topLeft:
            break;
    }
    setBounds(0, 0, getWidth(), getHeight());
}

void BellhavenApp::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void BellhavenApp::MainWindow::maximiseButtonPressed()
{
    auto& model = mainComponent->getMenuModel();
    const int chosen = model.getMenuForIndex(0, {}).showAt({juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()});
    model.menuItemSelected(chosen, 0);
    repaint();
}
