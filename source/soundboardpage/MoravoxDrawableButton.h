#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// A small image button with a thin outline, filled while pressed: the
// soundboard's bank arrows.
class OutlineDrawableButton : public MoravoxDrawableButton
{
public:
    static constexpr float kCornerRadius = 3.0f;
    static constexpr juce::uint32 kPressedFill = 0xff444444;
    static constexpr juce::uint32 kOutline = 0xff555555;

    explicit OutlineDrawableButton(const juce::String& name);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutlineDrawableButton)
};
