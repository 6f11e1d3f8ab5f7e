// Text carets, tooltips, combo boxes, labels, scroll bars and progress bars.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

namespace
{
// Shared by getTooltipBounds and drawTooltip, so the box that is measured is sized for the same
// font that is drawn in it.
constexpr float kTooltipFontHeight = 15.0f;

// Paints the caret as a thin rounded bar at the left edge of its bounds rather than filling the
// whole caret component.
class TarvikCaret : public juce::CaretComponent
{
public:
    explicit TarvikCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner) {}

    void paint(juce::Graphics& g) override
    {
        g.setColour(findColour(caretColourId));
        const auto area = getLocalBounds().toFloat();
        // The bar is at most 2 px wide, and jmin keeps it inside a caret narrower than that; the 1
        // px corner rounds its ends.
        g.fillRoundedRectangle(area.withWidth(juce::jmin(2.0f, area.getWidth())), 1.0f);
    }
};
} // namespace

juce::CaretComponent* TarvikLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // Each call makes a new caret, and the caller owns it.
    return new TarvikCaret(keyFocusOwner);
}

juce::Rectangle<int> TarvikLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    const auto font = getFont(kTooltipFontHeight, 0);
    // Width is the text width plus 8 px of padding on each side, which drawTooltip takes back off;
    // it is capped at the parent width. For example, 120 px of text gives a 136 px box.
    const int w = juce::jmin(parentArea.getWidth(), juce::roundToInt(font.getStringWidthFloat(tipText)) + 16);
    // The 10 px extra leaves room for drawTooltip's 2 px vertical inset around the text.
    const int h = juce::roundToInt(font.getHeight()) + 10;
    // Below and right of the pointer, or above it when there is no room below.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 12;
    // Flips above the pointer when the box, placed 20 px below it, would come within 4 px of the
    // bottom. For example, with the bottom at 800, the pointer at 780 and h at 27, 780+27+24 is
    // greater than 800, so y is 780-33 = 747.
    const int y = screenPos.y + h + 24 > parentArea.getBottom() ? screenPos.y - (h + 6) : screenPos.y + 20;
    // Corrects any overhang the flips above leave, for example near a corner, by shifting the box
    // back inside the parent area.
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void TarvikLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, float(width), float(height));
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // Insets the outline by half a pixel so the 1 px stroke covers whole pixels instead of
    // straddling two.
    g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.setFont(getFont(kTooltipFontHeight, 0));
    // The 8 px by 2 px inset matches the padding added in getTooltipBounds. Up to 3 lines are
    // allowed before the text is squeezed.
    g.drawFittedText(text, area.toNearestInt().reduced(8, 2), juce::Justification::centred, 3);
}

//==============================================================================
void TarvikLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Disabled boxes are drawn at half alpha; every colour below is multiplied by this factor.
    const float alpha = box.isEnabled() ? 1.0f : 0.5f;
    // The half-pixel inset keeps the 1 px outline on whole pixels.
    const juce::Rectangle<float> area(0.5f, 0.5f, float(width) - 1.0f, float(height) - 1.0f);
    auto fill = box.findColour(juce::ComboBox::backgroundColourId);
    // Pressing brightens the fill more than hovering does: alpha is scaled by 1.6 when pressed
    // against 1.3 when hovered.
    if (isButtonDown || box.isMouseOver(true))
        fill = fill.withMultipliedAlpha(isButtonDown ? 1.6f : 1.3f);
    g.setColour(fill.withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(area, kButtonCorner);
    g.setColour(box.findColour(box.hasKeyboardFocus(true) ? juce::ComboBox::focusedOutlineColourId
                                                           : juce::ComboBox::outlineColourId)
                    .withMultipliedAlpha(alpha));
    if (! box.hasKeyboardFocus(true))
        g.setColour(box.findColour(juce::ComboBox::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(area, kButtonCorner, 1.0f);

    // A chevron in the right-hand end.
    const float arrowW = juce::jmin(10.0f, float(height) * 0.35f);
    // Centres the chevron half a box height, plus 2 px, in from the right edge. This is inside the
    // square strip that positionComboBoxText keeps clear of the label.
    const float cx = float(width) - float(height) * 0.5f - 2.0f;
    const float cy = float(height) * 0.5f;
    juce::Path chevron;
    // The downward chevron is arrowW wide and half that tall. For example, a 24 px high box gives
    // arrowW = 8.4 and a height of 4.2 px.
    chevron.startNewSubPath(cx - arrowW * 0.5f, cy - arrowW * 0.25f);
    chevron.lineTo(cx, cy + arrowW * 0.25f);
    chevron.lineTo(cx + arrowW * 0.5f, cy - arrowW * 0.25f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(alpha));
    g.strokePath(chevron, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TarvikLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label starts 6 px in and ends one box height short of the right edge, which leaves the
    // chevron's strip free. jmax stops tiny boxes from giving negative sizes. For example, a
    // 150x24 box gives a label at 6,1 sized 120x22.
    label.setBounds(6, 1, juce::jmax(0, box.getWidth() - box.getHeight() - 6), juce::jmax(0, box.getHeight() - 2));
    label.setFont(getComboBoxFont(box));
}

void TarvikLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    // The background is filled even while editing, so the editor sits on the label's colour.
    g.fillAll(label.findColour(juce::Label::backgroundColourId).withMultipliedAlpha(alpha));

    // While editing, the label's text editor shows the text, so this branch draws only a frame.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // The line limit is the number of font heights that fit the text area, with a minimum of
        // 1. For example, a 40 px area with a 15 px font allows 2 lines.
        g.drawFittedText(label.getText(), textArea, label.getJustificationType(),
                         juce::jmax(1, int(float(textArea.getHeight()) / font.getHeight())),
                         label.getMinimumHorizontalScale());
        // Only editable labels get a frame: it tells the user where to click.
        if (label.isEditable())
        {
            g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
            g.drawRect(label.getLocalBounds());
        }
    }
    else if (label.isEnabled())
    {
        // The editing frame ignores the alpha factor, and it is drawn only for enabled labels.
        g.setColour(label.findColour(juce::Label::outlineWhenEditingColourId));
        g.drawRect(label.getLocalBounds());
    }
}

//==============================================================================
void TarvikLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                      bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.fillAll(bar.findColour(juce::ScrollBar::backgroundColourId));
    // A zero or negative thumb size paints only the track.
    if (thumbSize <= 0)
        return;
    const auto thumb = isVertical ? juce::Rectangle<int>(x, thumbStart, width, thumbSize)
                                  : juce::Rectangle<int>(thumbStart, y, thumbSize, height);
    const float alpha = isMouseDown ? 0.7f : (isMouseOver ? 0.55f : 0.35f);
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId).withMultipliedAlpha(alpha));
    // Insets the thumb 2.5 px across the bar and 1 px along it, so the thumb is narrower than the
    // track.
    const auto r = thumb.toFloat().reduced(isVertical ? 2.5f : 1.0f, isVertical ? 1.0f : 2.5f);
    // A corner of half the smaller side gives the thumb a pill shape.
    g.fillRoundedRectangle(r, juce::jmin(r.getWidth(), r.getHeight()) * 0.5f);
}

void TarvikLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                        double progress, const juce::String& textToShow)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, float(width), float(height));
    // Caps the corner at half the height, so thin bars become capsules.
    const float corner = juce::jmin(4.0f, area.getHeight() * 0.5f);
    g.setColour(Palette::colour(4));
    g.fillRoundedRectangle(area, corner);

    // Values from 0 to 1 draw a fill; any value outside that range draws the moving band instead.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.saveState();
        // Draws the full rounded shape clipped to the done fraction, so the left end keeps its
        // corners and the right edge is straight. For example, a 200 px bar at 0.25 is clipped to
        // 50 px.
        g.reduceClipRegion(area.withWidth(area.getWidth() * float(progress)).toNearestIntEdges());
        g.setColour(Palette::colour(7));
        g.fillRoundedRectangle(area, corner);
        g.restoreState();
    }
    else
    {
        // Unknown progress: a band sweeping across.
        const float phase = float(juce::Time::getMillisecondCounter() % 1500) / 1500.0f;
        // The band is 30% of the bar width. Its phase repeats every 1500 ms of the millisecond
        // counter, so the band moves only when the bar is repainted.
        const float bandW = area.getWidth() * 0.3f;
        g.saveState();
        // Clipping to the bar hides the parts of the band that lie beyond either end.
        g.reduceClipRegion(area.toNearestInt());
        g.setColour(Palette::colour(7));
        // The band's x runs from -bandW at phase 0 to the bar width at phase 1, so it enters from
        // the left and leaves past the right. For example, a 200 px bar gives a 60 px band moving
        // from -60 to 200.
        g.fillRoundedRectangle(area.withX(-bandW + phase * (area.getWidth() + bandW)).withWidth(bandW), corner);
        g.restoreState();
    }

    g.setColour(Palette::colour(11));
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.0f);

    if (textToShow.isNotEmpty())
    {
        g.setFont(getFont(juce::jmin(16.0f, area.getHeight() * 0.7f), 1));
        // Readable over both the filled and the empty part.
        g.setColour(Palette::colour(2));
        g.drawText(textToShow, area, juce::Justification::centred, false);
        // A second white pass, clipped to the filled part, goes over the first pass. jmin caps the
        // clip at the whole bar.
        if (progress > 0.0)
        {
            g.saveState();
            g.reduceClipRegion(area.withWidth(area.getWidth() * float(juce::jmin(1.0, progress))).toNearestIntEdges());
            g.setColour(juce::Colours::white);
            g.drawText(textToShow, area, juce::Justification::centred, false);
            g.restoreState();
        }
    }
    // The bar's own state is not needed; everything comes from the arguments.
    juce::ignoreUnused(bar);
}
