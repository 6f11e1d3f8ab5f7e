#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Ten colour dots in five columns and two rows; a click picks one and sends a
// change message. The pad editor's variant paints the pad colours in their
// display colours; the other variant (the recordings' colours) uses the display
// colours themselves, and a click on the selected dot clears the selection.
class ColourSwatchPicker : public juce::Component, public juce::ChangeBroadcaster
{
public:
    static constexpr int columns = 5;
    static constexpr int rows = 2;
    static constexpr juce::uint32 kOutlineColour = 0xFFD3D3D3;

    explicit ColourSwatchPicker(bool useDisplayColours);

    // The swatch nearest to colour (squared RGB distance), none when it is transparent.
    void selectColour(juce::uint32 colour);
    void setSelectedIndex(int index) { selectedIndex = index; repaint(); }
    int getSelectedIndex() const { return selectedIndex; }
    // The swatch the last click landed on, even when that click cleared the selection.
    int getLastClickedIndex() const { return lastClickedIndex; }
    juce::uint32 getColour(int index) const { return colours[static_cast<size_t>(index)]; }
    // The swatch's centre, for a click.
    juce::Point<int> getSwatchCentre(int index) const;

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    juce::Colour paintColour(int index) const;

    const bool useDisplayColours;
    std::array<juce::uint32, 10> colours {};
    int selectedIndex = -1;
    int lastClickedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColourSwatchPicker)
};
