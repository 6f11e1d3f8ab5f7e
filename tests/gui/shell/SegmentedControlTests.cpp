/*
 * Checks how SegmentedControl turns a released click into a selection and a listener call, and how
 * it maps points to segments and tooltips. Clicks are fed by calling mouseUp with a synthetic
 * event at the control's vertical middle, so no window is needed. RefusingControl records each
 * index it is asked about and refuses one, and Recorder keeps every notification in order. A click
 * on an unselected segment asks canSelectSegment first, and only a yes changes the selection and
 * notifies; selecting in code notifies nobody.
 */
#include "segmentedcontrol/SegmentedControl.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
class Recorder : public SegmentedControl::Listener
{
public:
    void segmentChanged(SegmentedControl* control, int newIndex) override { calls.emplace_back(control, newIndex); }
    std::vector<std::pair<SegmentedControl*, int>> calls;
};

// Refuses one segment, as the pad editor does after asking the user.
class RefusingControl : public SegmentedControl
{
public:
    using SegmentedControl::SegmentedControl;
    // Records every index the control asks about before it selects, so tests can see whether the
    // question was put at all.
    bool canSelectSegment(int index) override
    {
        asked.push_back(index);
        return index != refused;
    }
    int refused = 2;
    std::vector<int> asked;
};

void releaseAt(SegmentedControl& control, float x)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> pos(x, float(control.getHeight()) / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    // A single-click mouse-up with no modifiers and this control as both event and originator
    // component; calling mouseUp directly skips the window peer.
    const juce::MouseEvent e(source, pos, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &control, &control, now, pos, now, 1, false);
    control.mouseUp(e);
}

class SegmentedControlClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.setBounds(0, 0, 300, 40);
        control.addListener(&recorder);
    }
    void TearDown() override { control.removeListener(&recorder); }

    // Three segments over 300 px are 100 px each, so x = 10, 150 and 250 fall on segments 0, 1 and
    // 2.
    RefusingControl control{juce::StringArray{"Latch", "Pause", "Replay"}};
    Recorder recorder;
};

TEST_F(SegmentedControlClicks, ClickOnAnotherSegmentSelectsAndNotifiesOnce)
{
    EXPECT_EQ(control.getSelectedIndex(), 0);
    releaseAt(control, 150.0f);
    EXPECT_EQ(control.getSelectedIndex(), 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, &control);
    EXPECT_EQ(recorder.calls[0].second, 1);
}

TEST_F(SegmentedControlClicks, ClickOnTheSelectedSegmentDoesNothing)
{
    releaseAt(control, 10.0f);
    EXPECT_TRUE(recorder.calls.empty());
    // A click on the segment already selected returns before the refusal check.
    EXPECT_TRUE(control.asked.empty()) << "the subclass is not even asked";
}

TEST_F(SegmentedControlClicks, RefusedSegmentKeepsTheSelectionAndTellsNobody)
{
    releaseAt(control, 250.0f);
    EXPECT_EQ(control.asked, std::vector<int>{2});
    EXPECT_EQ(control.getSelectedIndex(), 0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(SegmentedControlClicks, DisabledControlIgnoresClicks)
{
    control.setEnabled(false);
    releaseAt(control, 150.0f);
    EXPECT_EQ(control.getSelectedIndex(), 0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(SegmentedControlClicks, SettingTheSelectionInCodeIsSilent)
{
    control.setSelectedIndex(1);
    EXPECT_EQ(control.getSelectedIndex(), 1);
    EXPECT_TRUE(recorder.calls.empty());
    releaseAt(control, 10.0f);
    // After the silent change to 1, a click on 0 is a real change and is reported.
    EXPECT_EQ(control.getSelectedIndex(), 0);
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST(SegmentedControl, SegmentUnderAPointIsTruncated)
{
    SegmentedControl control{juce::StringArray{"Sounds", "Podcasts"}};
    control.setBounds(0, 0, 272, 40);
    EXPECT_EQ(control.getSegmentAt(0.0f), 0);
    // Two segments on 272 px split at 136; 135.9 still truncates to segment 0.
    EXPECT_EQ(control.getSegmentAt(135.9f), 0);
    EXPECT_EQ(control.getSegmentAt(136.0f), 1);
    EXPECT_EQ(control.getSegmentAt(271.0f), 1);
    EXPECT_EQ(control.getTextProportion(), 0.6f);
}

TEST(SegmentedControl, TooltipFollowsTheSegmentUnderTheMouse)
{
    SegmentedControl control{juce::StringArray{"A", "B", "C"}};
    // There are only two tooltips for three segments, so the third gets an empty tooltip.
    control.setTooltips({"first", "second"});
    control.setBounds(0, 0, 300, 40);
    juce::DocumentWindow window("tips", juce::Colours::black, 0);
    window.setContentNonOwned(&control, true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto origin = control.getScreenPosition().toFloat();
    // Moving the main mouse source is enough for getTooltip to follow; no mouse event is sent.
    source.setScreenPosition(origin + juce::Point<float>(150.0f, 20.0f));
    EXPECT_EQ(control.getTooltip(), "second");
    source.setScreenPosition(origin + juce::Point<float>(250.0f, 20.0f));
    EXPECT_EQ(control.getTooltip(), "") << "no tooltip is defined for the third segment";
    // Detaches the non-owned control before the window is destroyed.
    window.clearContentComponent();
}
} // namespace
