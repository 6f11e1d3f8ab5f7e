#include "application/MainWindow.h"
#include "appearance/Palette.h"
#include "settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("mainwindow");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        Palette::setDarkMode(false);
        Settings::deleteInstance();
    }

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
        TestSupport::pumpFor(100);

        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.getComponentID(), "MainWindow");
        EXPECT_EQ(window.getName(), " ") << "a blank title lets the title bar show the wordmark";
        EXPECT_EQ(window.getMainComponent().getWidth(), c.width);
        EXPECT_EQ(window.getMainComponent().getHeight(), c.height);
        EXPECT_EQ(window.getPosition(), juce::Point<int>(0, 0));
        saveScreenshot(window, c.shot);
    }
}

TEST_F(MainWindowTest, RemembersItsPlaceForTheSameSizeOnly)
{
    {
        BellhavenApp::MainWindow window("Moravox", &callbacks);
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
