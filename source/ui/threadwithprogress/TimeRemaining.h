#pragma once

#include <juce_core/juce_core.h>

// The texts of the progress panel that do not need a window: the percentage,
// the duration wording and the time-remaining estimate.
namespace TimeRemaining
{
// Progress 0..1 as "3.2%" up to 5 %, "47%" above.
juce::String percentageText(double progress);

// At most two units, biggest first, in the interface language's own form and
// without leading zeros: 125 s reads "2 mins 5 secs" ("2分5秒" in Japanese),
// 3,600 s "1 hour 0 secs", 90,000 s "1d 1 hour".
juce::String durationText(double seconds);

// Decides the status line while a job shows its time remaining. The text only
// changes when the estimate moves by more than a second, so it does not flicker.
class Estimate
{
public:
    void start(juce::int64 nowMs);

    // The text the status line should show now, or an empty string to keep
    // the current one.
    juce::String update(double progress, juce::int64 nowMs);

    double lastEstimateSeconds() const { return lastEstimate; }

private:
    juce::int64 startTimeMs = 0;
    double lastEstimate = 0.0; // seconds; 0 means none yet
};

// Up to this progress the estimate is too rough to show.
constexpr double kCalculatingUntil = 0.05;
} // namespace TimeRemaining
