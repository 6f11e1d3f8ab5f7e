// The main component with the virtual console on the cable.

#include "VirtualConsole.h"

#include "appearance/Palette.h"
#include "firmware/HidTransport.h"
#include "maincomponent/MainComponent.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Fixture for the main-component tests: one virtual console serves the whole suite, and each test
// gets a fresh settings folder and the light appearance.
class MainComponentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Connects the virtual console once for all tests in the suite; tests plug it in and
        // unplug it themselves, and TearDown leaves it unplugged.
        console = TestSupport::connectVirtualConsole();
    }

    // Releases the suite's console stack after its last test.
    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    void SetUp() override
    {
        // The settings singleton is dropped before XDG_CONFIG_HOME is pointed at a new folder, so
        // the getInstance call below builds it anew and no setting carries over from the previous
        // test.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("maincomponent");
        // The final argument 1 overwrites the value left by the previous test's folder.
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        // The stored mode and the palette are both set to light, so every snapshot starts from the
        // same appearance.
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        Palette::setDarkMode(false);
    }

    void TearDown() override
    {
        // A test may end with the console plugged in; it is unplugged so the next test starts with
        // no console.
        if (console->isPluggedIn())
            console->unplug();
        // Gives the message loop 50 ms to handle the unplug before the next test builds its
        // component.
        TestSupport::pumpFor(50);
        Palette::setDarkMode(false);
    }

    // Renders the whole component into an image for pixel checks.
    static juce::Image snapshot(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds()); }

    static std::shared_ptr<VirtualConsole> console;
    // Callbacks handed to each MainComponent built in these tests.
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
};

std::shared_ptr<VirtualConsole> MainComponentTest::console;
} // namespace

// Checks the exact child bounds in both window modes, one MainComponent per mode.
TEST_F(MainComponentTest, LayoutOfBothWindowSizes)
{
    struct Case
    {
        bool small;
        juce::Rectangle<int> wordmark, selector, soundboard, recordings;
    };
    // Rectangles are x, y, width, height; in the small mode every child is narrower and sits
    // higher, e.g. the soundboard moves from y 132 to 115 and from 320 to 280 wide.
    const Case cases[] = {
        { false, { 23, 12, 274, 64 }, { 24, 90, 272, 40 }, { 0, 132, 320, 658 }, { 4, 140, 312, 642 } },
        { true, { 18, 9, 244, 50 }, { 24, 73, 232, 40 }, { 0, 115, 280, 505 }, { 4, 123, 272, 489 } },
    };
    for (const auto& c : cases)
    {
        // The mode is set before the component is built, so the layout checked is the one made at
        // construction.
        Settings::getInstance()->setSmallWindowMode(c.small);
        MainComponent main(&callbacks);
        EXPECT_EQ(main.getWordmarkButton().getBounds(), c.wordmark);
        EXPECT_EQ(main.getPageSelector().getBounds(), c.selector);
        EXPECT_EQ(main.getSoundboardPage().getBounds(), c.soundboard);
        EXPECT_EQ(main.getRecordingsPage().getBounds(), c.recordings);
        EXPECT_EQ(main.getPageSelector().getName(), "test");
        EXPECT_EQ(main.getPageSelector().getSelectedIndex(), 0);
    }
}

TEST_F(MainComponentTest, BetaMarkerOnlyForBetaBuilds)
{
    MainComponent main(&callbacks);
    // The area searched for the marker is 45 by 20 pixels, from 13 pixels right of the wordmark's
    // left edge and from y 42.
    const auto markerArea = juce::Rectangle<int>(main.getWordmarkButton().getX() + 13, 42, 45, 20);
    // Counts the pixels in that area that differ from the panel background colour.
    auto inkIn = [&](const juce::Image& image) {
        int ink = 0;
        for (int y = markerArea.getY(); y < markerArea.getBottom(); ++y)
            for (int x = markerArea.getX(); x < markerArea.getRight(); ++x)
                ink += image.getPixelAt(x, y) != Palette::panelBackground() ? 1 : 0;
        return ink;
    };
    main.setShowsBetaMarker(true);
    const auto beta = snapshot(main);
    // The beta snapshot is written as main-beta.png, creating the screenshot folder if it does not
    // exist.
    juce::File(MORAVOX_SCREENSHOT_DIR).createDirectory();
    juce::FileOutputStream out(juce::File(MORAVOX_SCREENSHOT_DIR).getChildFile("main-beta.png"));
    juce::PNGImageFormat().writeImageToStream(beta, out);
    main.setShowsBetaMarker(false);
    const auto release = snapshot(main);
    // The beta image must hold more than 20 extra non-background pixels in the area compared with
    // the release image.
    EXPECT_GT(inkIn(beta), inkIn(release) + 20) << "BETA is drawn beside the wordmark";
}

// Polling and the effects timer follow the console being plugged in and out, and setDevicePolling
// pauses and resumes them.
TEST_F(MainComponentTest, PollsRunWhileACurrentConsoleIsConnected)
{
    MainComponent main(&callbacks);
    EXPECT_FALSE(main.isDevicePollingActive());

    console->plugIn(VirtualConsole::Identity::firstProduct);
    // Pumps the message loop for up to 3000 ms until the component sees the console.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return main.isDevicePollingActive(); }, 3000));
    EXPECT_TRUE(main.isTimerRunning(MainComponent::effectsTimer));
    EXPECT_TRUE(TestSupport::pumpUntil([] { return console->getClock().set; }, 2000)) << "the clock is synchronised on connection";

    console->unplug();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! main.isDevicePollingActive(); }, 3000));
    EXPECT_FALSE(main.isTimerRunning(MainComponent::effectsTimer));

    // Pausing and resuming, as transfers do.
    console->plugIn(VirtualConsole::Identity::firstProduct);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return main.isDevicePollingActive(); }, 3000));
    // setDevicePolling takes effect at once: no pumping comes between the call and the check.
    main.setDevicePolling(false);
    EXPECT_FALSE(main.isDevicePollingActive());
    main.setDevicePolling(true);
    EXPECT_TRUE(main.isDevicePollingActive());
}

TEST_F(MainComponentTest, AppearanceFollowsTheSettingWithinHalfASecond)
{
    MainComponent main(&callbacks);
    const auto lightWordmark = snapshot(main.getWordmarkButton());

    Settings::getInstance()->setLightDarkMode("DarkMode");
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(TestSupport::pumpUntil([] { return Palette::isDarkMode(); }, 1000));
    // The wait allows 1000 ms, but the switch must come within 600 ms of the setting change, so a
    // slow switch fails here rather than in the wait.
    EXPECT_LE(juce::Time::getMillisecondCounter() - start, 600u);
    // A short pump lets the repaint in the new palette happen before the snapshot.
    TestSupport::pumpFor(20);
    // Checks a pixel two in from the bottom-left corner against a fixed colour.
    EXPECT_EQ(snapshot(main).getPixelAt(2, main.getHeight() - 2), juce::Colour(0xff262626));
    // Counts the pixels in an image that exactly equal the given colour.
    auto countColour = [](const juce::Image& image, juce::Colour colour) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y) == colour ? 1 : 0;
        return n;
    };
    const auto darkWordmark = snapshot(main.getWordmarkButton());
    // Each wordmark snapshot must hold more than 100 pixels of its own fixed colour.
    EXPECT_GT(countColour(darkWordmark, juce::Colour(0xffbfbfbf)), 100) << "the wordmark is redrawn in its dark colour";
    EXPECT_GT(countColour(lightWordmark, juce::Colour(0xff231f20)), 100);

    // With "Support Dark Mode" stored as "0", changing the setting back to light leaves the
    // palette dark even after 700 ms.
    Settings::getInstance()->getUserSettings()->setValue("Support Dark Mode", "0");
    Settings::getInstance()->setLightDarkMode("LightMode");
    TestSupport::pumpFor(700);
    EXPECT_TRUE(Palette::isDarkMode()) << "with dark mode support off nothing changes";
}

// Open with no console and left alone, the window wakes the process no more
// than JUCE's own timer thread does on its own (ten times a second): no
// tooltip watch, no fake mouse moves, no appearance poll, no mount-table poll.
TEST_F(MainComponentTest, LeftAloneWithNoConsoleTheWindowLetsTheProcessSleep)
{
    // The pointer well away from where the window opens.
    juce::Desktop::setMousePosition({ 1250, 1000 });
    // Built only after the pointer has been moved away, so no mouse event reaches the component.
    MainComponent main(&callbacks);
    // A zero for the title-bar buttons gives the window none.
    juce::DocumentWindow window("Idle", juce::Colours::grey, 0);
    // The window does not own the component, and with resize true it takes the component's size.
    window.setContentNonOwned(&main, true);
    window.setTopLeftPosition(40, 40);
    window.setVisible(true);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return main.isShowing(); }, 2000));
    // Past the page fade and the peer's release of its paint image.
    TestSupport::pumpFor(3500);

    // Wake-up counts are read per thread name; a negative count fails the ASSERT_GE checks below.
    const auto timerBefore = TestSupport::threadWakeUps("JUCE Timer");
    const auto watcherBefore = TestSupport::threadWakeUps("Mounted Volume Watcher");
    ASSERT_GE(timerBefore, 0);
    ASSERT_GE(watcherBefore, 0) << "the recordings page watches the mount table";
    TestSupport::pumpFor(2000);
    // The timer thread's floor is 20 in two seconds; each timer ticking at
    // 100 ms would add about as many again.
    EXPECT_LT(TestSupport::threadWakeUps("JUCE Timer") - timerBefore, 30);
    // The mount-table watcher may wake at most once in the two seconds.
    EXPECT_LE(TestSupport::threadWakeUps("Mounted Volume Watcher") - watcherBefore, 1);
    ASSERT_NE(main.getTooltipWindow(), nullptr);
    // The tooltip window exists but must not be polling the mouse.
    EXPECT_FALSE(main.getTooltipWindow()->isWatchingTheMouse()) << "no mouse has come near";
    window.clearContentComponent();
}
