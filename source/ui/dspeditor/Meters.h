#pragma once

#include "effects/MeterMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

// The compressor editor's input level meter: one bar, or two halves for the
// master's two sides, each with a falling peak line.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    // Takes one level (dB) per bar; repaints only when something moved.
    void update(int newLevel, int newLevel2);
    void setTwoBars(bool two);
    void paint(juce::Graphics& g) override;

    const float range = MeterMath::kRangeDb;
    int level = -90, level2 = -90;
    float peak = -90.0f, peak2 = -90.0f;
    bool twoBars = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};

// The gain reduction meter: a red bar hanging from 0 dB.
class GainMeter : public juce::Component
{
public:
    GainMeter();

    void update(float gainReductionDb);
    void paint(juce::Graphics& g) override;

    const float range = MeterMath::kRangeDb;
    float reduction = 0.0f;
    float peakReduction = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainMeter)
};

// A dB scale beside or under the graph.
class DBLabel : public juce::Component
{
public:
    enum Style
    {
        horizontal = 0,  // under the graph
        ticksRight = 1,  // left of the graph
        ticksLeft = 2    // right of the meters
    };

    explicit DBLabel(int style);
    void paint(juce::Graphics& g) override;

    const float range = MeterMath::kRangeDb;
    const int style;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DBLabel)
};

// The compressor's static curve over a scrolling history of its levels.
class CompressorGraph : public juce::Component
{
public:
    struct HistoryEntry
    {
        float input, output, reduction; // dB
    };

    CompressorGraph();

    void setCurve(double newThresholdPosition, float newInverseRatio, float newMakeUpDb);
    void addToHistory(HistoryEntry entry);
    void clearHistory();
    const std::deque<HistoryEntry>& getHistory() const { return history; }
    const juce::Path& getCurve() const { return curve; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    const float range = MeterMath::kRangeDb;
    double thresholdPosition = 0.0;
    float inverseRatio = 1.0f;
    bool softKnee = true;
    float makeUp = 0.0f; // dB

private:
    void rebuildCurve();
    void paintHistory(juce::Graphics& g) const;

    juce::Path curve;
    std::deque<HistoryEntry> history; // newest last, no longer than the width

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompressorGraph)
};
