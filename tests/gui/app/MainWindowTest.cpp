/*
 * Opens the application's main window in each combination of small or large and light or dark
 * modes. It checks the window's size, start position, blank title, remembered position, the
 * progress panel lying over the window, and the title bar's busy badge, and writes a PNG
 * screenshot of each state to MORAVOX_SCREENSHOT_DIR. Each test begins with the Settings singleton
 * deleted and XDG_CONFIG_HOME pointing at a new temporary folder, so saved positions and modes do
 * not leak between tests. Teardown resets dark mode and deletes Settings again.
 */
#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"
#include "appearance/Palette.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "threadwithprogress/ThreadWithProgress.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings is deleted before the variable changes, so the next getInstance builds a new
        // instance that reads and writes in the new folder.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("mainwindow");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        Palette::setDarkMode(false);
        Settings::deleteInstance();
    }

    // Any existing PNG is deleted first, so the stream writes a fresh file. A failed assertion
    // here only returns from this helper.
    static void saveScreenshot(juce::Component& window, const juce::String& name)
    {
        juce::File folder(MORAVOX_SCREENSHOT_DIR);
        folder.createDirectory();
        const auto image = window.createComponentSnapshot(window.getLocalBounds());
        auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // These callbacks are passed to every MainWindow a test opens.
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
};
} // namespace

TEST_F(MainWindowTest, OpensAtTopLeftWithTheContentSizeOfEachMode)
{
    struct Case
    {
        bool small, dark;
        int width, height;
        const char* shot;
    };
    const Case cases[] = {
        {false, false, 320, 790, "main-window-large-light"},
        {false, true, 320, 790, "main-window-large-dark"},
        {true, false, 280, 620, "main-window-small-light"},
        {true, true, 280, 620, "main-window-small-dark"},
    };
    for (const auto& c : cases)
    {
        Settings::getInstance()->setSmallWindowMode(c.small);
        Palette::setDarkMode(c.dark);
        BellhavenApp::MainWindow window("Moravox", &callbacks);
        // The event loop runs for 100 ms so the window is shown and laid out before it is
        // measured.
        TestSupport::pumpFor(100);

        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.getComponentID(), "MainWindow");
        EXPECT_EQ(window.getName(), " ") << "a blank title lets the title bar show the wordmark";
        EXPECT_EQ(window.getMainComponent().getWidth(), c.width);
        EXPECT_EQ(window.getMainComponent().getHeight(), c.height);
        // The top-left position is expected because the fresh config folder holds no saved
        // position.
        EXPECT_EQ(window.getPosition(), juce::Point<int>(0, 0));
        saveScreenshot(window, c.shot);
    }
}

TEST_F(MainWindowTest, RemembersItsPlaceForTheSameSizeOnly)
{
    {
        BellhavenApp::MainWindow window("Moravox", &callbacks);
        // The window is moved inside a scope. When it is destroyed at the end of the scope, it
        // stores its position under "WinPos".
        window.setTopLeftPosition(140, 90);
        TestSupport::pumpFor(50);
    }
    const auto saved = Settings::getInstance()->getUserSettings()->getValue("WinPos");
    EXPECT_TRUE(saved.isNotEmpty());
    {
        BellhavenApp::MainWindow window("Moravox", &callbacks);
        EXPECT_EQ(window.getPosition(), juce::Point<int>(140, 90));
    }

    // Saved for the large window: the small window ignores it.
    Settings::getInstance()->getUserSettings()->setValue("WinPos", saved);
    Settings::getInstance()->setSmallWindowMode(true);
    BellhavenApp::MainWindow small("Moravox", &callbacks);
    EXPECT_EQ(small.getPosition(), juce::Point<int>(0, 0));
}

namespace
{
// A job that sits at 40 % until it is told to stop.
class ParkedJob : public ThreadWithProgress
{
public:
    ParkedJob() : ThreadWithProgress("Exporting Interview 12") {}
    void run() override
    {
        // Progress stays at 0.4. The loop checks for the exit request every 10 ms, so the test can
        // stop the job promptly.
        setProgress(0.4);
        while (! threadShouldExit())
            sleep(10);
    }
};
} // namespace

TEST_F(MainWindowTest, ProgressPanelLiesOverTheWindowDuringAJob)
{
    for (bool dark : { false, true })
    {
        // The appearance check follows the setting, so the setting decides.
        Settings::getInstance()->setLightDarkMode(dark ? "DarkMode" : "LightMode");
        Palette::setDarkMode(dark);
        BellhavenApp::MainWindow window("Moravox", &callbacks);
        window.getMainComponent().applyTheme();
        // The presence monitor's first report (no console) closes modal panels: let it pass.
        TestSupport::pumpFor(400);
        auto job = std::make_unique<ParkedJob>();
        job->launchThread();
        // The loop waits until the shared progress panel exists and is showing. Only then are its
        // bounds compared with the window.
        ASSERT_TRUE(TestSupport::pumpUntil([] {
            auto* panel = ProgressComponent::getSharedInstance();
            return panel != nullptr && panel->isShowing();
        }));
        TestSupport::pumpFor(300);
        auto* panel = ProgressComponent::getSharedInstance();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(window.getBounds().contains(panel->getScreenBounds()));
        saveScreenshot(window, dark ? "main-window-progress-dark" : "main-window-progress-light");

        job->signalThreadShouldExit();
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job->isThreadRunning(); }));
        TestSupport::pumpFor(300);
        job.reset();
        // The job is stopped and the shared panel deleted, so the next mode starts without a
        // leftover panel.
        ProgressComponent::deleteSharedInstance();
    }
}

// The title bar as the application draws it: the wordmark in Arial or the face
// with its metrics, "Tarvik" and the suffix bold, and "DM" while the console is busy.
TEST_F(MainWindowTest, TitleBarShowsTheWordmarkAndTheBusyMark)
{
    const auto face = TarvikLookAndFeel::wordmarkTypefaceName();
    EXPECT_TRUE(face == "Arial" || face == "Liberation Sans") << face << ": the installer brings Liberation Sans";
    const juce::Font bold(face, 20.0f, juce::Font::bold), regular(face, 20.0f, juce::Font::plain);
    // The bold width must exceed the plain width by more than half a pixel. This shows the bold
    // face really differs from the plain one, rather than being substituted by it.
    EXPECT_GT(bold.getStringWidthFloat(TarvikLookAndFeel::kMakerName),
              regular.getStringWidthFloat(TarvikLookAndFeel::kMakerName) + 0.5f)
        << "the maker's name is drawn bold, so it stands apart from the product's name";

    for (bool dark : { false, true })
    {
        Settings::getInstance()->setLightDarkMode(dark ? "DarkMode" : "LightMode");
        Palette::setDarkMode(dark);
        BellhavenApp::MainWindow window("Moravox", &callbacks);
        window.getMainComponent().applyTheme();
        TestSupport::pumpFor(100);
        auto& busy = PodcastComms::getInstance()->consoleBusy;
        for (const bool isBusy : { false, true })
        {
            // The console's busy flag is set directly, and the window is repainted so the title
            // bar redraws for each state.
            busy = isBusy ? 1 : 0;
            window.repaint();
            TestSupport::pumpFor(50);
            const auto shot = window.createComponentSnapshot({ 0, 0, window.getWidth(), window.getTitleBarHeight() });
            // The mark is a badge in the accent colour in the area from x 30, 50 wide.
            int accentPixels = 0;
            // Each mode's accent colour is matched exactly, pixel by pixel, in a 50-pixel-wide
            // strip of the title bar.
            const auto accent = juce::Colour(dark ? 0xff4cb29e : 0xff3081d4);
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 30; x < 80; ++x)
                    if (shot.getPixelAt(x, y) == accent)
                        ++accentPixels;
            // More than 20 matching pixels counts as the badge being present. That must hold only
            // while the console is busy.
            EXPECT_EQ(accentPixels > 20, isBusy) << (dark ? "dark" : "light");
            saveScreenshot(window, juce::String("main-window-title-") + (isBusy ? "busy-" : "") + (dark ? "dark" : "light"));
        }
        // The busy flag is reset, so no later window or test starts with a busy console.
        busy = 0;
    }
}
