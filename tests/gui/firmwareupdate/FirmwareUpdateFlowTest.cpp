// The firmware update as a person meets it: the main component with the
// virtual console on the cable, the prompt, the update with its panel, and the
// faults that end an update early.

#include "VirtualConsole.h"

#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "tarvik_modules/fonts/tarvikfonts.h"
#include "firmwareupdate/UpdateFirmwareThread.h"
#include "maincomponent/MainComponent.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "threadwithprogress/ProgressComponent.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

namespace
{
// The third line of every offer's text. The expected page texts below end with it after a "\r\n".
const juce::String kWarning = "Please ensure your Moravox is not Recording and do not unplug while the firmware is updating!";

using TestSupport::click;
using TestSupport::savePng;
using TestSupport::sendMouse;

// What the progress panel showed, sampled from inside the message loop (the
// update runs its own loop inside the click on "Update").
class PanelWatcher : public juce::Timer
{
public:
    // Samples every 5 ms. The update runs its own message loop inside the click, so timer
    // callbacks still arrive while click() has not yet returned.
    PanelWatcher() { startTimer(5); }
    ~PanelWatcher() override { stopTimer(); }

    void timerCallback() override
    {
        auto* panel = ProgressComponent::getSharedInstance();
        // Counts only moments when the panel exists and is modal, so samples taken before or after
        // the update add nothing.
        if (panel == nullptr || ! panel->isCurrentlyModal(false))
            return;
        ++samples;
        cancelEverVisible |= panel->getCancelButton().isVisible();
        const auto title = panel->getTitleText();
        // Appends a title only when it differs from the last one. The list is therefore the
        // sequence of phases, not one entry per sample.
        if (titles.isEmpty() || titles[titles.size() - 1] != title)
            titles.add(title);
        const auto entry = title + " " + panel->getPercentageText();
        // The percentage is empty until the panel has shown its first value.
        if (panel->getPercentageText().isNotEmpty() && (steps.isEmpty() || steps[steps.size() - 1] != entry))
            steps.add(entry);
        if (title == "Updating Fonts" && panel->getStatusLabelText() == "Please wait ...")
            sawPleaseWait = true;
        // Presses Escape once, at the first sample whose percentage is no longer "0.0%". It then
        // records whether the panel is still modal right afterwards. A test can set escapeSent
        // beforehand to suppress this.
        if (! escapeSent && panel->getPercentageText() != "0.0%")
        {
            escapeSent = true;
            if (auto* peer = panel->getPeer())
                peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
            stillModalAfterEscape = panel->isCurrentlyModal(false);
        }
        // A per-test hook, run on each modal sample after the built-in bookkeeping.
        if (onSample)
            onSample(*panel);
    }

    int samples = 0;
    bool cancelEverVisible = false, escapeSent = false, stillModalAfterEscape = false, sawPleaseWait = false;
    juce::StringArray titles, steps;
    std::function<void(ProgressComponent&)> onSample;
};

// A job that runs until it is stopped.
class WaitingJob : public ThreadWithProgress
{
public:
    WaitingJob() : ThreadWithProgress("Something else") {}
    // Stops the thread, waiting up to 2 s, so a test that ends early does not leave the loop
    // running.
    ~WaitingJob() override { stopThread(2000); }
    void run() override
    {
        // Wakes every 5 ms to check for an exit request and does nothing else, so it ends only
        // when cancelled.
        while (! threadShouldExit())
            wait(5);
    }
};

class FirmwareUpdateFlow : public ::testing::Test
{
protected:
    // One virtual console is shared by every test in the suite. SetUp resets its faults and
    // firmware before each test.
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    void SetUp() override
    {
        // The settings singleton is deleted before XDG_CONFIG_HOME is pointed at a fresh temp
        // folder. The next getInstance then recreates it with empty user settings instead of
        // keeping the previous test's values.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("firmwareupdate");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        Palette::setDarkMode(false);
        console->clearFaults();
        console->setRebootDelayMs(50);
        // Sets the release the console reports now and the one it reports after a flash. Tests
        // compare getFirmwareRelease against these values to tell whether a flash happened.
        console->setFirmwareRelease(0x0211);
        console->setReleaseAfterFlash(0xC212);
        // Clears any update limits a previous test shortened.
        DeviceManager::getInstance()->updateLimits = {};
        makeMain();
    }

    void TearDown() override
    {
        // Restores English and the default font language, closes any open alert or prompt, and
        // takes the console off the cable. It then pumps so the disconnect is handled before the
        // main component is destroyed.
        applyLanguage("en");
        setFontLanguage({});
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        if (console->isPluggedIn())
            console->unplug();
        TestSupport::pumpFor(100);
        closeMain();
        Palette::setDarkMode(false);
    }

    // The main component in a window of its own, as the application has it.
    // The main component goes first, taking the progress panel that lies over its window.
    void closeMain()
    {
        main.reset();
        host.reset();
    }

    void makeMain()
    {
        closeMain();
        // The callbacks object is a fixture member, so it outlives the main component that holds
        // its address.
        main = std::make_unique<MainComponent>(&callbacks);
        host = std::make_unique<juce::DocumentWindow>(" ", juce::Colours::black, juce::DocumentWindow::allButtons);
        host->setUsingNativeTitleBar(false);
        host->setComponentID("MainWindow");
        // The window does not own the main component. The unique_ptr member deletes it, which is
        // why closeMain resets main before host.
        host->setContentNonOwned(main.get(), true);
        host->setTopLeftPosition(40, 20);
        host->setVisible(true);
        // The fixture fails at this point if the window never appears on screen.
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return host->isShowing(); }));
    }

    FirmwareUpdateWindow& window() { return main->getFirmwareUpdateWindow(); }
    FWPage1& page() { return window().getPage(); }
    static juce::String pageText(FWPage1& p) { return p.buildText().getText(); }

    bool promptShown(int timeoutMs = 3000)
    {
        // Returns false if the firmware update window has not appeared within the timeout, default
        // 3 s.
        return TestSupport::pumpUntil([this] { return window().isShowing(); }, timeoutMs);
    }

    static juce::AlertWindow* openAlert() { return TestSupport::openAlert(); }

    static std::shared_ptr<VirtualConsole> console;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<juce::DocumentWindow> host;
};

std::shared_ptr<VirtualConsole> FirmwareUpdateFlow::console;
} // namespace

TEST_F(FirmwareUpdateFlow, OutdatedConsoleIsOfferedTheUpdateAndLaterLeavesItAlone)
{
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());

    EXPECT_EQ(window().getName(), "Moravox Firmware Update");
    EXPECT_EQ(window().getComponentID(), "FirmwareUpdateWindow");
    EXPECT_EQ(window().getDesktopWindowStyleFlags(), 265);
    EXPECT_EQ(page().getBounds(), juce::Rectangle<int>(0, 80, 450, 200));
    EXPECT_EQ(page().updateButton.getBounds(), juce::Rectangle<int>(85, 150, 100, 30));
    EXPECT_EQ(page().laterButton.getBounds(), juce::Rectangle<int>(265, 150, 100, 30));
    EXPECT_EQ(window().getLogoButton().getBounds(), juce::Rectangle<int>(16, 16, 418, 48));
    // Centred over the main component as far as the display allows: the main
    // window sits at the left edge and is narrower than this one.
    const auto shown = window().getScreenBounds();
    // The vertical centre is always checked. The horizontal centre is checked below only when
    // centring would keep the window on the display.
    const auto offset = shown.getCentre() - main->getScreenBounds().getCentre();
    EXPECT_LE(std::abs(offset.y), 2) << "centred over the main component";
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(shown);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->userArea.contains(shown)) << "wholly on the display";
    // Centring is expected only if half the window's width to the left of the main component's
    // centre still lies inside the display's user area. Otherwise the window is pushed right to
    // stay on screen.
    if (main->getScreenBounds().getCentreX() - shown.getWidth() / 2 >= display->userArea.getX())
        EXPECT_LE(std::abs(offset.x), 2) << "centred over the main component";

    EXPECT_EQ(pageText(page()), "Your firmware version 2.1.1 is out of date.\r\nWould you like to update it now?\r\n" + kWarning);
    EXPECT_EQ(page().updateButton.getButtonText(), "Update");
    EXPECT_EQ(page().laterButton.getButtonText(), "Later");
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(main->getEffectsWindow().isEnabled());
    // No requests reach the console while the prompt is up, so the hub has read nothing from it.
    EXPECT_TRUE(console->getRequests().empty()) << "the hub is not told of an outdated console: nothing is read";
    EXPECT_FALSE(main->isDevicePollingActive());

    // "Later": the prompt goes, the console stays untouched until it is plugged in again.
    click(page().laterButton);
    EXPECT_FALSE(window().isShowing());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(main->getEffectsWindow().isEnabled());
    TestSupport::pumpFor(800);
    EXPECT_FALSE(main->isDevicePollingActive());
    EXPECT_TRUE(console->getRequests().empty()) << "neither soundboard nor effects are read";
    EXPECT_FALSE(window().isShowing());

    console->unplug();
    TestSupport::pumpFor(300);
    // Unplugging and plugging in again resets the "Later" choice.
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown()) << "a reconnected console is offered the update again";
}

TEST_F(FirmwareUpdateFlow, UnpluggingDuringThePromptHidesIt)
{
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    console->unplug();
    // Unplugging alone must close the prompt and re-enable the main component, with no button
    // pressed.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! window().isShowing(); }, 3000));
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(main->getEffectsWindow().isEnabled());
    EXPECT_FALSE(main->isDevicePollingActive());
}

TEST_F(FirmwareUpdateFlow, VersionTextsOnThePage)
{
    struct Case
    {
        VersionRecord console, reference;
        const char* firstLine;
        const char* later;
    };
    const VersionRecord image { 2, 1, 2, 12 }, zero { 0, 0, 0, 0 };
    const Case cases[] = {
        { { 2, 1, 10, 0 }, { 2, 2, 0, 0 }, "Your firmware version 2.1.A is out of date.", "Later" },
        { { 2, 1, 2, 5 }, image, "Your firmware version 2.1.2 beta 5 is out of date.", "Later" },
        { { 2, 1, 2, 0 }, zero, "Your firmware version 2.1.2 is up to date.", "No thanks" },
        { VersionRecord::unknown(), zero, "Your firmware version FF.FF.FF is up to date.", "No thanks" },
    };
    // Each case sets the page's versions directly and rebuilds the text without a console. A zero
    // reference version yields the "up to date" wording and "No thanks".
    for (const auto& c : cases)
    {
        page().consoleVersion = c.console;
        page().referenceVersion = c.reference;
        const auto text = pageText(page());
        EXPECT_EQ(text.upToFirstOccurrenceOf("\r\n", false, false), c.firstLine);
        EXPECT_EQ(page().laterButton.getButtonText(), c.later);
        // Whether a case counts as outdated is taken from its expected button text, which also
        // picks the expected second line.
        const bool outdated = juce::String(c.later) == "Later";
        EXPECT_TRUE(text.contains(outdated ? "Would you like to update it now?" : "Would you like to update anyway?"));
    }

    // A 2.1.2 beta 5 console is prompted; a 2.1.2 release is left alone.
    console->setFirmwareRelease(0x5212);
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    EXPECT_TRUE(pageText(page()).startsWith("Your firmware version 2.1.2 beta 5 is out of date."));
    console->unplug();
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! window().isShowing(); }));
    console->setFirmwareRelease(0x0212);
    console->plugIn(VirtualConsole::Identity::firstProduct);
    // Polling becoming active shows the console was accepted straight away. The prompt check after
    // it shows nothing was offered.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 3000));
    EXPECT_FALSE(window().isShowing());

    // The menu's reinstall offer for that console.
    main->offerFirmwareReinstall();
    EXPECT_TRUE(window().isShowing());
    EXPECT_FALSE(main->isEnabled());
    EXPECT_EQ(pageText(page()), "Your firmware version 2.1.2 is up to date.\r\nWould you like to update anyway?\r\n" + kWarning);
    EXPECT_EQ(page().laterButton.getButtonText(), "No thanks");
    click(page().laterButton);
    EXPECT_FALSE(window().isShowing());
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(FirmwareUpdateFlow, UpdateFlashesThenSendsFontsWithoutCancelAndTheConsoleComesBackCurrent)
{
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    console->setLatencyMicroseconds(150); // slow enough to watch the percentage move

    PanelWatcher watcher;
    bool iconSeen = false;
    watcher.onSample = [&](ProgressComponent& panel) { iconSeen |= panel.hasIcon(); };
    // The elapsed time and step count are only printed to the test log, not checked.
    const auto start = juce::Time::getMillisecondCounter();
    click(page().updateButton); // returns when the update job has ended
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    std::cout << "update took " << elapsed << " ms; panel steps: " << watcher.steps.size() << std::endl;

    // More than ten modal samples shows the panel was on screen long enough for the checks below
    // to mean something.
    EXPECT_GT(watcher.samples, 10);
    EXPECT_FALSE(watcher.cancelEverVisible);
    EXPECT_TRUE(watcher.escapeSent);
    // The watcher sent Escape once the percentage moved. The panel stayed modal, so Escape did not
    // cancel the update.
    EXPECT_TRUE(watcher.stillModalAfterEscape) << "Escape does nothing during the update";
    EXPECT_TRUE(iconSeen);
    EXPECT_EQ(watcher.titles, juce::StringArray({ "Updating Firmware", "Updating Fonts" }));
    EXPECT_TRUE(watcher.sawPleaseWait);
    EXPECT_EQ(watcher.steps[0], "Updating Firmware 0.0%");
    EXPECT_TRUE(watcher.steps.contains("Updating Fonts 0.0%"));
    // Each phase's percentage only rises, and the flashing gets to its end.
    for (const juce::String phase : { "Updating Firmware ", "Updating Fonts " })
    {
        std::vector<double> values;
        for (const auto& step : watcher.steps)
            if (step.startsWith(phase))
                values.push_back(step.fromFirstOccurrenceOf(phase, false, false).getDoubleValue());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << watcher.steps.joinIntoString(", ");
        EXPECT_GE(values.back(), 90.0) << phase;
    }
    EXPECT_GT(watcher.steps.size(), 40) << "the percentage follows the flashing step by step";
    console->setLatencyMicroseconds(0);

    // Back under the new firmware: current, no prompt, the hub told and polling on.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 5000));
    EXPECT_EQ(console->getFirmwareRelease(), 0xC212);
    EXPECT_TRUE(console->fontsValid());
    // The hub's protocol must read back the version the console now reports.
    EXPECT_EQ(DeviceManager::getInstance()->protocol->firmwareVersion.load(), (VersionRecord { 2, 1, 2, 12 }));
    EXPECT_TRUE(PodcastComms::getInstance()->isConnected());
    EXPECT_FALSE(window().isShowing());
    EXPECT_TRUE(main->isEnabled());
    // A successful update closes without an alert.
    EXPECT_EQ(openAlert(), nullptr) << "a finished update tells nothing";

    // The next job has its Cancel again.
    ASSERT_NE(ProgressComponent::getSharedInstance(), nullptr);
    // The Cancel button hidden during the update must be visible again for the next job.
    EXPECT_TRUE(ProgressComponent::getSharedInstance()->getCancelButton().isVisible());
    WaitingJob next;
    auto* panel = ProgressComponent::getSharedInstance();
    EXPECT_TRUE(panel->getCancelButton().isVisible());
    // The icon seen during the update must be gone for an ordinary job.
    EXPECT_FALSE(panel->hasIcon());
    next.launchThread();
    // The same Escape that did nothing during the update ends this one.
    ASSERT_NE(panel->getPeer(), nullptr);
    panel->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    // The job's timer stopping is taken as the sign that it has ended.
    ASSERT_TRUE(TestSupport::pumpUntil([&next] { return ! next.isTimerRunning(); }, 2000));
    EXPECT_TRUE(next.wasCancelled());
}

TEST_F(FirmwareUpdateFlow, RefusedEraseEndsWithAMessageAndTheBootloaderIsOfferedTheUpdateAgain)
{
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    // The virtual console refuses the erase of page 3, so the update fails part way through
    // flashing.
    console->refuseEraseAtPage(3);

    click(page().updateButton);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return openAlert() != nullptr; }, 5000)) << "the failure is told";
    auto* alert = openAlert();
    EXPECT_EQ(alert->getName(), "Moravox");
    // Checks the static text for the failure case passed false, separately from the alert on
    // screen.
    EXPECT_EQ(MainComponent::updateFailedMessage(false),
              "The firmware update did not complete. It is offered again as soon as your Moravox is connected.");
    // After the failed flash the console reconnects as its bootloader. That is offered the update
    // again with the "did not complete" wording.
    ASSERT_TRUE(promptShown()) << "the console waits in its bootloader and is offered the update again";
    EXPECT_TRUE(pageText(page()).startsWith("The last firmware update did not complete.\r\nWould you like to update it now?"));
    EXPECT_EQ(page().laterButton.getButtonText(), "Later");
    // While the console is in its bootloader, the hub stays disconnected.
    EXPECT_FALSE(PodcastComms::getInstance()->isConnected());
    TestSupport::pumpFor(600);
    EXPECT_NE(openAlert(), nullptr) << "the message stays until it is read";
    EXPECT_TRUE(savePng(openAlert()->createComponentSnapshot(openAlert()->getLocalBounds()), "firmware-update-failed-light.png"));
    EXPECT_TRUE(savePng(window().createComponentSnapshot(window().getLocalBounds()), "firmware-update-interrupted-light.png"));
    // Closes the alert as if read, so the next click reaches the prompt underneath.
    openAlert()->exitModalState(1);
    TestSupport::pumpFor(50);

    // The fault gone, the same console is updated straight from its bootloader.
    console->clearFaults();
    click(page().updateButton);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 10000));
    EXPECT_EQ(console->getFirmwareRelease(), 0xC212);
    EXPECT_FALSE(window().isShowing());
    EXPECT_EQ(openAlert(), nullptr);
}

TEST_F(FirmwareUpdateFlow, UnplugMidPageEndsWithAMessageAndTheNextStartUpdatesFromTheBootloader)
{
    // Shortens the time the update waits for an absent console, so this test ends sooner. The
    // limits are set back to defaults before the second update.
    DeviceManager::getInstance()->updateLimits.absenceMs = 1500;
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    std::atomic<bool> armed { false };
    console->setWriteObserver([&](const juce::uint8* report, size_t)
                              {
                                  // Bytes 2 and 3 of an erase report are read as a little-endian
                                  // page number. At the first erase of page 100, the console is
                                  // told to drop off the cable two writes later.
                                  const bool erase = report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E';
                                  // exchange(true) lets only the first matching erase arm the
                                  // unplug, even if the page is erased again.
                                  if (erase && (report[2] | report[3] << 8) == 100 && ! armed.exchange(true))
                                      console->unplugAfterWrites(2);
                              });
    click(page().updateButton);
    // The observer is cleared once the update has ended, so later writes are not inspected.
    console->setWriteObserver({});
    EXPECT_TRUE(armed.load());
    ASSERT_TRUE(TestSupport::pumpUntil([] { return openAlert() != nullptr; }, 5000));
    // No prompt is shown because the console is not connected.
    EXPECT_FALSE(window().isShowing()) << "nothing to offer while the console is away";
    EXPECT_TRUE(main->isEnabled());

    // The application is closed and started again with the console back on the cable.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    closeMain();
    // The console is plugged in as its bootloader before the new main component is built, so the
    // new component finds it at start-up.
    console->plugIn(VirtualConsole::Identity::bootloader);
    makeMain();
    ASSERT_TRUE(promptShown());
    EXPECT_TRUE(pageText(page()).startsWith("The last firmware update did not complete."));
    EXPECT_EQ(openAlert(), nullptr) << "the new start has nothing to tell";

    DeviceManager::getInstance()->updateLimits = {};
    click(page().updateButton);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 10000));
    EXPECT_EQ(console->getFirmwareRelease(), 0xC212);
    EXPECT_TRUE(console->fontsValid());
    EXPECT_FALSE(window().isShowing());
}

TEST_F(FirmwareUpdateFlow, UnpluggedAsUpdateIsPressedNoFlashStarts)
{
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    // Counts every erase command written to the console, whatever its page.
    std::atomic<int> erases { 0 };
    console->setWriteObserver([&](const juce::uint8* report, size_t)
                              {
                                  if (report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E')
                                      ++erases;
                              });

    // The monitor has seen the console go and its report waits in the message
    // queue when the click lands: the report ends the panel first.
    auto& protocol = *DeviceManager::getInstance()->protocol;
    console->unplug();
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    // Sleeps without pumping messages. The monitor's disconnect report therefore stays queued
    // until the click below pumps the loop. The wait gives up after 2 s.
    while (protocol.isConnected() && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep(5);
    ASSERT_FALSE(protocol.isConnected());
    juce::Thread::sleep(50);
    click(page().updateButton);

    // Back on the cable within the update's patience.
    console->plugIn(VirtualConsole::Identity::firstProduct);
    // Four seconds is long enough for a flash to have begun if one were going to. The checks below
    // expect none.
    TestSupport::pumpFor(4000);
    console->setWriteObserver({});
    EXPECT_EQ(erases.load(), 0) << "no flash without its panel";
    // The hub is back in plain monitoring, not in an update mode.
    EXPECT_EQ(DeviceManager::getInstance()->mode.load(), int(HidDeviceThread::monitoring));
    // The release is still the one set in SetUp, so no flash took place.
    EXPECT_EQ(console->getFirmwareRelease(), 0x0211);
    EXPECT_TRUE(window().isShowing()) << "the returning console is offered the update again";
}

TEST_F(FirmwareUpdateFlow, ConsoleLeftWithoutItsFontsIsOfferedToFinishAndUpdateSendsOnlyThem)
{
    for (const auto identity : { VirtualConsole::Identity::firstProduct, VirtualConsole::Identity::secondProduct })
    {
        // Marks an update as unfinished for this version before the console appears. The offer
        // below therefore asks to finish the fonts rather than to update.
        DeviceManager::setUnfinishedUpdate({ 2, 1, 2, 12 });
        console->setFirmwareRelease(0xC212); // current: nothing else would offer anything
        // Clears requests left from the previous iteration, so the empty check below covers only
        // this connection.
        console->clearRequests();
        console->plugIn(identity);
        ASSERT_TRUE(promptShown());
        EXPECT_EQ(pageText(page()), "Your Moravox has its new firmware, but its fonts were not sent.\r\n"
                                    "Would you like to finish the update now?\r\n" + kWarning);
        EXPECT_EQ(page().laterButton.getButtonText(), "Later");
        EXPECT_FALSE(main->isEnabled());
        EXPECT_TRUE(console->getRequests().empty()) << "held back until its fonts are in: the hub reads nothing";
        EXPECT_FALSE(main->isDevicePollingActive());
        if (identity == VirtualConsole::Identity::firstProduct)
            EXPECT_TRUE(savePng(window().createComponentSnapshot(window().getLocalBounds()), "firmware-update-finish-light.png"));

        const int chunksBefore = console->getChunksReceived();
        PanelWatcher watcher;
        // Marked as already sent, so this watcher never presses Escape during the fonts-only run.
        watcher.escapeSent = true;
        click(page().updateButton);
        // A single "Updating Fonts" title shows the firmware phase was skipped.
        EXPECT_EQ(watcher.titles, juce::StringArray({ "Updating Fonts" }));
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 10000));
        EXPECT_TRUE(console->fontsValid());
        // The chunk count is unchanged, so no firmware was sent.
        EXPECT_EQ(console->getChunksReceived(), chunksBefore) << "nothing flashed";
        // After a successful finish, the unfinished-update record reads as unknown again.
        EXPECT_TRUE(DeviceManager::getUnfinishedUpdate().isUnknown());
        EXPECT_FALSE(window().isShowing());
        EXPECT_EQ(openAlert(), nullptr);
        // Unplugs and waits for polling to stop, so the next product starts from an empty cable.
        console->unplug();
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! main->isDevicePollingActive(); }, 3000));
    }
}

TEST_F(FirmwareUpdateFlow, EveryOfferFitsItsTextAreaInEveryLanguageAtBothWindowSizes)
{
    struct Offer
    {
        const char* name;
        VersionRecord console, reference;
        bool interrupted, finishFonts;
    };
    const VersionRecord image { 2, 1, 2, 12 };
    const Offer offers[] = {
        { "outdated", { 2, 1, 1, 0 }, image, false, false },
        { "reinstall", { 2, 1, 2, 12 }, { 0, 0, 0, 0 }, false, false },
        { "interrupted", VersionRecord::unknown(), image, true, false },
        { "finish", image, image, false, true },
    };
    // The main component is rebuilt for each language after the language is applied, since button
    // texts are fixed when the buttons are built.
    for (const auto& language : languageTable())
    {
        // As the application starts: the language first, then the windows,
        // whose buttons take their texts when they are built.
        applyLanguage(language.code);
        setFontLanguage(language.code);
        makeMain();
        for (const bool small : { false, true })
        {
            Settings::getInstance()->setSmallWindowMode(small);
            // Switches between the small and large window sizes before each set of offers, so
            // every offer is measured at both sizes.
            main->applyWindowSizeMode();
            for (const auto& offer : offers)
            {
                const auto where = language.code + " " + (small ? "small " : "large ") + offer.name;
                SCOPED_TRACE(where.toStdString());
                page().consoleVersion = offer.console;
                page().referenceVersion = offer.reference;
                page().interruptedUpdate = offer.interrupted;
                page().finishFonts = offer.finishFonts;
                main->showFirmwareUpdateWindow(true);
                // Gives the window 30 ms to lay out before its text area and layout are measured.
                TestSupport::pumpFor(30);

                const auto area = page().textArea();
                EXPECT_TRUE(page().getLocalBounds().toFloat().contains(area));
                juce::TextLayout layout;
                page().createTextLayout(layout);
                ASSERT_GE(layout.getNumLines(), 3);
                // The whole laid-out text must fit the area's height, and each line must lie
                // within its width. The line checks allow half a pixel of slack.
                EXPECT_LE(layout.getHeight(), area.getHeight()) << "all lines inside the area's height";
                for (int i = 0; i < layout.getNumLines(); ++i)
                {
                    const auto bounds = layout.getLine(i).getLineBoundsX();
                    EXPECT_GE(bounds.getStart(), -0.5f) << "line " << i;
                    EXPECT_LE(bounds.getEnd(), area.getWidth() + 0.5f) << "line " << i;
                }
                const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window().getScreenBounds());
                ASSERT_NE(display, nullptr);
                EXPECT_TRUE(display->userArea.contains(window().getScreenBounds()));
                // TRANS gives the expected button text in whichever language is in force.
                EXPECT_EQ(page().updateButton.getButtonText(), TRANS("Update")) << "in the language in force";
                if (juce::String(offer.name) == "outdated" || juce::String(offer.name) == "finish")
                    EXPECT_TRUE(savePng(window().createComponentSnapshot(window().getLocalBounds()),
                                        "firmware-update-prompt-" + where.replace(" ", "-") + ".png"));
                // Hides the window before the next offer's versions are set.
                main->showFirmwareUpdateWindow(false);
            }
        }
    }
    // Returns to the large window size so later tests do not start in small mode.
    Settings::getInstance()->setSmallWindowMode(false);
    main->applyWindowSizeMode();
}

TEST_F(FirmwareUpdateFlow, WordmarkIsPlacedByTheApplicationsImageButton)
{
    // Image on button background: at least an eighth of the width and a sixth
    // of the height in from the edges, the 1275 x 292 picture fitted inside.
    auto& logo = window().getLogoButton();
    ASSERT_EQ(logo.getBounds(), juce::Rectangle<int>(16, 16, 418, 48));
    EXPECT_EQ(logo.getImageBounds(), juce::Rectangle<float>(52.0f, 8.0f, 314.0f, 32.0f));
    auto* image = logo.getCurrentImage();
    ASSERT_NE(image, nullptr);
    // The drawable's own bounds, mapped through the transform the button gave it, give the
    // rectangle actually drawn.
    const auto drawn = image->getDrawableBounds().transformedBy(image->getTransform());
    EXPECT_NEAR(drawn.getHeight(), 32.0f, 0.6f) << "fills the image area's height (JUCE's own placement leaves 24)";
    EXPECT_TRUE(logo.getImageBounds().expanded(0.5f).contains(drawn));
}

TEST_F(FirmwareUpdateFlow, Screenshots)
{
    console->setLatencyMicroseconds(150);
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(promptShown());
    for (const bool dark : { false, true })
    {
        const juce::String mode = dark ? "dark" : "light";
        Settings::getInstance()->setLightDarkMode(dark ? "DarkMode" : "LightMode");
        ASSERT_TRUE(TestSupport::pumpUntil([dark] { return Palette::isDarkMode() == dark; }, 2000));
        TestSupport::pumpFor(100);
        auto shot = window().createComponentSnapshot(window().getLocalBounds());
        // The pixel at (4, 100) is checked against a fixed colour for each mode, showing the
        // window repainted after the mode change.
        EXPECT_EQ(shot.getPixelAt(4, 100), juce::Colour(dark ? 0xff262626 : 0xffebebeb));
        EXPECT_TRUE(savePng(shot, "firmware-update-window-" + mode + ".png"));

        // The panel part way into the flashing.
        PanelWatcher watcher;
        bool taken = false;
        juce::uint32 due = 0;
        // Takes one snapshot per mode, once at least 20 steps have been recorded. The first
        // eligible sample sets a deadline 250 ms later, and the shot is taken at the first sample
        // after it.
        watcher.onSample = [&](ProgressComponent&)
        {
            if (taken || watcher.steps.size() < 20)
                return;
            // Give the bar time to ease up to its value.
            const auto now = juce::Time::getMillisecondCounter();
            if (due == 0)
                due = now + 250;
            if (now < due)
                return;
            taken = true;
            // Snapshots the host window rather than the prompt, so the picture shows the panel
            // lying over the main window.
            EXPECT_TRUE(savePng(host->createComponentSnapshot(host->getLocalBounds()), "firmware-update-progress-" + mode + ".png"));
        };
        console->setFirmwareRelease(0x0211);
        // If the prompt is not up after the mode switch, unplugging and plugging back in brings it
        // up again.
        if (! window().isShowing())
        {
            console->unplug();
            TestSupport::pumpFor(300);
            console->plugIn(VirtualConsole::Identity::firstProduct);
            ASSERT_TRUE(promptShown());
        }
        click(page().updateButton);
        EXPECT_TRUE(taken);
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return main->isDevicePollingActive(); }, 5000));
        // Resets the console to its old release and reconnects it, so the next mode starts from
        // the same outdated prompt.
        console->unplug();
        TestSupport::pumpFor(300);
        console->setFirmwareRelease(0x0211);
        console->plugIn(VirtualConsole::Identity::firstProduct);
        ASSERT_TRUE(promptShown());
    }
    console->setLatencyMicroseconds(0);
}
