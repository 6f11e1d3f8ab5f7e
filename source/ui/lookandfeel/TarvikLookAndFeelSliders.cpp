// Linear and rotary sliders and their text boxes.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

namespace
{
float sliderAlpha(const juce::Slider& slider)
{
    // Every slider part drawn in this file is multiplied by this factor.
    return slider.isEnabled() ? 1.0f : 0.5f; // isEnabled() also covers a disabled parent
}
} // namespace

void TarvikLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (slider.isTwoValue() || slider.isThreeValue())
    {
        // Two- and three-value sliders keep the base drawing, because the single-thumb path below
        // draws only sliderPos.
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    // The background is drawn first so the thumb lands on top of the track.
    drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void TarvikLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                   float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float alpha = sliderAlpha(slider);
    // Vertical sliders get a plain 5 px bar in a fixed grey, with no value fill.
    if (style == juce::Slider::LinearVertical)
    {
        constexpr float kBarWidth = 5.0f;
        const float centreX = float(x) + float(width) * 0.5f;
        g.setColour(juce::Colour(0xffd3d3d3).withMultipliedAlpha(alpha));
        // The bar spans the slider's full height from 0 rather than from y.
        g.fillRect(centreX - kBarWidth * 0.5f, 0.0f, kBarWidth, float(slider.getHeight()));
        return;
    }

    // The track spans the slider's own area: the value box beside it keeps its field clear.
    constexpr float kTrackHeight = 1.5f;
    constexpr float kTrackCorner = 0.75f;
    // Centres the 1.5 px track vertically in the slider area.
    const float top = float(y) + float(height) * 0.5f - kTrackHeight * 0.5f;
    g.setColour(fieldBackground().withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(float(x), top, float(width), kTrackHeight, kTrackCorner);

    // A transparent track colour falls back to the accent, so sliders with no track colour set
    // still show their value.
    auto fill = slider.findColour(juce::Slider::trackColourId);
    if (fill.isTransparent())
        fill = accent();
    g.setColour(fill.withMultipliedAlpha(alpha));
    // The filled part runs from x to the thumb; jmax leaves it empty when sliderPos lies left of
    // x.
    g.fillRoundedRectangle(float(x), top, juce::jmax(0.0f, sliderPos - float(x)), kTrackHeight, kTrackCorner);
}

void TarvikLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The thumb is 2 px smaller than the radius that getSliderThumbRadius reports, and nothing is
    // drawn when the result is not positive.
    const float radius = float(getSliderThumbRadius(slider)) - 2.0f;
    if (radius <= 0.0f)
        return;
    // The centre is on the track line for horizontal sliders and on the bar's centre line
    // otherwise.
    const auto centre = slider.isHorizontal() ? juce::Point<float>(sliderPos, float(y) + float(height) * 0.5f)
                                              : juce::Point<float>(float(x) + float(width) * 0.5f, sliderPos);
    juce::Path thumb;
    thumb.addEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);

    const bool enabled = slider.isEnabled();
    if (enabled)
        drawKnobShadow(g, thumb);
    auto colour = juce::Colours::white.withMultipliedAlpha(sliderAlpha(slider));
    // A disabled thumb is greyed to brightness 0.5 as well as drawn at half alpha.
    if (! enabled)
        colour = colour.withBrightness(0.5f);
    g.setColour(colour);
    g.fillPath(thumb);
}

juce::Label* TarvikLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The base class creates the label and connects it to the slider; only its look is changed
    // here.
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(getFont(kSliderTextBoxFontHeight, 0));
    label->setJustificationType(juce::Justification::centredLeft);
    // The same colours apply with and without editing, and both outlines are transparent, so
    // drawLabel's frames never show on this box.
    label->setColour(juce::Label::backgroundColourId, fieldBackground());
    label->setColour(juce::Label::textColourId, titleBarText());
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::backgroundWhenEditingColourId, fieldBackground());
    label->setColour(juce::Label::textWhenEditingColourId, titleBarText());
    label->setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // The TextEditor colours set on the label are copied to the editor the label creates when
    // editing begins.
    label->setColour(juce::TextEditor::highlightColourId, accent());
    label->setColour(juce::TextEditor::textColourId, titleBarText());
    label->setColour(juce::TextEditor::backgroundColourId, fieldBackground());
    return label;
}

void TarvikLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    const float alpha = sliderAlpha(slider);
    // A 4 px margin keeps the round stroke ends and the shadow inside the component.
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(4.0f);
    const float radius = juce::jmin(bounds.getWidth(), bounds.getHeight()) * 0.5f;
    // Knobs too small to draw are skipped.
    if (radius <= 2.0f)
        return;
    const auto centre = bounds.getCentre();
    // The line width is 14% of the radius, with a minimum of 2 px. For example, a radius of 30
    // gives 4.2.
    const float lineW = juce::jmax(2.0f, radius * 0.14f);
    // Insets the arc by half a line so the stroke stays within the radius.
    const float arcRadius = radius - lineW * 0.5f;
    // position runs from 0 to 1 and maps linearly from startAngle to endAngle.
    const float angle = startAngle + position * (endAngle - startAngle);

    juce::Path track;
    track.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour(Palette::colour(11).withMultipliedAlpha(alpha));
    g.strokePath(track, juce::PathStrokeType(lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // At position 0 the value arc would be empty, so it is skipped.
    if (position > 0.0f)
    {
        juce::Path value;
        value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId).withMultipliedAlpha(alpha));
        g.strokePath(value, juce::PathStrokeType(lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Leaves a gap of one line width between the knob and the arc's inner edge. For example, a
    // radius of 30 gives an arc at 27.9 and a knob radius of 21.6.
    const float knobRadius = arcRadius - lineW * 1.5f;
    juce::Path knob;
    knob.addEllipse(centre.x - knobRadius, centre.y - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);
    if (slider.isEnabled())
        drawKnobShadow(g, knob);
    g.setColour(Palette::colour(6).withMultipliedAlpha(alpha));
    g.fillPath(knob);
    g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId).withMultipliedAlpha(alpha));
    g.strokePath(knob, juce::PathStrokeType(1.0f));

    // The pointer runs from 25% to 80% of the knob radius. It uses the same angle convention as
    // addCentredArc: zero at the top, increasing clockwise.
    const auto tip = centre.getPointOnCircumference(knobRadius * 0.8f, angle);
    const auto base = centre.getPointOnCircumference(knobRadius * 0.25f, angle);
    g.setColour(slider.findColour(juce::Slider::thumbColourId).withMultipliedAlpha(alpha));
    // The pointer is at least 1.5 px wide.
    g.drawLine({base, tip}, juce::jmax(1.5f, lineW * 0.7f));
}
