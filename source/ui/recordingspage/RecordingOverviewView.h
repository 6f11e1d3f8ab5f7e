#pragma once

#include "podcasts/RecordingOverview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Draws a recording's overview: a time ruler, the mix large and one thin lane
// per track, the markers with their numbers, and the playhead. A click or a
// drag asks for the playhead to move there; the space bar asks for play or pause.
class RecordingOverviewView : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int kRulerHeight = 16;
    static constexpr int kMinLaneHeight = 9;

    RecordingOverviewView();

    void setOverview(RecordingOverview overview);
    const RecordingOverview& getOverview() const { return overview; }
    void setPlayhead(std::int64_t frame);
    std::int64_t getPlayhead() const { return playhead; }
    // A line over the picture while there is nothing finished to show.
    void setStatusText(const juce::String& text);

    // The frame under x, and the x of a frame.
    std::int64_t frameAt(int x) const;
    int xOf(std::uint64_t frame) const;
    // Where the mix lane and each track lane are drawn.
    juce::Rectangle<int> laneBounds(size_t lane) const;

    std::function<void(std::int64_t)> onSeek;
    std::function<void()> onTogglePlay;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // "1:05", "1:02:05": a time on the ruler or beside the transport.
    static juce::String timeText(double seconds);

private:
    void paintRuler(juce::Graphics& g);
    void paintLane(juce::Graphics& g, size_t lane);
    void paintMarkers(juce::Graphics& g);

    RecordingOverview overview;
    std::int64_t playhead = 0;
    juce::String status;
};
