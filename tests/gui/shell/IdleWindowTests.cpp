// An open window that shows nothing new costs nothing: the window peer's
// vertical-blank timer runs only while there is something to paint, and a
// change still reaches the screen within a frame.

#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

namespace
{
// How often the thread that runs every JUCE timer has gone to sleep and been woken.
juce::int64 timerThreadWakeUps()
{
    return TestSupport::threadWakeUps("JUCE Timer");
}

class Swatch : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(colour);
        lastPainted = juce::Time::getMillisecondCounterHiRes();
    }

    juce::Colour colour = juce::Colours::white;
    double lastPainted = 0.0;
};
} // namespace

TEST(IdleWindow, AnIdleWindowLetsTheProcessSleepAndAChangeIsOnScreenWithinAFrame)
{
    Swatch swatch;
    swatch.setSize(120, 80);
    juce::DocumentWindow window("Idle", juce::Colours::grey, 0);
    window.setUsingNativeTitleBar(false);
    window.setTitleBarHeight(0);
    window.setContentNonOwned(&swatch, true);
    window.setTopLeftPosition(60, 60);
    window.setVisible(true);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return window.isShowing() && swatch.lastPainted > 0.0; }));

    // Past the peer's release of its paint image, three seconds after the last paint.
    TestSupport::pumpFor(3500);
    const auto before = timerThreadWakeUps();
    ASSERT_GE(before, 0) << "no JUCE timer thread";
    TestSupport::pumpFor(1000);
    const auto wakeUps = timerThreadWakeUps() - before;
    // JUCE's timer thread looks at the clock ten times a second whatever
    // happens; the unpatched peer adds its ticks at the display's rate, a
    // hundred a second here.
    EXPECT_LT(wakeUps, 40) << "the idle window's peer still ticks";

    swatch.colour = juce::Colours::darkred;
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    swatch.repaint();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return swatch.lastPainted >= changed; }, 1000));
    EXPECT_LT(swatch.lastPainted - changed, 50.0) << "the repaint waited longer than a frame";
    // The picture is sent to the server on the peer's next tick.
    TestSupport::pumpFor(30);

    const auto shown = TestSupport::grabScreen(swatch.getScreenBounds(), "idle-window-repainted.png");
    if (shown.isValid())
        EXPECT_EQ(shown.getPixelAt(60, 40).getRed(), juce::Colours::darkred.getRed()) << "the change is not on screen";
}
