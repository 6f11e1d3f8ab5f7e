/*
 * Draws a row of equal-width labelled segments inside a rounded outline and turns a mouse release
 * into a selection. getSegmentAt maps an x position to a segment by its share of the width, and
 * both mouseUp and getTooltip use it. segmentClicked checks that the control is enabled, that the
 * index is in range and that the virtual canSelectSegment allows it, then changes selectedIndex
 * and tells the listeners. setSelectedIndex sets the index directly and tells no one.
 */
#include "segmentedcontrol/SegmentedControl.h"

#include "appearance/Palette.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr float kInset = 2.0f;
constexpr float kSegmentTop = 2.5f;
constexpr float kOverlap = 8.0f; // a segment's shape runs under its neighbours so only the ends show corners

juce::Colour outlineColour()
{
    return juce::Colour(Palette::isDarkMode() ? 0xffb3b3b3 : 0xff7f7f7f);
}

juce::Colour unselectedTextColour()
{
    return juce::Colour(Palette::isDarkMode() ? 0xff7f7f7f : 0xff5a5a5a);
}
} // namespace

SegmentedControl::SegmentedControl(const juce::StringArray& segmentLabels)
    : labels(segmentLabels)
{
}

void SegmentedControl::setLabels(const juce::StringArray& newLabels)
{
    labels = newLabels;
    repaint();
}

void SegmentedControl::setTooltips(const juce::StringArray& newTooltips)
{
    tooltips = newTooltips;
}

void SegmentedControl::setSelectedIndex(int index)
{
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    repaint();
}

void SegmentedControl::setTextProportion(float proportion)
{
    textProportion = proportion;
    repaint();
}

void SegmentedControl::addListener(Listener* listener)
{
    listeners.add(listener);
}

void SegmentedControl::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

int SegmentedControl::getSegmentAt(float x) const
{
    if (getWidth() <= 0)
        return -1;
    // Example: at width 300 with 3 labels, x = 250 gives int(2.5) = 2. An x at or past the width
    // gives 3 or more, and any x beyond -100 truncates to 0, so callers must check the range.
    return int(x / float(getWidth()) * float(labels.size()));
}

bool SegmentedControl::canSelectSegment(int)
{
    return true;
}

void SegmentedControl::segmentClicked(int index)
{
    // An out-of-range index from a release near an edge is dropped here, and clicking the segment
    // that is already selected sends nothing.
    if (! isEnabled() || index == selectedIndex || ! juce::isPositiveAndBelow(index, labels.size()))
        return;
    if (! canSelectSegment(index))
        return;
    selectedIndex = index;
    // selectedIndex is updated before the listeners are called, so getSelectedIndex already
    // returns the new segment inside segmentChanged.
    listeners.call([this, index](Listener& l) { l.segmentChanged(this, index); });
    repaint();
}

void SegmentedControl::mouseUp(const juce::MouseEvent& e)
{
    // Only a release over the control counts, like a button.
    if (! getLocalBounds().contains(e.getPosition()))
        return;
    segmentClicked(getSegmentAt(e.position.x));
}

juce::String SegmentedControl::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    const int index = getSegmentAt(float(mouse.x));
    // There may be fewer tooltips than labels; a segment without one gets an empty tooltip.
    if (juce::isPositiveAndBelow(index, tooltips.size()))
        return tooltips[index];
    return {};
}

void SegmentedControl::paint(juce::Graphics& g)
{
    const int n = labels.size();
    const float width = float(getWidth());
    const float height = float(getHeight());
    // Nothing is drawn when there are no labels or when the insets leave no room.
    if (n == 0 || width <= 2.0f * kInset || height <= 2.0f * kInset)
        return;

    // Example: width 304 with 3 segments gives e = (304 - 4) / 3 = 100, so the segments start at x
    // = 2, 102 and 202.
    const float e = (width - 2.0f * kInset) / float(n);
    const float corner = 0.1f * height;
    const auto outline = outlineColour();

    g.setColour(outline);
    g.drawRoundedRectangle(kInset, kInset, width - 2.0f * kInset, height - 2.0f * kInset, corner, 1.0f);

    g.setFont(getFont(textProportion * height, 0));
    for (int i = 0; i < n; ++i)
    {
        const float x = kInset + float(i) * e;
        const juce::Rectangle<float> labelArea(x, kSegmentTop, e, height - 5.0f);

        if (i == selectedIndex)
        {
            // The shape runs under the neighbours and is cut at the segment's
            // edges, so only the two ends of the row show rounded corners.
            const float left = i == 0 ? x : x - kOverlap;
            const float right = i == n - 1 ? x + e : x + e + kOverlap;
            juce::Path column;
            column.addRectangle(x, 0.0f, e, height);
            // saveState and restoreState limit the clip to this one fill, so the text and dividers
            // drawn afterwards are not clipped.
            g.saveState();
            g.reduceClipRegion(column);
            g.setColour(outline);
            g.fillRoundedRectangle(left, kSegmentTop, right - left, height - 5.0f, corner);
            g.restoreState();
            g.setColour(Palette::colour(3));
        }
        else
        {
            g.setColour(unselectedTextColour());
        }
        // A label may be squeezed horizontally down to 80% before it is truncated to a single
        // line.
        g.drawFittedText(labels[i], labelArea.toNearestInt(), juce::Justification::centred, 1, 0.8f);
    }

    g.setColour(outline);
    // Dividers are drawn last, over the selected segment's fill, at each inner boundary and inset
    // 3 pixels from the top and bottom.
    for (int j = 1; j < n; ++j)
    {
        const float x = kInset + float(j) * e;
        g.drawLine(x, 3.0f, x, height - 3.0f, 1.0f);
    }
}
