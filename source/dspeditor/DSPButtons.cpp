/*
 * Draws the outlined button and, when it repeats, drives onRepeat from timer 0, which starts on
 * press and stops on release or when the button is disabled.
 */
#include "dspeditor/DSPButtons.h"

OutlineDrawableButton::OutlineDrawableButton(const juce::String& name, bool repeats)
    : MoravoxDrawableButton(name, juce::DrawableButton::ImageFitted), autoRepeat(repeats)
{
}

OutlineDrawableButton::~OutlineDrawableButton()
{
    // Stopped so no callback reaches a destroyed button.
    stopTimer(0);
}

void OutlineDrawableButton::paintButton(juce::Graphics& g, bool, bool down)
{
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const auto area = getLocalBounds().toFloat().reduced(1.0f);
    if (down)
    {
        g.setColour(juce::Colour(0x444444).withAlpha(alpha));
        g.fillRoundedRectangle(area, 3.0f);
    }
    g.setColour(juce::Colour(0xff555555).withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(area, 3.0f, 1.0f);
}

void OutlineDrawableButton::buttonStateChanged()
{
    MoravoxDrawableButton::buttonStateChanged();
    if (! autoRepeat)
        return;

    if (getState() == buttonDown && isEnabled())
    {
        // A state change while already held keeps the running delay.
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
    if (getState() != buttonDown || ! isEnabled())
    {
        stopTimer(0);
        return;
    }
    ++repeats;
    // Rescheduled before onRepeat runs: the first repeat comes 300 ms after the press, repeats one
    // to nine wait 140 ms, and from the tenth they wait 60 ms.
    startTimer(0, repeats >= kRepeatsBeforeFast ? kFastRepeatMs : kRepeatMs);
    if (onRepeat)
        onRepeat();
}
