/*
 * Places a drawable button's image and gives the outlined button its pressed look and
 * hold-to-repeat. getImageBounds trims a label strip for ImageAboveTextLabel, then indents by the
 * edge indent capped at 40% of each side; the background styles widen that indent to at least an
 * eighth of the width and a sixth of the height. The outlined button runs one timer, id 0, from
 * press to release: each tick re-arms it and calls onRepeat.
 */
#include "lookandfeel/MoravoxDrawableButton.h"

namespace
{
constexpr float kIndentShare = 0.4f;
constexpr float kLabelShare = 0.25f;
constexpr int kMaxLabelHeight = 16;
constexpr int kBackgroundWidthDivisor = 8;
constexpr int kBackgroundHeightDivisor = 6;
} // namespace

juce::Rectangle<float> MoravoxDrawableButton::getImageBounds() const
{
    auto r = getLocalBounds();
    const auto buttonStyle = getStyle();
    if (buttonStyle == ImageStretched)
        return r.toFloat();

    if (buttonStyle == ImageAboveTextLabel)
        r = r.withTrimmedBottom(juce::jmin(kMaxLabelHeight, proportionOfHeight(kLabelShare)));

    const int edge = getEdgeIndent();
    int indentX = juce::jmin(edge, proportionOfWidth(kIndentShare));
    int indentY = juce::jmin(edge, proportionOfHeight(kIndentShare));
    if (buttonStyle == ImageOnButtonBackground || buttonStyle == ImageOnButtonBackgroundOriginalSize)
    {
        // Worked example: a 48x30 background button with edge indent 3 gets indentX = max(48/8 =
        // 6, min(3, 19)) = 6 and indentY = max(30/6 = 5, min(3, 12)) = 5, leaving a 36x20 image
        // area.
        indentX = juce::jmax(getWidth() / kBackgroundWidthDivisor, indentX);
        indentY = juce::jmax(getHeight() / kBackgroundHeightDivisor, indentY);
    }
    return r.reduced(indentX, indentY).toFloat();
}

//==============================================================================
OutlineDrawableButton::OutlineDrawableButton(const juce::String& name, bool repeats)
    : MoravoxDrawableButton(name, juce::DrawableButton::ImageFitted), autoRepeat(repeats)
{
}

OutlineDrawableButton::~OutlineDrawableButton()
{
    // Stopped here so no tick reaches timerCallback while the button is being torn down.
    stopTimer(0);
}

void OutlineDrawableButton::paintButton(juce::Graphics& g, bool, bool down)
{
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const auto area = getLocalBounds().toFloat().reduced(1.0f);
    if (down)
    {
        g.setColour(juce::Colour(kPressedFill).withAlpha(alpha));
        g.fillRoundedRectangle(area, kCornerRadius);
    }
    g.setColour(juce::Colour(kOutline).withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(area, kCornerRadius, 1.0f);
}

void OutlineDrawableButton::buttonStateChanged()
{
    MoravoxDrawableButton::buttonStateChanged();
    if (! autoRepeat)
        return;

    if (getState() == buttonDown && isEnabled())
    {
        // A running timer is left alone, so further state changes while held neither reset the
        // count nor restart the first delay.
        if (! isTimerRunning(0))
        {
            repeats = 0;
            startTimer(0, kFirstRepeatMs);
        }
        return;
    }
    stopTimer(0);
}

void OutlineDrawableButton::timerCallback(int)
{
    // The press can end or the button be disabled between ticks; then the repeat stops instead of
    // firing.
    if (getState() != buttonDown || ! isEnabled())
    {
        stopTimer(0);
        return;
    }
    ++repeats;
    // The first tick comes after 300 ms, the next nine at 140 ms; once repeats reaches 10 the gap
    // is 60 ms, so the tenth tick lands near 1560 ms and later ones every 60 ms.
    startTimer(0, repeats >= kRepeatsBeforeFast ? kFastRepeatMs : kRepeatMs);
    if (onRepeat)
        onRepeat();
}
