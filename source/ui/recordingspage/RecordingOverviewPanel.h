#pragma once

#include "podcasts/OverviewCache.h"
#include "podcasts/OverviewWorker.h"
#include "recordingspage/LoudnessGraph.h"
#include "recordingspage/RecordingOverviewView.h"
#include "recordingspage/RecordingPlayback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The call-out's picture and player of one recording: the overview as it is
// read (or from the cache), play and pause, previous and next marker, and
// for a multitrack recording what is heard; after a normalised export, the
// mix's loudness graph. Everything stops with it.
class RecordingOverviewPanel : public juce::Component, private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int kTransportHeight = 30;
    static constexpr int kTimerMs = 30;
    static constexpr int kGraphHeight = 74;
    static constexpr int kIdentityCheckMs = 1000;

    explicit RecordingOverviewPanel(const RecordingInfo& recording);
    ~RecordingOverviewPanel() override;

    RecordingOverviewView view;
    juce::ShapeButton playButton { "play", {}, {}, {} };
    juce::ShapeButton previousButton { "previous", {}, {}, {} };
    juce::ShapeButton nextButton { "next", {}, {}, {} };
    juce::ComboBox heardChoice;
    juce::ComboBox deviceChoice; // shown when there is more than one output
    juce::Label timeLabel;
    LoudnessGraph loudnessGraph;

    // Shows the graph of the last normalised export of this recording.
    void setLoudness(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary);

    RecordingPlayback& getPlayback() { return *playback; }
    const OverviewWorker& getWorker() const { return *worker; }

    void togglePlay();
    void stopPlayback();
    void seek(std::int64_t frame);
    void jumpToMarker(bool forward);

    void resized() override;
    void lookAndFeelChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void updateTransport();
    void applyColours();

    const RecordingInfo recording;
    std::unique_ptr<OverviewCache> cache;
    std::unique_ptr<RecordingPlayback> playback;
    std::unique_ptr<OverviewWorker> worker; // last: stopped first
    bool showingPause = false;
    juce::uint32 lastIdentityCheck = 0;
};
