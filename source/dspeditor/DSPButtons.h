#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's image button.
class MoravoxDrawableButton : public juce::DrawableButton
{
public:
    using juce::DrawableButton::DrawableButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoravoxDrawableButton)
};

// A small outlined image button that repeats while held: the editors' step,
// revert and default buttons. Repeats go to onRepeat; the release after a
// hold is an ordinary click.
class OutlineDrawableButton : public MoravoxDrawableButton, private juce::MultiTimer
{
public:
    static constexpr int kFirstRepeatMs = 300;
    static constexpr int kRepeatMs = 140;
    static constexpr int kFastRepeatMs = 60;
    static constexpr int kRepeatsBeforeFast = 10;

    OutlineDrawableButton(const juce::String& name, bool repeats);
    ~OutlineDrawableButton() override;

    std::function<void()> onRepeat;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

private:
    void timerCallback(int timerId) override;

    const bool autoRepeat;
    int repeats = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutlineDrawableButton)
};
