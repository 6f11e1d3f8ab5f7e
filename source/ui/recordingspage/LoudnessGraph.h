#pragma once

#include "exportjob/DeinterleavePodcastThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The mix's short-term loudness over time after a normalised export: before
// and after the gain, the platform's target and the true-peak ceiling.
class LoudnessGraph : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float kTopDb = 0.0f;
    static constexpr float kBottomDb = -40.0f;

    LoudnessGraph();

    void setSummary(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary);
    bool hasSeries() const { return ! before.empty() || ! after.empty(); }

    // The y of a level in dB, clamped to the graph.
    float yOf(float db) const;

    void paint(juce::Graphics& g) override;

private:
    juce::Path line(const std::vector<float>& values) const;

    std::vector<float> before, after;
    double target = 0.0;
};
