#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The application's image button: a juce::DrawableButton that keeps its image
// further from the edges, so small icons on background buttons keep air around them.
class MoravoxDrawableButton : public juce::DrawableButton
{
public:
    using juce::DrawableButton::DrawableButton;

    juce::Rectangle<float> getImageBounds() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoravoxDrawableButton)
};

// A small outlined image button, filled while pressed, that can repeat while
// held: the soundboard's bank arrows and the effect editors' step buttons.
// Repeats go to onRepeat; the release after a hold is an ordinary click.
class OutlineDrawableButton : public MoravoxDrawableButton, private juce::MultiTimer
{
public:
    static constexpr int kFirstRepeatMs = 300;
    static constexpr int kRepeatMs = 140;
    static constexpr int kFastRepeatMs = 60;
    static constexpr int kRepeatsBeforeFast = 10;
    static constexpr float kCornerRadius = 3.0f;
    static constexpr juce::uint32 kPressedFill = 0xff444444;
    static constexpr juce::uint32 kOutline = 0xff555555;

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
