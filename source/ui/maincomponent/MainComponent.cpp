/*
 * Builds the main window's content (look and feel, page selector, the two pages and the wordmark)
 * and ties it to the application's singletons. Device reports arrive in deviceStatusChanged and
 * decide between two paths: the hub's connected flag and polling timers, or a firmware-update
 * offer for a console that is outdated or still waits for its fonts. The status poll, the effects
 * poll and the bootloader recheck are three ids of one MultiTimer, dispatched in timerCallback.
 * Settings and desktop changes pass through applyAppearanceCheck, which rebuilds the look and feel
 * only when the appearance changes. The destructor undoes each registration the constructor makes
 * before the owned look and feel is released.
 */
#include "maincomponent/MainComponent.h"

#include "appearance/Palette.h"
#include "appearance/Wordmark.h"
#include "common/AppInfo.h"
#include "localisation/Localisation.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/SoundboardCommands.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"
#include "versions/FirmwareVersion.h"
#include "threadwithprogress/ProgressComponent.h"
#include "threadwithprogress/ThreadWithProgress.h"

MainComponent::MainComponent(ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks)
    : lifeCycleCallbacks(callbacks),
      menuModel(*this, callbacks),
      effectsWindow(*this),
      firmwareUpdateWindow(fillIn(TRANS("{product} Firmware Update"), { { "product", AppInfo::name() } }), *this)
{
    pageSelector.setName("test");
    // Called only for its side effect: the settings singleton exists before anything below reads
    // it.
    Settings::getInstance();

    setOpaque(true);
    setComponentID("MainComponent");

    mainLookAndFeel = std::make_unique<TarvikLookAndFeel>();
    // The scope holds the look and feel that mainLookAndFeel owns, so the destructor releases the
    // scope before that member goes.
    desktopLookAndFeel.install(*mainLookAndFeel);

    pageSelector.setLabels({ TRANS("Sounds"), TRANS("Podcasts") });
    pageSelector.setSelectedIndex(0);
    addAndMakeVisible(pageSelector);
    pageSelector.addListener(this);

    addAndMakeVisible(recordingsPage);
    applyWindowSizeMode();
    addAndMakeVisible(soundboardPage);
    addAndMakeVisible(wordmarkButton);
    rebuildWordmark();
    // The "BETA" marker is painted beneath the wordmark, so the button stays see-through.
    // (An image-on-background button takes the text button's colour ids.)
    wordmarkButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    wordmarkButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    // The provider fetches the hub without creating it, so asking for the busy state never builds
    // the hub; with no hub the console reads as not busy. The destructor clears the provider.
    TarvikLookAndFeel::setConsoleBusyProvider([] {
        auto* hub = PodcastComms::getInstanceWithoutCreating();
        return hub != nullptr && hub->consoleBusy.load() != 0;
    });

    // The listener, polling owner and soundboard behaviour are all registered before monitoring
    // starts, so the first device report finds them in place.
    auto* deviceManager = DeviceManager::getInstance();
    deviceManager->addListener(this);
    PodcastComms::getInstance()->setPollingOwner(this);
    SoundboardCommands::getInstance()->setBehaviour(&soundboardBehaviour);
    deviceManager->startMonitoring();

    setTooltipsEnabled(Settings::getInstance()->getUseTooltips());
    // The appearance follows the settings and the desktop as they change,
    // rather than being looked at twice a second.
    Settings::getInstance()->getUserSettings()->addChangeListener(this);
    // Last step: setting the theme runs the appearance check once, so the settings' choice of
    // appearance applies from the start.
    setSystemTheme(SystemTheme::createDesktopTheme());
}

MainComponent::~MainComponent()
{
    // Teardown fetches each singleton without creating it, so closing never builds one only to
    // unregister from it.
    ProgressComponent::deleteSharedInstance();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    if (auto* deviceManager = DeviceManager::getInstanceWithoutCreating())
        deviceManager->removeListener(this);
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->setPollingOwner(nullptr);
    if (auto* commands = SoundboardCommands::getInstanceWithoutCreating())
        commands->setBehaviour(nullptr);
    TarvikLookAndFeel::setConsoleBusyProvider({});
    if (auto* settings = Settings::getInstanceWithoutCreating())
        settings->getUserSettings()->removeChangeListener(this);
    tooltipWindow.reset();
    // All three timer ids are stopped, whichever are running.
    for (int id : { statusTimer, effectsTimer, bootloaderTimer })
        stopTimer(id);
    pageSelector.removeListener(this);

    // Nothing may still point at the look and feel when it goes.
    effectsWindow.setLookAndFeel(nullptr);
    desktopLookAndFeel.release();
}

//==============================================================================
void MainComponent::setDevicePolling(bool on)
{
    auto* hub = PodcastComms::getInstance();
    if (on)
    {
        // Starts only for a connected hub and only once. A second call while the status timer runs
        // does not send another first poll, which is the one that passes true; timer ticks pass
        // false.
        if (hub->isConnected() && ! isTimerRunning(statusTimer))
        {
            startTimer(statusTimer, kStatusIntervalMs);
            hub->pollStatus(true);
            startTimer(effectsTimer, kEffectsIntervalMs);
        }
        return;
    }
    // Turning off works whether or not the hub is connected: device jobs still waiting are dropped
    // before both polls stop.
    hub->dropWaitingDeviceJobs();
    stopTimer(statusTimer);
    stopTimer(effectsTimer);
}

void MainComponent::timerCallback(int timerId)
{
    switch (timerId)
    {
        case statusTimer:
            PodcastComms::getInstance()->pollStatus(false);
            break;
        case effectsTimer:
            PodcastComms::getInstance()->pollEffects();
            break;
        case bootloaderTimer:
            // The bootloader timer is one-shot. It is stopped before the recheck, which starts it
            // again if a job is still running.
            stopTimer(bootloaderTimer);
            checkForWaitingBootloader();
            break;
        default:
            break;
    }
}

void MainComponent::setSystemTheme(std::unique_ptr<SystemTheme> theme)
{
    systemTheme = std::move(theme);
    if (systemTheme != nullptr)
        systemTheme->onChange = [this] { applyAppearanceCheck(); };
    applyAppearanceCheck();
}

void MainComponent::applyAppearanceCheck()
{
    if (systemTheme == nullptr)
        return;
    // applyTheme runs only when the settings step returns true, so a check that changes nothing
    // does not rebuild the look and feel.
    if (applyAppearanceFromSettings(*systemTheme))
        applyTheme();
}

void MainComponent::deviceStatusChanged(juce::String, bool connected)
{
    auto* deviceManager = DeviceManager::getInstance();
    auto* protocol = deviceManager->protocol.get();
    const bool outdated = protocol != nullptr && protocol->isFirmwareOutdated();
    // A console at the release of an update that ended before its fonts is
    // held back like an outdated one until the fonts are sent.
    const bool awaitsFonts = connected && ! outdated && deviceManager->consoleAwaitsFonts();
    // Example: a connected console with current firmware that still awaits fonts is held, and the
    // offer below is finishFonts instead of update.
    const bool held = outdated || awaitsFonts;
    auto* hub = PodcastComms::getInstance();

    // The report that ends an update run comes while the monitor is still in update mode.
    if (deviceManager->mode.load() == HidDeviceThread::firmwareUpdate)
    {
        // The outcome is only recorded here. The message waits for a report in monitoring mode
        // (below) or for a bootloader offer.
        updateFailureToTell = deviceManager->updateSucceeded.load() == 0;
        failedAfterFlashing = deviceManager->updateFlashed.load() != 0;
        bootloaderOffered = false; // a console left in its bootloader is offered the update again
    }

    if (! connected || held)
    {
        // On a disconnect or a held console every dialog goes and the edit mode is cleared. The
        // update window is hidden and input re-enabled, so a held console's offer below shows it
        // afresh.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        hub->effectsEditMode.exchange(0);
        firmwareUpdateWindow.hideWindow();
        setEnabled(true);
        effectsWindow.setEnabled(true);
    }

    if (! held)
    {
        // Only a console that is not held reaches the hub: its connected flag and the polling
        // follow the report, and the clock is synced on connection when the settings ask for it.
        hub->setConnected(connected);
        setDevicePolling(connected);
        if (connected && Settings::getInstance()->getSyncTime())
            hub->syncClock();
    }
    else if (connected)
    {
        // The hub is not told of an outdated console and polling stays off.
        offerFirmwareUpdate(protocol->firmwareVersion.load(), carriedImageVersion(*protocol),
                            awaitsFonts ? Offer::finishFonts : Offer::update);
    }

    if (deviceManager->mode.load() == HidDeviceThread::monitoring)
        tellUpdateFailureIfPending();
    repaint();
}

void MainComponent::bootloaderPresenceChanged()
{
    checkForWaitingBootloader();
}

//==============================================================================
// Firmware update

void MainComponent::offerFirmwareUpdate(const VersionRecord& console, const VersionRecord& reference, Offer offer)
{
    auto& page = firmwareUpdateWindow.getPage();
    // The update enum value clears both flags; interrupted and finishFonts each set only their
    // own, so at most one is ever set.
    page.consoleVersion = console;
    page.referenceVersion = reference;
    page.interruptedUpdate = offer == Offer::interrupted;
    page.finishFonts = offer == Offer::finishFonts;
    showFirmwareUpdateWindow(true);
}

void MainComponent::showFirmwareUpdateWindow(bool show)
{
    if (show)
    {
        // While the update window is up, the main component and the effects window take no input.
        setEnabled(false);
        effectsWindow.setEnabled(false);
        firmwareUpdateWindow.showCentredOver(*this);
        return;
    }
    firmwareUpdateWindow.hideWindow();
    setEnabled(true);
    effectsWindow.setEnabled(true);
}

void MainComponent::offerFirmwareReinstall()
{
    // Against 0.0.0 every released version reads as up to date: "Update anyway?"
    const auto* protocol = DeviceManager::getInstance()->protocol.get();
    offerFirmwareUpdate(protocol != nullptr ? protocol->firmwareVersion.load() : VersionRecord::unknown(),
                        VersionRecord { 0, 0, 0, 0 }, Offer::update);
}

// A console found in its bootloader while monitoring has firmware that never
// finished flashing: offer the update, and take the offer back when it leaves.
void MainComponent::checkForWaitingBootloader()
{
    auto* deviceManager = DeviceManager::getInstanceWithoutCreating();
    // Acts only while monitoring with a protocol present, because the update run itself passes
    // through the bootloader.
    if (deviceManager == nullptr || deviceManager->protocol == nullptr
        || deviceManager->mode.load() != HidDeviceThread::monitoring)
        return;

    const auto& protocol = *deviceManager->protocol;
    const bool waiting = protocol.inBootloader.load() != 0 && ! protocol.isConnected();
    // Only changes are acted on. Example: waiting true with no offer made shows the offer; waiting
    // false after an offer takes it back; equal values do nothing.
    if (waiting == bootloaderOffered)
        return;
    // The update job that left the console there may still be winding down:
    // its panel is not to be dismissed, so the offer waits for its end.
    if (ThreadWithProgress::getNumRunningJobs() > 0)
    {
        // The recheck runs again every 250 ms until no job is running.
        startTimer(bootloaderTimer, kBootloaderRecheckMs);
        return;
    }

    if (waiting)
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        offerFirmwareUpdate(protocol.firmwareVersion.load(), carriedImageVersion(protocol), Offer::interrupted);
        bootloaderOffered = true;
        tellUpdateFailureIfPending();
        return;
    }
    // Only the interrupted offer is taken back: an update window shown for any other reason stays
    // up.
    if (firmwareUpdateWindow.isShowing() && firmwareUpdateWindow.getPage().interruptedUpdate)
        showFirmwareUpdateWindow(false);
    bootloaderOffered = false;
}

juce::String MainComponent::updateFailedMessage(bool firmwareFlashed)
{
    // Chooses between the two messages by whether the failed run had already put the new firmware
    // in.
    if (firmwareFlashed)
        return TRANS("Your {product} has its new firmware, but its fonts were not sent. Finishing the update is "
                     "offered as soon as your {product} is connected.")
            .replace("{product}", AppInfo::name());
    return TRANS("The firmware update did not complete. It is offered again as soon as your {product} is connected.")
        .replace("{product}", AppInfo::name());
}

void MainComponent::tellUpdateFailureIfPending()
{
    if (! updateFailureToTell)
        return;
    // The flag is cleared before the box shows, so each failed run is told once; the box is
    // asynchronous and does not block the caller.
    updateFailureToTell = false;
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, AppInfo::name(),
                                           updateFailedMessage(failedAfterFlashing),
                                           TRANS("OK"));
}

//==============================================================================
void MainComponent::applyWindowSizeMode()
{
    if (Settings::getInstance()->getSmallWindowMode())
        setSize(kSmallWidth, kSmallHeight);
    else
        setSize(kLargeWidth, kLargeHeight);

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent(i);
        // Only the first window with the main window's id is used. The shared progress panel is
        // recentred in it: for a width of 320 the panel is 304 wide at x = 160 − 152 = 8, and 250
        // high, centred vertically.
        if (window == nullptr || window->getComponentID() != "MainWindow")
            continue;
        if (auto* panel = ProgressComponent::getSharedInstance())
        {
            const int w = window->getWidth(), h = window->getHeight();
            panel->setBounds(w / 2 - (w - 16) / 2, h / 2 - 125, w - 16, 250);
        }
        break;
    }
}

void MainComponent::applyTheme()
{
    // The old look and feel may only go once nothing points at it.
    effectsWindow.setLookAndFeel(nullptr);
    auto fresh = std::make_unique<TarvikLookAndFeel>();
    // Moving the new object in destroys the previous look and feel only after install has pointed
    // every window at the fresh one.
    desktopLookAndFeel.install(*fresh); // tells every window
    mainLookAndFeel = std::move(fresh);
    effectsWindow.setLookAndFeel(mainLookAndFeel.get());

    rebuildWordmark();
    repaint();
}

void MainComponent::rebuildWordmark()
{
    auto image = createWordmark(Palette::isDarkMode());
    // One image for the normal, over and down states, so the wordmark looks the same under the
    // mouse.
    wordmarkButton.setImages(image.get(), image.get(), image.get());
}

void MainComponent::setTooltipsEnabled(bool on)
{
    // Any old tooltip window goes first, so turning tips on twice still leaves only one, and
    // turning them off leaves none.
    tooltipWindow.reset();
    if (! on)
        return;
    tooltipWindow = std::make_unique<MyTooltipWindow>();
}

void MainComponent::showEffectsWindow(bool show, bool remember)
{
    effectsWindow.applyShown(show);
    // With remember false the window is shown or hidden without touching the settings.
    if (remember)
        Settings::getInstance()->setDspWindowOpen(show); // also writes the pad modes
}

void MainComponent::openEffectsEditor()
{
    showEffectsWindow(true, true);
    effectsWindow.getContent().effectsEditModeChanged();
}

//==============================================================================
void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
    if (! showsBetaMarker)
        return;
    g.setColour(Palette::panelText());
    g.setFont(getFont(15.0f, 0));
    // Drawn at a fixed y of 42, 13 px right of the wordmark button's left edge, into a 45 × 20
    // box.
    g.drawText("BETA", wordmarkButton.getX() + 13, 42, 45, 20, juce::Justification::centredLeft, true);
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Layout scales with height. Example for 320 × 790: b = 23 and a = 110, so the wordmark is at
    // (23, 12) and 274 × 64, ending at 76.
    const int b = int(0.03f * float(h));
    const int a = int(0.14f * float(h));
    wordmarkButton.setBounds(b, b - b / 2, juce::jmax(0, w - 2 * b), juce::jmax(0, a - 2 * b));
    const int bottom = wordmarkButton.getBottom();

    // Capped at 40, so on large windows the selector's size stops growing. At height 790: f = 40,
    // selector 272 × 40 at (24, 90); r = 132, so the recordings page gets (4, 140, 312, 642) and
    // the soundboard page (0, 132, 320, 658).
    const float f = juce::jmin(0.08f * float(h), 40.0f);
    const int g = juce::roundToIntAccurate(double(float(w) - 1.2f * f));
    const int l = juce::roundToIntAccurate(double(f));
    pageSelector.setBounds(w / 2 - g / 2, juce::roundToIntAccurate(double(0.85f * f + float(bottom))) - l / 2, g, l);

    const int r = juce::roundToIntAccurate(double(1.4f * f + float(bottom)));
    // The jmax calls keep sizes at zero rather than negative in very small windows.
    recordingsPage.setBounds(4, r + 8, juce::jmax(0, w - 8), juce::jmax(0, h - r - 16));
    soundboardPage.setBounds(0, r, w, juce::jmax(0, h - r));
}

void MainComponent::fadePage(juce::Component& page, bool show)
{
    const float alpha = show ? 1.0f : 0.0f;
    const double startSpeed = show ? 1.0 : 0.0;
    const double endSpeed = show ? 0.0 : 1.0;
    // Only alpha changes, since the target bounds are the page's current ones. Showing starts fast
    // and ends slow; hiding starts slow and ends fast.
    pageAnimator.animateComponent(&page, page.getBounds(), alpha, kPageFadeMs, true, startSpeed, endSpeed);
}

void MainComponent::segmentChanged(SegmentedControl*, int index)
{
    // Index 0 is the soundboard page and 1 the recordings page; any other index fades both out.
    fadePage(soundboardPage, index == 0);
    fadePage(recordingsPage, index == 1);

    // The recordings page rescans only while it is the page selected.
    if (index == 1)
        recordingsPage.startRescanning();
    else
        recordingsPage.stopRescanning();
}

//==============================================================================
MainComponent::MyTooltipWindow::MyTooltipWindow()
    : juce::Component("tooltip")
{
    setAlwaysOnTop(true);
    setOpaque(true);
    setAccessible(false);
    auto& desktop = juce::Desktop::getInstance();
    // The mouse listener is added only where the mouse can hover, so on touch-only input mouse
    // events never start the watch.
    if (desktop.getMainMouseSource().canHover())
        desktop.addGlobalMouseListener(this);
}

MainComponent::MyTooltipWindow::~MyTooltipWindow()
{
    // Any tip is hidden before the global listener goes.
    hideTip();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void MainComponent::MyTooltipWindow::watchTheMouse()
{
    // A running timer is left alone, so a stream of mouse events does not keep pushing the next
    // tick back.
    if (! isTimerRunning())
        startTimer(kTickMs);
}

void MainComponent::MyTooltipWindow::mouseEnter(const juce::MouseEvent& e)
{
    // Only the mouse entering the tip window itself hides the tip.
    if (e.eventComponent == this)
        hideTip();
    watchTheMouse();
}

void MainComponent::MyTooltipWindow::showTipAt(juce::Point<int> screenPosition, const juce::String& tip)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screenPosition);
    // With no display for the point, the tip is placed within an empty area.
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int>();
    // The text is stored before the bounds are worked out and the window is painted, because paint
    // draws tipShowing.
    tipShowing = tip;
    setBounds(getLookAndFeel().getTooltipBounds(tip, screenPosition, area));
    // Without a parent this is a window of its own: it only shows once it is on the desktop.
    if (! isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                     | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);
    setVisible(true);
    setAlwaysOnTop(true);
    toFront(false);
    repaint();
    // The watch runs while the tip is up, so a tick can hide it.
    watchTheMouse();
}

void MainComponent::MyTooltipWindow::hideTip()
{
    // Hiding an invisible tip changes nothing, so lastHideTime is stamped only when a tip actually
    // goes.
    if (! isVisible())
        return;
    lastHideTime = juce::Time::getApproximateMillisecondCounter();
    tipShowing.clear();
    removeFromDesktop();
    setVisible(false);
}

void MainComponent::MyTooltipWindow::paint(juce::Graphics& g)
{
    getLookAndFeel().drawTooltip(g, tipShowing, getWidth(), getHeight());
}

void MainComponent::MyTooltipWindow::timerCallback()
{
    const auto now = juce::Time::getApproximateMillisecondCounter();
    auto& desktop = juce::Desktop::getInstance();
    auto mouseSource = desktop.getMainMouseSource();

    // A touch source gives no component, so it never gets a tip, and a visible tip is hidden.
    auto* newComponent = mouseSource.isTouch() ? nullptr : mouseSource.getComponentUnderMouse();
    juce::String newTip;
    if (auto* client = dynamic_cast<juce::TooltipClient*>(newComponent))
        if (! newComponent->isCurrentlyBlockedByAnotherModalComponent())
            newTip = client->getTooltip();

    const bool tipChanged = newTip != lastTipUnderMouse || newComponent != lastComponentUnderMouse.getComponent();
    lastComponentUnderMouse = newComponent;
    lastTipUnderMouse = newTip;

    const int clicks = desktop.getMouseButtonClickCounter();
    const int wheels = desktop.getMouseWheelMoveCounter();
    const bool clicked = clicks > lastMouseClicks || wheels > lastMouseWheelMoves;
    lastMouseClicks = clicks;
    lastMouseWheelMoves = wheels;

    auto mousePosition = mouseSource.getScreenPosition();
    // Divides by the global scale factor so the 12 px movement test and the tip position use
    // unscaled coordinates.
    if (const float scale = desktop.getGlobalScaleFactor(); scale != 1.0f)
        mousePosition /= scale;
    const bool movedQuickly = mousePosition.getDistanceFrom(lastMousePosition) > 12.0f;
    lastMousePosition = mousePosition;

    // A new tip or component, a click or wheel move, or a move of more than 12 px in one tick
    // restarts the delay. Example: the mouse stops at 0 ms; the tip shows at the first tick after
    // 750 ms.
    if (tipChanged || clicked || movedQuickly)
        lastChangeTime = now;

    // While a tip is up, and for 100 ms after one is hidden, no new tip can show; this branch can
    // only hide.
    if (isVisible() || now < lastHideTime + 100)
    {
        if (isVisible() && (tipChanged || newComponent == nullptr || clicked || newTip.isEmpty()))
            hideTip();
    }
    else if (newTip.isNotEmpty() && newTip != tipShowing && now > lastChangeTime + juce::uint32(delayMs))
    {
        showTipAt(mousePosition.roundToInt(), newTip);
    }

    // Nothing up and nothing to wait for: the next mouse event wakes the watch.
    if (! isVisible() && newTip.isEmpty() && now >= lastHideTime + 100)
        stopTimer();
}
