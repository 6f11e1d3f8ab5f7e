/*
 * Draws a fixed ten-entry colour list as a grid of dots and tracks a selected index and a
 * last-clicked index. The constructor picks the list: with useDisplayColours it takes the pad
 * colour choices and paints each through its nearest display colour; otherwise it takes the
 * display colours and paints them as they are. The grid geometry is recomputed from the current
 * size in paint, getSwatchCentre and mouseUp, so no layout is cached.
 */
#include "colourswatchpicker/ColourSwatchPicker.h"

#include "soundboard/PadState.h"
#include "soundboard/SoundboardViewRules.h"

namespace
{
constexpr float kDiameterShare = 0.575f;
constexpr float kVeryBright = 0.95f;
constexpr float kOutlineThickness = 1.5f;
constexpr float kRingThickness = 2.0f;
constexpr float kRingGap = 3.0f;
} // namespace

ColourSwatchPicker::ColourSwatchPicker(bool displayColours) : useDisplayColours(displayColours)
{
    colours = useDisplayColours ? padColourChoices : SoundboardView::displayColours;
}

void ColourSwatchPicker::selectColour(juce::uint32 colour)
{
    // A transparent colour means no colour, so nothing is selected; otherwise nearestIndex
    // searches this picker's own list.
    setSelectedIndex(juce::Colour(colour).getAlpha() == 0 ? -1 : SoundboardView::nearestIndex(colours, colour));
}

juce::Colour ColourSwatchPicker::paintColour(int index) const
{
    if (! useDisplayColours)
        return juce::Colour(colours[static_cast<size_t>(index)]);
    return juce::Colour(SoundboardView::displayColours[static_cast<size_t>(
        SoundboardView::nearestPadColourIndex(colours[static_cast<size_t>(index)]))]);
}

juce::Point<int> ColourSwatchPicker::getSwatchCentre(int index) const
{
    const float cw = float(getWidth()) / columns, ch = float(getHeight()) / rows;
    return { int((float(index % columns) + 0.5f) * cw), int((float(index / columns) + 0.5f) * ch) };
}

void ColourSwatchPicker::paint(juce::Graphics& g)
{
    const float cw = float(getWidth()) / columns, ch = float(getHeight()) / rows;
    const float d = kDiameterShare * juce::jmin(cw, ch);
    for (int k = 0; k < columns * rows; ++k)
    {
        const auto colour = paintColour(k);
        const juce::Point<float> centre((float(k % columns) + 0.5f) * cw, (float(k / columns) + 0.5f) * ch);
        const auto dot = juce::Rectangle<float>(d, d).withCentre(centre);
        g.setColour(colour);
        g.fillEllipse(dot);
        // Near-white and transparent dots would vanish on a light background, so they get a grey
        // outline, and their selection ring uses that grey instead of the dot's colour.
        const bool veryBright = colour.getAlpha() == 0 || colour.getPerceivedBrightness() > kVeryBright;
        if (veryBright)
        {
            g.setColour(juce::Colour(kOutlineColour));
            g.drawEllipse(dot, kOutlineThickness);
        }
        if (k == selectedIndex)
        {
            g.setColour(veryBright ? juce::Colour(kOutlineColour) : colour);
            g.drawEllipse(dot.expanded(kRingGap + kRingThickness * 0.5f), kRingThickness);
        }
    }
}

void ColourSwatchPicker::mouseUp(const juce::MouseEvent& e)
{
    // Keeps the integer cell sizes below from being zero, which would divide by zero.
    if (getWidth() < columns || getHeight() < rows || ! getLocalBounds().contains(e.getPosition()))
        return;
    // Worked: at 250 x 100 each cell is 50 x 50, so a click at (120, 70) lands in row 1, column 2,
    // which is index 7.
    const int index = columns * (e.y / (getHeight() / rows)) + e.x / (getWidth() / columns);
    if (index < 0 || index >= columns * rows)
        return;
    lastClickedIndex = index;
    selectedIndex = (! useDisplayColours && index == selectedIndex) ? -1 : index;
    sendChangeMessage();
    repaint();
}
