// The application's tooltip window, driven by the pointer as a person moves it.

#include "appearance/Palette.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "maincomponent/MainComponent.h"

#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

namespace
{
// True when the image holds pixels of two clearly different brightnesses.
bool hasPaintedText(const juce::Image& image)
{
    float darkest = 1.0f, brightest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float b = image.getPixelAt(x, y).getPerceivedBrightness();
            darkest = std::min(darkest, b);
            brightest = std::max(brightest, b);
        }
    return brightest - darkest > 0.3f;
}
// A button with a tip in a window of its own, the application's tooltip
// window, and the pointer come to rest on the button.
struct HoveredButton
{
    explicit HoveredButton(const juce::String& tip)
    {
        button.setTooltip(tip);
        button.setBounds(0, 0, 200, 60);
        window.setContentNonOwned(&button, true);
        window.setTopLeftPosition(100, 100);
        window.setVisible(true);
        window.toFront(true);
        tips.setMillisecondsBeforeTipAppears(MainComponent::MyTooltipWindow::kDelayMs);
        TestSupport::pumpFor(100);
        juce::Desktop::setMousePosition(button.localPointToGlobal(spot));
        TestSupport::sendMouse(button, spot, {});
    }
    ~HoveredButton() { window.clearContentComponent(); }

    void click()
    {
        TestSupport::sendMouse(button, spot, juce::ModifierKeys::leftButtonModifier);
        TestSupport::sendMouse(button, spot, {});
    }

    const juce::Point<int> spot { 100, 30 };
    juce::TextButton button { "Hover me" };
    juce::DocumentWindow window { "tips", juce::Colours::grey, 0 };
    MainComponent::MyTooltipWindow tips;
};
} // namespace

TEST(TooltipWindow, HoveredControlShowsItsTipAfterTheDelayAndAClickHidesIt)
{
    HoveredButton hovered("Save the show to a file");
    auto& tips = hovered.tips;
    TestSupport::pumpFor(500);
    EXPECT_FALSE(tips.isVisible()) << "a tip waits for the mouse to rest 750 ms";

    ASSERT_TRUE(TestSupport::pumpUntil([&] { return tips.isVisible(); }, 2000));
    EXPECT_TRUE(tips.isOnDesktop()) << "a tip window without a parent must be on the desktop to be seen";
    EXPECT_EQ(tips.getTipShowing(), "Save the show to a file");
    EXPECT_GT(tips.getWidth(), 20);
    const auto image = tips.createComponentSnapshot(tips.getLocalBounds());
    EXPECT_TRUE(hasPaintedText(image)) << "the tip's text is painted";
    EXPECT_TRUE(TestSupport::savePng(image, "tooltip.png"));

    hovered.click();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return ! tips.isVisible(); }, 500)) << "a click hides the tip";
    EXPECT_FALSE(tips.isOnDesktop());
}

// The tip window looks at the mouse only while it is on something with a tip
// or a tip is up: moved off the application's windows it stops, and the next
// mouse event in one of them starts it again.
TEST(TooltipWindow, WatchesTheMouseOnlyWhileItIsOverTheApplication)
{
    HoveredButton hovered("Clear the sound on this pad");
    auto& tips = hovered.tips;
    EXPECT_TRUE(tips.isWatchingTheMouse()) << "the mouse came onto the button";
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return tips.isVisible(); }, 2000));

    const juce::Point<int> away { -400, -400 };
    juce::Desktop::setMousePosition(hovered.button.localPointToGlobal(away));
    TestSupport::sendMouse(hovered.button, away, {});
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return ! tips.isVisible(); }, 500)) << "leaving hides the tip";
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return ! tips.isWatchingTheMouse(); }, 1000))
        << "nothing to show, yet still looking at the mouse";
    // The server's own word that the pointer left may come late and wake it once more.
    TestSupport::pumpFor(300);
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return ! tips.isWatchingTheMouse(); }, 1000));

    juce::Desktop::setMousePosition(hovered.button.localPointToGlobal(hovered.spot));
    TestSupport::sendMouse(hovered.button, hovered.spot, {});
    EXPECT_TRUE(tips.isWatchingTheMouse()) << "back on the button";
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return tips.isVisible(); }, 2000)) << "the tip comes again";
    EXPECT_EQ(tips.getTipShowing(), "Clear the sound on this pad");
}

// The tip in the application's look, in both appearances.
TEST(TooltipWindow, TipInTheApplicationsLookLightAndDark)
{
    for (const bool dark : { false, true })
    {
        Palette::setDarkMode(dark);
        TarvikLookAndFeel lookAndFeel;
        DefaultLookAndFeelScope desktop;
        desktop.install(lookAndFeel);

        HoveredButton hovered("Transfer a sound to your computer");
        auto& tips = hovered.tips;
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return tips.isVisible(); }, 3000));
        const auto image = tips.createComponentSnapshot(tips.getLocalBounds());
        EXPECT_EQ(image.getPixelAt(2, image.getHeight() / 2), juce::Colour(0xff444444)) << "the tip's own background";
        EXPECT_TRUE(hasPaintedText(image));
        EXPECT_TRUE(TestSupport::savePng(image, juce::String("tooltip-") + (dark ? "dark" : "light") + ".png"));
        hovered.click();
        TestSupport::pumpUntil([&] { return ! tips.isVisible(); }, 500);
    }
    Palette::setDarkMode(false);
}
