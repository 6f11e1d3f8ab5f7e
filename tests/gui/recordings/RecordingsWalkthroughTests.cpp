// The recordings page inside the main component, with the virtual console on
// the cable, driven by real input through the window's peer.

#include "RecordingsTestSupport.h"

#include "VirtualConsole.h"
#include "maincomponent/MainComponent.h"
#include "podcastercomms/PodcastComms.h"

#include "support/ConsoleStack.h"

using namespace RecordingsTest;

namespace
{
// Fixture for the walkthrough. The virtual console is shared by the whole suite. SetUp gives each
// test a fresh settings file, a fresh temp card folder and a new MainComponent, with fake dialogs
// and the card as its only volume.
class RecordingsWalkthrough : public ::testing::Test
{
protected:
    // The console is connected once for the suite and released after its last test. Tests
    // therefore share its plug, identity and busy state, and TearDown unplugs it so the next test
    // starts without a console.
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    void SetUp() override
    {
        // The Settings singleton is deleted and XDG_CONFIG_HOME points at a new temp folder, so
        // the getInstance calls below create settings that hold nothing from earlier tests.
        useFreshSettings("recordings-walkthrough");
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        Settings::getInstance()->getUserSettings()->setValue("Use Tooltips", false);
        // Light mode is set in both the settings and the palette before MainComponent is built, so
        // the page is drawn in light colours from the start.
        Palette::setDarkMode(false);
        card = TestSupport::makeTempFolder("walk-card");
        main = std::make_unique<MainComponent>(&callbacks);
        auto fake = std::make_unique<FakeDialogs>();
        // This raw pointer stays usable after ownership moves into the page, but only while main
        // lives. TearDown destroys main last, and the next SetUp reassigns the pointer.
        dialogs = fake.get();
        auto& page = main->getRecordingsPage();
        page.setDialogs(std::move(fake));
        // The page sees only the temp card folder as a mounted volume, so the files written with
        // writeToCard are the only recordings it can list.
        page.setVolumeSource(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }));
        // TestWindow sizes main to its own size and holds it as non-owned content. This is why
        // TearDown destroys the window before main.
        window = std::make_unique<TestWindow>(*main, main->getWidth(), main->getHeight());
        TestSupport::pumpFor(100);
    }

    void TearDown() override
    {
        // Modal components, such as a combo's pop-up, are cancelled and their callbacks pumped
        // while the page still exists. Unplugging the console and deleting the progress singleton
        // follow, and the window goes before main.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        if (console->isPluggedIn())
            console->unplug();
        TestSupport::pumpFor(100);
        ProgressComponent::deleteSharedInstance();
        window.reset();
        main.reset();
        TestSupport::pumpFor(50);
    }

    void plugIn()
    {
        // The first identity is always used here. A failed wait returns only from this helper, so
        // the calling test carries on after the failure.
        console->plugIn(VirtualConsole::Identity::firstProduct);
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return main->isDevicePollingActive(); }, 5000));
    }

    void showPodcasts()
    {
        auto& selector = main->getPageSelector();
        // The click lands three quarters across the page selector; at 400 pixels wide that is x
        // 300. The wait for isRescanning confirms the recordings page took the click and began
        // scanning the card.
        click(selector, { selector.getWidth() * 3 / 4, selector.getHeight() / 2 });
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return main->getRecordingsPage().isRescanning(); }, 1000));
        TestSupport::pumpFor(200); // the fade
    }

    static std::shared_ptr<VirtualConsole> console;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
    juce::File card;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<TestWindow> window;
};

// Out-of-class definition of the static console shared by every test of the fixture.
std::shared_ptr<VirtualConsole> RecordingsWalkthrough::console;

// A pop-up menu's item, found by the text it offers to accessibility clients.
juce::Component* findMenuItem(juce::Component& menu, const juce::String& text)
{
    // Depth-first search: a child's own accessibility title is checked before its descendants, so
    // the first match in child order wins. The result is nullptr when nothing under the menu
    // matches.
    for (auto* child : menu.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
        if (auto* found = findMenuItem(*child, text))
            return found;
    }
    return nullptr;
}
} // namespace

// A quiet 14-channel recording exported for Spotify through the row menu. The test then checks the
// number of files written and the loudness line the row shows afterwards.
TEST_F(RecordingsWalkthrough, PodcastsMenuPlatformExportAndTheLoudnessLine)
{
    // Day 5, 11 o'clock, 48000 * 4 = 192000 frames, which is four seconds at 48 kHz, across 14
    // channels. It is then made a sine at -24 dB.
    auto quiet = recordingOn(5, 11, 48000 * 4, 14);
    quiet.signal = CardFixture::Signal::sine;
    quiet.levelDb = -24.0;
    writeToCard(card, "W0001A.WAV", quiet);
    plugIn();
    showPodcasts();
    auto& list = main->getRecordingsPage().getList();
    // The test waits up to 3 s for the rescan to list exactly this one file and for its row to be
    // laid out and visible.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 1 && list.getRow(0) != nullptr
                                                      && list.getRow(0)->isShowing(); }, 3000));

    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);

    // The platform, picked from the combo's pop-up with the keyboard.
    auto& platform = menu->optionsPanel.platformCombo;
    // Anchor is what the combo shows under freshly created settings.
    EXPECT_EQ(platform.getText(), "Anchor");
    click(platform);
    juce::Component* popup = nullptr;
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        popup = juce::ModalComponentManager::getInstance()->getModalComponent(0);
        // The call-out box holding the row menu can itself be modal component 0, so it is
        // excluded. The wait stops only once the combo's own pop-up has opened above it.
        return popup != nullptr && popup != menu->findParentComponentOfClass<juce::CallOutBox>();
    }, 2000)) << "the pop-up opens";
    auto* spotify = findMenuItem(*popup, "Spotify");
    ASSERT_NE(spotify, nullptr);
    // A pop-up watches the pointer and its button on a 20 Hz timer and ignores
    // a release just after it opened, so this press is slower.
    const auto centre = spotify->getLocalBounds().getCentre();
    mouseAt(*spotify, centre, false);
    // The 400 ms of hovering is eight ticks of the pop-up's 20 Hz timer, and the 200 ms hold keeps
    // the release clear of the moment the pop-up opened.
    TestSupport::pumpFor(400);
    mouseAt(*spotify, centre, true);
    TestSupport::pumpFor(200);
    mouseAt(*spotify, centre, false);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return platform.getText() == "Spotify"; }, 2000)) << platform.getText();
    // Picking Spotify leaves the export format at WAV, both in the settings and in the menu's
    // label.
    EXPECT_EQ(Settings::getInstance()->exportOptions.getFormatText(), "WAV");
    EXPECT_EQ(menu->formatLabel.getText(), "WAV");

    const auto out = TestSupport::makeTempFolder("walk-out");
    // The fake save dialog answers with this file on a later turn of the message loop, as a system
    // dialog would.
    dialogs->saveAs = out.getChildFile("Morning Show.wav");
    click(menu->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRow(0) != nullptr
                                                      && list.getRow(0)->getLoudnessText().isNotEmpty(); }, 30000))
        << "the row shows what the export did to the mix";
    // The export leaves nine files in the chosen folder, for one 14-channel recording.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 9);
    EXPECT_TRUE(main->isDevicePollingActive()) << "polling resumes after the export";
    const auto line = list.getRow(0)->getLoudnessText();
    // The line must begin with a minus sign and end in " -14.0 LUFS".
    EXPECT_TRUE(line.endsWith(" -14.0 LUFS") && line.startsWith("-")) << line;
    TestSupport::pumpFor(300);
    EXPECT_TRUE(savePng(window->createComponentSnapshot(window->getLocalBounds()), "recordings-walkthrough-loudness.png"));
}

TEST_F(RecordingsWalkthrough, TransferModeSwitchAsksAndSendsTheCommands)
{
    auto& page = main->getRecordingsPage();
    auto& toggle = page.getTransferModeSwitch();
    // With no console on the cable, the page hides the transfer-mode switch.
    EXPECT_FALSE(toggle.isVisible()) << "no console, no switch";
    plugIn();
    showPodcasts();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return toggle.isShowing(); }, 3000));
    EXPECT_TRUE(toggle.getToggleState()) << "on while the console is not busy";

    // With answer false, the fake's askOkCancel calls back with false on the next message-loop
    // turn, as pressing Cancel would.
    dialogs->answer = false;
    click(toggle);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->questions.size() == 1; }, 1000));
    EXPECT_EQ(dialogs->questions[0].message, "Are you sure you would like to switch to Podcast Transfer Mode?");
    EXPECT_EQ(dialogs->questions[0].okText, "OK");
    EXPECT_EQ(dialogs->questions[0].cancelText, "Cancel");
    TestSupport::pumpFor(300);
    EXPECT_FALSE(console->isInPodcastTransferMode()) << "Cancel sends nothing";
    // After the Cancel, the comms are told to notify their listeners, and the switch must return
    // to on, the state the console reports.
    PodcastComms::getInstance()->notifyAll();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return toggle.getToggleState(); }, 1000)) << "the console's state again";

    dialogs->answer = true;
    click(toggle);
    // Pressing OK puts the console into transfer mode within 2 s, and device polling stops.
    ASSERT_TRUE(TestSupport::pumpUntil([] { return console->isInPodcastTransferMode(); }, 2000));
    EXPECT_FALSE(main->isDevicePollingActive()) << "polling pauses while the card comes and goes";

    // The console reports itself busy in transfer mode.
    console->setBusy(true);
    // Polling stopped on entering transfer mode, so it is restarted by hand for the page to read
    // the busy state and turn the switch off.
    main->setDevicePolling(true);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! toggle.getToggleState(); }, 3000));
    click(toggle);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return ! console->isInPodcastTransferMode(); }, 2000));
    // Leaving asks with its own message, and because answer is still true, the console leaves
    // transfer mode.
    EXPECT_EQ(dialogs->questions.back().message, "Are you sure you would like to leave Podcast Transfer Mode?");
    // The shared console is made idle again so that later tests in the suite do not start with it
    // busy.
    console->setBusy(false);
}

TEST_F(RecordingsWalkthrough, TheSwitchIsOffUnderTheSecondIdentityAndGoneWithTheConsole)
{
    auto& toggle = main->getRecordingsPage().getTransferModeSwitch();
    // The console is plugged in directly because plugIn always uses the first identity.
    console->plugIn(VirtualConsole::Identity::secondProduct);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return main->isDevicePollingActive(); }, 5000));
    showPodcasts();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return toggle.isShowing(); }, 3000));
    EXPECT_FALSE(toggle.getToggleState());

    console->unplug();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return ! toggle.isVisible(); }, 3000));
}
