#include "colourswatchpicker/ColourSwatchPicker.h"

#include "soundboard/PadState.h"

namespace
{
// How the pad colours look on screen; also the colours a recording can be given.
constexpr std::array<juce::uint32, 10> kDisplayColours {
    0xFFDD0000, 0xFFF4511E, 0xFFD99825, 0xFFC6B900, 0xFF388E3C,
    0xFF00BFA5, 0xFF0470A2, 0xFF9C27B0, 0xFFFF69B4, 0xFFDAFCFD
};
constexpr float kDiameterShare = 0.575f;
constexpr float kVeryBright = 0.95f;
constexpr float kOutlineThickness = 1.5f;
constexpr float kRingThickness = 2.0f;
constexpr float kRingGap = 3.0f;

int squaredDistance(juce::uint32 a, juce::uint32 b)
{
    const auto ca = juce::Colour(a), cb = juce::Colour(b);
    const int dr = ca.getRed() - cb.getRed(), dg = ca.getGreen() - cb.getGreen(), db = ca.getBlue() - cb.getBlue();
    return dr * dr + dg * dg + db * db;
}
} // namespace

ColourSwatchPicker::ColourSwatchPicker(bool displayColours) : useDisplayColours(displayColours)
{
    colours = useDisplayColours ? padColourChoices : kDisplayColours;
}

int ColourSwatchPicker::nearestIndex(const std::array<juce::uint32, 10>& palette, juce::uint32 colour)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(palette.size()); ++i)
        if (squaredDistance(palette[static_cast<size_t>(i)], colour) < squaredDistance(palette[static_cast<size_t>(best)], colour))
            best = i;
    return best;
}

void ColourSwatchPicker::selectColour(juce::uint32 colour)
{
    setSelectedIndex(juce::Colour(colour).getAlpha() == 0 ? -1 : nearestIndex(colours, colour));
}

juce::Colour ColourSwatchPicker::paintColour(int index) const
{
    if (! useDisplayColours)
        return juce::Colour(colours[static_cast<size_t>(index)]);
    return juce::Colour(kDisplayColours[static_cast<size_t>(nearestIndex(padColourChoices, colours[static_cast<size_t>(index)]))]);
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
    if (getWidth() < columns || getHeight() < rows || ! getLocalBounds().contains(e.getPosition()))
        return;
    const int index = columns * (e.y / (getHeight() / rows)) + e.x / (getWidth() / columns);
    if (index < 0 || index >= columns * rows)
        return;
    lastClickedIndex = index;
    selectedIndex = (! useDisplayColours && index == selectedIndex) ? -1 : index;
    sendChangeMessage();
    repaint();
}
