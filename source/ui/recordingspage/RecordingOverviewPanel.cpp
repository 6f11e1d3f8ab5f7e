/*
 * Shows one recording's overview with a player under it. The constructor builds the cache, the
 * playback and the widgets, then starts an OverviewWorker whose callback only triggers an async
 * update, so handleAsyncUpdate brings the worker's overview and state into the view on the message
 * thread. A 30 ms timer keeps the transport in step and stops playback when an export runs, the
 * card fails, the file changes on disk or the end is reached. Every transport action goes through
 * playback and then updateTransport, which keeps the play shape, playhead and time label in line
 * with it.
 */
#include "recordingspage/RecordingOverviewPanel.h"

#include "appearance/Palette.h"
#include "podcasts/CardUse.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
juce::Path playShape()
{
    juce::Path p;
    p.addTriangle(0.0f, 0.0f, 0.0f, 10.0f, 9.0f, 5.0f);
    return p;
}

juce::Path pauseShape()
{
    juce::Path p;
    p.addRectangle(0.0f, 0.0f, 3.5f, 10.0f);
    p.addRectangle(5.5f, 0.0f, 3.5f, 10.0f);
    return p;
}

juce::Path markerShape(bool forward)
{
    juce::Path p;
    p.addTriangle(0.0f, 0.0f, 0.0f, 10.0f, 7.0f, 5.0f);
    p.addRectangle(7.5f, 0.0f, 2.0f, 10.0f);
    if (! forward)
        p.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f));
    return p;
}
} // namespace

RecordingOverviewPanel::RecordingOverviewPanel(const RecordingInfo& listed) : recording(listed)
{
    setComponentID("overviewPanel");
    auto* settings = Settings::getInstance();
    cache = std::make_unique<OverviewCache>(settings->getOverviewCacheFolder(), settings->getOverviewCacheBytes());
    playback = std::make_unique<RecordingPlayback>(recording);

    view.setTooltip(TRANS("Click or drag to move the playhead; the space bar plays and pauses."));
    view.onSeek = [this](std::int64_t frame) { seek(frame); };
    view.onTogglePlay = [this] { togglePlay(); };
    view.setOverview(RecordingOverview::emptyFor(recording, RecordingOverview::kDefaultColumns));
    view.setStatusText(TRANS("Reading the recording..."));

    playButton.setComponentID("playButton");
    playButton.onClick = [this] { togglePlay(); };
    previousButton.onClick = [this] { jumpToMarker(false); };
    nextButton.onClick = [this] { jumpToMarker(true); };
    previousButton.setTooltip(TRANS("Previous marker"));
    nextButton.setTooltip(TRANS("Next marker"));
    const bool hasMarkers = ! view.getOverview().markers.empty();
    previousButton.setEnabled(hasMarkers);
    nextButton.setEnabled(hasMarkers);
    if (playback->canPlay())
        playButton.setTooltip(TRANS("Play or pause (space bar)"));
    else
    {
        playButton.setEnabled(false);
        playButton.setTooltip(TRANS("No audio output was found, so the recording cannot be played."));
    }

    heardChoice.setComponentID("heardChoice");
    heardChoice.setTooltip(TRANS("What is heard: the mix, or one track alone"));
    // Ids start at 1 because a ComboBox id of 0 means nothing is selected; onChange takes 1 off,
    // so the first lane, id 1, selects output 0.
    int id = 1;
    for (const auto& lane : view.getOverview().lanes)
        heardChoice.addItem(lane.name, id++);
    heardChoice.setSelectedId(1, juce::dontSendNotification);
    heardChoice.onChange = [this] { playback->setOutput(heardChoice.getSelectedId() - 1); };
    heardChoice.setVisible(view.getOverview().lanes.size() > 1);

    deviceChoice.setComponentID("deviceChoice");
    deviceChoice.setTooltip(TRANS("The audio output the recording is played on"));
    const auto devices = playback->getDeviceNames();
    deviceChoice.addItemList(devices, 1);
    deviceChoice.setSelectedItemIndex(devices.indexOf(playback->getDeviceName()), juce::dontSendNotification);
    // If the new device is refused, the box goes back to the device still in use; if the change
    // left playback stopped while it had been playing, play resumes, so switching outputs mid-play
    // keeps going.
    deviceChoice.onChange = [this] {
        const bool wasPlaying = playback->isPlaying();
        if (! playback->setDeviceName(deviceChoice.getText()))
            deviceChoice.setSelectedItemIndex(playback->getDeviceNames().indexOf(playback->getDeviceName()),
                                              juce::dontSendNotification);
        if (wasPlaying && ! playback->isPlaying())
            playback->play();
        updateTransport();
    };
    deviceChoice.setVisible(playback->canPlay() && devices.size() > 1);

    timeLabel.setJustificationType(juce::Justification::centredRight);
    timeLabel.setInterceptsMouseClicks(false, false);
    timeLabel.setFont(getFont(12.0f, 0));

    for (juce::Component* c : std::initializer_list<juce::Component*> { &view, &playButton, &previousButton, &nextButton,
                                                                        &timeLabel })
        addAndMakeVisible(c);
    addChildComponent(heardChoice);
    addChildComponent(deviceChoice);
    addChildComponent(loudnessGraph);
    applyColours();
    updateTransport();

    // Made after every widget is set up, so whenever its callback fires, handleAsyncUpdate finds
    // the view ready; the callback only queues that update for the message thread.
    worker = std::make_unique<OverviewWorker>(recording, cache.get(), RecordingOverview::kDefaultColumns,
                                              [this] { triggerAsyncUpdate(); });
    startTimer(kTimerMs);
}

RecordingOverviewPanel::~RecordingOverviewPanel()
{
    stopTimer();
    // The worker stops before anything its calls reach goes.
    worker.reset();
    // Cancelled after the worker is gone, so no update it queued on its way out can still run.
    cancelPendingUpdate();
    playback.reset();
}

// Shared by the constructor and lookAndFeelChanged; the play shape follows showingPause, so a
// theme change while playing keeps the pause shape.
void RecordingOverviewPanel::applyColours()
{
    const auto normal = Palette::colour(3).contrasting(0.8f);
    const auto over = juce::Colour(0xff3081d4);
    for (auto* button : { &playButton, &previousButton, &nextButton })
        button->setColours(normal, over, over.darker(0.3f));
    playButton.setShape(showingPause ? pauseShape() : playShape(), false, true, false);
    previousButton.setShape(markerShape(false), false, true, false);
    nextButton.setShape(markerShape(true), false, true, false);
    timeLabel.setColour(juce::Label::textColourId, Palette::colour(2));
}

void RecordingOverviewPanel::lookAndFeelChanged()
{
    applyColours();
}

void RecordingOverviewPanel::resized()
{
    auto area = getLocalBounds();
    // The transport strip is 30 pixels high less 5 above and below, leaving 20 for its buttons and
    // boxes; the graph, when shown, takes 74 pixels plus a 6 pixel gap from the view above it.
    auto transport = area.removeFromBottom(kTransportHeight).reduced(0, 5);
    area.removeFromBottom(4);
    if (loudnessGraph.isVisible())
    {
        loudnessGraph.setBounds(area.removeFromBottom(kGraphHeight));
        area.removeFromBottom(6);
    }
    view.setBounds(area);
    previousButton.setBounds(transport.removeFromLeft(20).reduced(3));
    playButton.setBounds(transport.removeFromLeft(24).reduced(2));
    nextButton.setBounds(transport.removeFromLeft(20).reduced(3));
    transport.removeFromLeft(8);
    // Each box gets at most half of what is left. With 328 pixels after the buttons and gap and
    // both boxes shown, heard takes min(100, 164) = 100, 4 pixels go, device takes min(100, 112) =
    // 100, and the time label gets the last 124.
    const int choiceWidth = deviceChoice.isVisible() ? 100 : 110;
    if (heardChoice.isVisible())
    {
        heardChoice.setBounds(transport.removeFromLeft(juce::jmin(choiceWidth, transport.getWidth() / 2)));
        transport.removeFromLeft(4);
    }
    if (deviceChoice.isVisible())
        deviceChoice.setBounds(transport.removeFromLeft(juce::jmin(choiceWidth, transport.getWidth() / 2)));
    timeLabel.setBounds(transport);
}

void RecordingOverviewPanel::setLoudness(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary)
{
    loudnessGraph.setSummary(summary);
    // Shown only for a measured summary with something to plot; resized then gives the graph its
    // space or hands it back to the view.
    loudnessGraph.setVisible(summary.measured && loudnessGraph.hasSeries());
    resized();
}

void RecordingOverviewPanel::togglePlay()
{
    playback->togglePlay();
    updateTransport();
}

void RecordingOverviewPanel::stopPlayback()
{
    playback->stop();
    updateTransport();
}

void RecordingOverviewPanel::seek(std::int64_t frame)
{
    playback->setPosition(frame);
    updateTransport();
}

void RecordingOverviewPanel::jumpToMarker(bool forward)
{
    const auto& markers = view.getOverview().markers;
    // A negative position counts as 0. Forward seeks to the first marker after the playhead in
    // list order; with none after it, nothing moves.
    const auto now = static_cast<std::uint64_t>(juce::jmax<std::int64_t>(0, playback->getPosition()));
    // A little slack backwards, so a second press while playing goes past the marker just left.
    const std::uint64_t slack = recording.sampleRate / 2;
    if (forward)
    {
        for (auto m : markers)
            if (m > now)
                return seek(static_cast<std::int64_t>(m));
        return;
    }
    // Backward takes the last marker in list order lying more than the slack before the playhead,
    // or 0 if none does. At 48000 Hz the slack is 24000 frames: with markers at 48000 and 96000
    // and the playhead at 110000, 96000 + 24000 is not below 110000, so the seek goes to 48000.
    std::uint64_t target = 0;
    for (auto m : markers)
        if (m + slack < now)
            target = m;
    seek(static_cast<std::int64_t>(target));
}

bool RecordingOverviewPanel::keyPressed(const juce::KeyPress& key)
{
    // Handles the space bar when the panel itself has focus; when the view has it, the view's
    // onTogglePlay does the same.
    if (key == juce::KeyPress::spaceKey)
    {
        togglePlay();
        return true;
    }
    return false;
}

void RecordingOverviewPanel::updateTransport()
{
    const bool playing = playback->isPlaying();
    if (playing != showingPause)
    {
        showingPause = playing;
        playButton.setShape(showingPause ? pauseShape() : playShape(), false, true, false);
    }
    const auto position = playback->getPosition();
    view.setPlayhead(position);
    // A rate of 0 falls back to 48000 so the division is defined; at 48000 Hz, frame 96000 shows
    // as 0:02.
    const double rate = recording.sampleRate > 0 ? recording.sampleRate : 48000.0;
    timeLabel.setText(RecordingOverviewView::timeText(position / rate) + " / "
                          + RecordingOverviewView::timeText(recording.totalFrames / rate),
                      juce::dontSendNotification);
}

void RecordingOverviewPanel::timerCallback()
{
    // The card is the export's, and a card gone or swapped plays no further.
    if (playback->isPlaying() && (CardUse::isExportRunning() || playback->hasFailed()))
        playback->stop();
    // The disk check runs at most once a second while playing; the unsigned difference stays right
    // across a wrap of the millisecond counter.
    const auto now = juce::Time::getMillisecondCounter();
    if (playback->isPlaying() && now - lastIdentityCheck >= static_cast<juce::uint32>(kIdentityCheckMs))
    {
        lastIdentityCheck = now;
        if (! recording.isUnchangedOnDisk())
            playback->stop();
    }
    // Stopping at the end leaves the transport showing paused there; a later play starts over from
    // frame 0.
    if (playback->isPlaying() && playback->getPosition() >= playback->getTotalFrames())
        playback->stop();
    updateTransport();
}

void RecordingOverviewPanel::handleAsyncUpdate()
{
    if (worker == nullptr)
        return;
    view.setOverview(worker->getOverview());
    switch (worker->getState())
    {
        case OverviewWorker::State::reading:
            // While reading, the status shows only until the first column is done; after that the
            // growing picture shows the progress and the line is cleared.
            view.setStatusText(view.getOverview().columnsDone == 0 ? TRANS("Reading the recording...") : juce::String());
            break;
        case OverviewWorker::State::waitingForExport:
            view.setStatusText(TRANS("Waiting for the export to finish"));
            break;
        case OverviewWorker::State::complete:
            view.setStatusText({});
            break;
        case OverviewWorker::State::failed:
            view.setStatusText(TRANS("The recording could not be read."));
            break;
    }
}
