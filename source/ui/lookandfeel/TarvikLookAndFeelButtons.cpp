// Buttons of every kind, and the tabs.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

namespace
{
constexpr float kJoinedButtonCorner = 6.0f;
constexpr int kBestTabWidth = 44;
} // namespace

// Four looks, chosen in this order: component ID "juceStyle", then "IOSStyle", then any toggle
// with text (a round mark on the right), then a text-less lamp; the ID wins over the text.
void TarvikLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto id = button.getComponentID();
    const auto bounds = button.getLocalBounds().toFloat();
    const float h = bounds.getHeight();
    const bool on = button.getToggleState();

    if (id == "juceStyle")
    {
        // The tick is min(0.95h, 12) scaled by 1.1: for a 20 px button that is 13.2 px, and the
        // text starts at round(13.2) + 10 = 23.
        const float tickSize = juce::jmin(0.95f * h, 12.0f) * 1.1f;
        drawTickBox(g, button, 4.0f, (h - tickSize) * 0.5f, tickSize, tickSize, on, button.isEnabled(), highlighted, down);
        g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.setFont(getFont(juce::jmin(15.0f, 0.75f * h), 0));
        const int textX = juce::roundToInt(tickSize) + 10;
        g.drawFittedText(button.getButtonText(), button.getLocalBounds().withTrimmedLeft(textX).withTrimmedRight(2),
                         juce::Justification::centredLeft, 10);
        return;
    }

    if (id == "IOSStyle")
    {
        const float alpha = button.isEnabled() ? 1.0f : 0.5f;
        const auto track = bounds.reduced(2.0f);
        // The track is a pill with radius half its height, and the knob's diameter equals that
        // height, so it sits flush at one end: a 40x20 button gives a 36x16 track and a 16 px knob
        // at x 2 when off, 22 when on.
        const float radius = track.getHeight() * 0.5f;
        if (on)
        {
            g.setColour(pick(0xff4cb29e, 0xff3081d4).withMultipliedAlpha(alpha));
            g.fillRoundedRectangle(track, radius);
        }
        else
        {
            g.setColour(pick(0xff131313, 0xffffffff).withMultipliedAlpha(alpha));
            g.fillRoundedRectangle(track, radius);
            g.setColour(Palette::colour(1).withMultipliedAlpha(0.5f * alpha));
            g.drawRoundedRectangle(track, radius, 1.0f);
        }

        const float d = track.getHeight();
        const float knobX = on ? track.getRight() - d : track.getX();
        juce::Path knob;
        knob.addEllipse(knobX, track.getY(), d, d);
        if (button.isEnabled())
            drawKnobShadow(g, knob);
        g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
        g.fillPath(knob);
        return;
    }

    if (button.getButtonText().isNotEmpty())
    {
        // The mark's diameter is 70% of the height, right-aligned with 2 px to spare; the label
        // keeps to its left with 4 px of gap, on one line, squeezed to at most 80%.
        const float d = 0.7f * h;
        const juce::Rectangle<float> circle(bounds.getRight() - d - 2.0f, (h - d) * 0.5f, d, d);
        const float alpha = button.isEnabled() ? 1.0f : 0.5f;
        g.setColour(Palette::colour(2).withMultipliedAlpha(alpha));
        g.drawEllipse(circle, 1.0f);
        // On fills the inner circle; hovering an off toggle shows the same fill at 20% as a
        // preview.
        if (on)
            g.fillEllipse(circle.reduced(2.0f));
        else if (highlighted)
        {
            g.setColour(Palette::colour(2).withMultipliedAlpha(0.2f * alpha));
            g.fillEllipse(circle.reduced(2.0f));
        }

        g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(alpha));
        g.setFont(getFont(0.7f * h, 0));
        g.drawFittedText(button.getButtonText(),
                         button.getLocalBounds().withRight(juce::roundToInt(circle.getX()) - 4),
                         juce::Justification::centredLeft, 1, 0.8f);
        return;
    }

    // No text: a lamp filling the whole button.
    const bool alert = button.getName() == "ALERT";
    // Lit lamps are green, or red when the button's name is "ALERT"; unlit lamps are the same dark
    // green either way, with an inner frame that turns white when lit.
    g.setColour(on ? juce::Colour(alert ? 0xffff0000 : 0xff42ff00) : juce::Colour(0xff002800));
    g.fillRect(bounds);
    g.setColour(juce::Colours::black);
    g.drawRect(bounds, 1.0f);
    g.setColour(on ? juce::Colours::white : juce::Colour(0xff003200));
    g.drawRect(bounds.reduced(1.0f), 1.0f);
}

void TarvikLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const float alpha = button.isEnabled() ? 1.0f : 0.5f;

    if (button.getComponentID() == "SquareButton")
    {
        // "SquareButton" is a flat, unrounded fill, a fixed colour while pressed, with no hover
        // response and no disabled fade.
        g.setColour(down ? juce::Colour(kSquareButtonDownColour) : backgroundColour);
        g.fillRect(bounds);
        return;
    }

    auto fill = backgroundColour;
    if (down)
        fill = fill.contrasting(0.15f);
    else if (highlighted)
        fill = fill.contrasting(0.07f);
    fill = fill.withMultipliedAlpha(alpha);

    if (dynamic_cast<juce::TextButton*>(&button) == nullptr)
    {
        // Image buttons: no frame, only a quiet response to the mouse.
        if (highlighted || down || ! backgroundColour.isTransparent())
        {
            g.setColour(fill);
            g.fillRoundedRectangle(bounds.reduced(1.0f), kButtonCorner);
        }
        return;
    }

    const auto outline = buttonOutline().withMultipliedAlpha(alpha);
    const auto area = bounds.reduced(1.0f);
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() || button.isConnectedOnBottom())
    {
        juce::Path path;
        const bool freeLeft = ! button.isConnectedOnLeft(), freeRight = ! button.isConnectedOnRight();
        const bool freeTop = ! button.isConnectedOnTop(), freeBottom = ! button.isConnectedOnBottom();
        // Each corner is rounded only where both of its sides are free: a button joined on its
        // right keeps rounded top-left and bottom-left corners and square right ones.
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), kJoinedButtonCorner,
                                 kJoinedButtonCorner, freeLeft && freeTop, freeRight && freeTop, freeLeft && freeBottom,
                                 freeRight && freeBottom);
        g.setColour(fill);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }

    g.setColour(fill);
    g.fillRoundedRectangle(area, kButtonCorner);
    g.setColour(outline);
    g.drawRoundedRectangle(area, kButtonCorner, 1.0f);
}

void TarvikLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour follows the toggle state, not the press; the text is inset 4 by 2 px, fits on up
    // to two lines and may be squeezed to 80%.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds().reduced(4, 2), juce::Justification::centred, 2, 0.8f);
}

void TarvikLookAndFeel::drawDrawableButton(juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    auto background = button.findColour(on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId);
    // A square button fills flat and skips the rounded fill below, so hovering it changes nothing.
    if (button.getComponentID() == "SquareButton")
    {
        g.setColour(down ? juce::Colour(kSquareButtonDownColour) : background);
        g.fillRect(button.getLocalBounds());
    }
    else if (highlighted || down)
        background = background.isTransparent() ? Palette::colour(2).withAlpha(down ? 0.18f : 0.08f)
                                                : background.contrasting(down ? 0.15f : 0.07f);
    if (button.getComponentID() != "SquareButton")
    {
        g.setColour(background);
        g.fillRoundedRectangle(button.getLocalBounds().toFloat(), kButtonCorner);
    }

    if (button.getStyle() == juce::DrawableButton::ImageAboveTextLabel)
    {
        // Only ImageAboveTextLabel draws its label here, in a strip of min(16, a quarter of the
        // height): the same size MoravoxDrawableButton trims from the image area, plus 2 px.
        const int textH = juce::jmin(16, button.proportionOfHeight(0.25f));
        const auto area = button.getLocalBounds().removeFromBottom(textH + 2);
        g.setFont(getFont(float(textH), 0));
        g.setColour(button.findColour(on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId)
                        .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.drawFittedText(button.getButtonText(), area.reduced(2, 0), juce::Justification::centred, 1);
    }
}

//==============================================================================
int TarvikLookAndFeel::getTabButtonBestWidth(juce::TabBarButton&, int)
{
    // Every tab asks for 44 px whatever its text; drawTabButtonText squeezes the text to fit.
    return kBestTabWidth;
}

void TarvikLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.isFrontTab();
    auto& bar = button.getTabbedButtonBar();

    // The front tab takes the panel background, so it reads as part of the content below it.
    auto fill = front ? Palette::panelBackground() : button.getTabBackgroundColour();
    if (! front && (isMouseOver || isMouseDown))
        fill = fill.contrasting(isMouseDown ? 0.12f : 0.06f);

    // Rounded on the side away from the content; the front tab opens into the content.
    const bool top = bar.getOrientation() == juce::TabbedButtonBar::TabsAtTop;
    const bool bottom = bar.getOrientation() == juce::TabbedButtonBar::TabsAtBottom;
    // The half-pixel inset puts the 1 px stroke on whole pixels; corners are rounded only on the
    // side away from the content for top or bottom tabs, and for side tabs all four stay square.
    const auto shapeArea = area.reduced(0.5f, 0.0f).withTrimmedTop(top ? 0.5f : 0.0f);
    juce::Path shape;
    shape.addRoundedRectangle(shapeArea.getX(), shapeArea.getY(), shapeArea.getWidth(), shapeArea.getHeight(), 4.0f, 4.0f,
                              top, top, bottom, bottom);
    g.setColour(fill);
    g.fillPath(shape);
    g.setColour(bar.findColour(juce::TabbedButtonBar::tabOutlineColourId));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
    if (front)
    {
        g.setColour(fill);
        // The front tab paints over its own outline on the edge toward the content, which also
        // hides the line drawn by drawTabAreaBehindFrontButton; for every orientation other than
        // TabsAtTop the top row is the one painted.
        const auto edge = top ? area.withTop(area.getBottom() - 1.0f) : area.withHeight(1.0f);
        g.fillRect(edge.reduced(1.0f, 0.0f));
    }

    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

void TarvikLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto area = button.getTextArea();
    auto& bar = button.getTabbedButtonBar();
    const bool front = button.isFrontTab();
    const int colourId = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;
    // Defaults are the title-bar text colour for the front tab and palette entry 2 at 70% for the
    // rest; a colour set explicitly on the bar or on this look and feel overrides them.
    auto colour = front ? titleBarText() : Palette::colour(2).withAlpha(0.7f);
    if (bar.isColourSpecified(colourId) || isColourSpecified(colourId))
        colour = bar.findColour(colourId);
    g.setColour(colour.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getFont(juce::jmin(16.0f, 0.6f * float(area.getHeight())), 0));
    g.drawFittedText(button.getButtonText().trim(), area, juce::Justification::centred, 1, 0.8f);
}

// Left empty, so the bar has no background of its own and the tabs sit on whatever lies behind.
void TarvikLookAndFeel::drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&)
{
}

void TarvikLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // A 1 px line in the tab outline colour along the bar's edge that faces the content, for each
    // of the four orientations.
    g.setColour(bar.findColour(juce::TabbedButtonBar::tabOutlineColourId));
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtTop: g.fillRect(0, h - 1, w, 1); break;
        case juce::TabbedButtonBar::TabsAtBottom: g.fillRect(0, 0, w, 1); break;
        case juce::TabbedButtonBar::TabsAtLeft: g.fillRect(w - 1, 0, 1, h); break;
        case juce::TabbedButtonBar::TabsAtRight: g.fillRect(0, 0, 1, h); break;
    }
}
