#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A row of mutually exclusive labelled segments (the page selector, the pad
// editor's play modes). Paints itself in the palette of the appearance in force.
class SegmentedControl : public juce::Component, public juce::TooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void segmentChanged(SegmentedControl* control, int newIndex) = 0;
    };

    SegmentedControl() = default;
    explicit SegmentedControl(const juce::StringArray& segmentLabels);
    ~SegmentedControl() override = default;

    void setLabels(const juce::StringArray& newLabels);
    const juce::StringArray& getLabels() const { return labels; }
    int getNumSegments() const { return labels.size(); }

    void setTooltips(const juce::StringArray& newTooltips);

    // Selects without asking canSelectSegment and without telling the listeners.
    void setSelectedIndex(int index);
    int getSelectedIndex() const { return selectedIndex; }

    void setTextProportion(float proportion);
    float getTextProportion() const { return textProportion; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // The segment under a point of this component (truncated, not clamped).
    int getSegmentAt(float x) const;

    // What a click on a segment does: selects it when the control is enabled,
    // the segment is not already selected and canSelectSegment allows it.
    void segmentClicked(int index);

    // A subclass may refuse a segment, for example after asking the user.
    virtual bool canSelectSegment(int index);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

protected:
    float textProportion = 0.6f;
    int selectedIndex = 0;
    juce::StringArray labels;
    juce::StringArray tooltips;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SegmentedControl)
};
