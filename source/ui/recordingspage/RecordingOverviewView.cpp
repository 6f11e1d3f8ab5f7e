/*
 * Draws a recording's overview below a time ruler and turns clicks, drags and the space bar into
 * onSeek and onTogglePlay calls. Frames map to x linearly across the full width through frameAt
 * and xOf, which paint, the markers and the mouse all share. paint draws the lanes, then the
 * ruler, markers, any status line, the playhead and a focus frame, so the playhead lies over the
 * rest. The playhead and status setters repaint only on a real change; setOverview always
 * repaints.
 */
#include "recordingspage/RecordingOverviewView.h"

#include "appearance/Palette.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <cmath>

namespace
{
constexpr juce::uint32 kMarkerColour = 0xffe8a33d;
constexpr juce::uint32 kPlayheadColour = 0xffe04040;
constexpr juce::uint32 kWaveColour = 0xff3081d4; // the row highlight's blue
constexpr float kMixShare = 0.38f;               // of the lanes' height, for the mix of a multitrack recording
constexpr int kLabelGap = 56;                    // pixels the ruler wants between its labels

// Picks the smallest step whose labels, 56 pixels apart, fit the width, falling back to the
// largest. For 600 seconds over 800 pixels, 30 s needs 20 × 56 = 1120 pixels and fails, while 60 s
// needs 560 and is chosen.
int tickSeconds(double totalSeconds, int width)
{
    static const int steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200 };
    for (int step : steps)
        if (totalSeconds / step * kLabelGap <= width)
            return step;
    return steps[std::size(steps) - 1];
}
} // namespace

RecordingOverviewView::RecordingOverviewView()
{
    setComponentID("overviewView");
    setWantsKeyboardFocus(true);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
}

void RecordingOverviewView::setOverview(RecordingOverview newOverview)
{
    overview = std::move(newOverview);
    repaint();
}

void RecordingOverviewView::setPlayhead(std::int64_t frame)
{
    if (frame == playhead)
        return;
    playhead = frame;
    repaint();
}

void RecordingOverviewView::setStatusText(const juce::String& text)
{
    if (text == status)
        return;
    status = text;
    repaint();
}

juce::String RecordingOverviewView::timeText(double seconds)
{
    // Negative times show as 0:00 and fractions are dropped; 65 s gives 1:05 and 3725 s gives
    // 1:02:05.
    const auto whole = static_cast<int>(std::floor(juce::jmax(0.0, seconds)));
    if (whole >= 3600)
        return juce::String::formatted("%d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
    return juce::String::formatted("%d:%02d", whole / 60, whole % 60);
}

std::int64_t RecordingOverviewView::frameAt(int x) const
{
    if (getWidth() <= 0)
        return 0;
    // x is clamped to the width, so a drag past either edge seeks to the first or last frame; with
    // width 500 and 1,000,000 frames, x 250 gives 500000.
    const double share = juce::jlimit(0.0, 1.0, static_cast<double>(x) / getWidth());
    return static_cast<std::int64_t>(share * overview.totalFrames);
}

int RecordingOverviewView::xOf(std::uint64_t frame) const
{
    if (overview.totalFrames == 0)
        return 0;
    return static_cast<int>(static_cast<double>(frame) * getWidth() / overview.totalFrames);
}

juce::Rectangle<int> RecordingOverviewView::laneBounds(size_t lane) const
{
    const auto area = getLocalBounds().withTrimmedTop(kRulerHeight);
    const size_t lanes = overview.lanes.size();
    // A recording with one lane draws it over the whole area below the ruler, and any other index
    // gets an empty rectangle.
    if (lanes <= 1)
        return lane == 0 ? area : juce::Rectangle<int>();
    // Otherwise the mix takes 38% and the tracks share the rest; each edge is computed from the
    // track count so the lanes tile without gaps. With 216 pixels and three tracks, the mix gets
    // 82 and the tracks 44, 45 and 45.
    const int mixHeight = static_cast<int>(area.getHeight() * kMixShare);
    if (lane == 0)
        return area.withHeight(mixHeight);
    const int rest = area.getHeight() - mixHeight;
    const auto tracks = static_cast<int>(lanes - 1), track = static_cast<int>(lane - 1);
    const int top = area.getY() + mixHeight + rest * track / tracks;
    const int bottom = area.getY() + mixHeight + rest * (track + 1) / tracks;
    return { area.getX(), top, area.getWidth(), bottom - top };
}

void RecordingOverviewView::paint(juce::Graphics& g)
{
    const bool dark = Palette::isDarkMode();
    g.fillAll(dark ? juce::Colour(0xff161616) : juce::Colour(0xfff7f7f7));
    for (size_t lane = 0; lane < overview.lanes.size(); ++lane)
        paintLane(g, lane);
    paintRuler(g);
    paintMarkers(g);

    if (status.isNotEmpty())
    {
        g.setFont(getFont(13.0f, 0));
        g.setColour(Palette::panelText());
        g.drawText(status, laneBounds(0).reduced(6), juce::Justification::centred, true);
    }

    const int x = xOf(static_cast<std::uint64_t>(juce::jmax<std::int64_t>(0, playhead)));
    g.setColour(juce::Colour(kPlayheadColour));
    g.fillRect(x, 0, 2, getHeight());
    if (hasKeyboardFocus(false))
    {
        g.setColour(juce::Colour(kWaveColour).withAlpha(0.8f));
        g.drawRect(getLocalBounds(), 1);
    }
}

void RecordingOverviewView::paintRuler(juce::Graphics& g)
{
    const auto ruler = getLocalBounds().withHeight(kRulerHeight);
    g.setColour(Palette::colour(3));
    g.fillRect(ruler);
    // With no rate or no length only the ruler's background is drawn.
    if (overview.sampleRate == 0 || overview.totalFrames == 0)
        return;
    const double total = static_cast<double>(overview.totalFrames) / overview.sampleRate;
    const int step = tickSeconds(total, getWidth());
    g.setFont(getFont(10.0f, 0));
    // Ticks fall on whole multiples of step up to the length; each label gets the 56 pixels a step
    // provides, less 6.
    for (int t = 0; t <= total; t += step)
    {
        const int x = xOf(static_cast<std::uint64_t>(t) * overview.sampleRate);
        g.setColour(Palette::colour(2));
        g.fillRect(x, ruler.getBottom() - 5, 1, 5);
        g.drawText(timeText(t), x + 3, 0, kLabelGap - 6, kRulerHeight - 2, juce::Justification::centredLeft, false);
    }
}

void RecordingOverviewView::paintLane(juce::Graphics& g, size_t index)
{
    const auto& lane = overview.lanes[index];
    const auto bounds = laneBounds(index);
    if (bounds.getHeight() <= 0 || overview.columns <= 0)
        return;
    const bool dark = Palette::isDarkMode();
    // Even lanes stay untinted and odd ones get a tint, so neighbouring track lanes alternate.
    g.setColour(index % 2 == 0 ? juce::Colours::transparentBlack : (dark ? juce::Colour(0xff1d1d1d) : juce::Colour(0xffeeeeee)));
    g.fillRect(bounds);
    g.setColour(dark ? juce::Colour(0xff2e2e2e) : juce::Colour(0xffdddddd));
    g.fillRect(bounds.getX(), bounds.getBottom() - 1, bounds.getWidth(), 1);

    const float centre = static_cast<float>(bounds.getCentreY());
    const float half = bounds.getHeight() * 0.5f - 1.0f;
    const auto wave = juce::Colour(kWaveColour);
    const int width = getWidth();
    for (int x = 0; x < width; ++x)
    {
        // Each pixel covers overview columns from..to, at least one, and draws the largest peak
        // and RMS among them. With 1000 columns over 400 pixels, x 0 takes columns 0 and 1 and x 1
        // takes 2 to 4. Drawing stops at the first pixel whose columns are not all read, so a
        // partly read overview fills in from the left.
        const int from = static_cast<int>(static_cast<std::int64_t>(x) * overview.columns / width);
        const int to = juce::jmax(from + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * overview.columns / width));
        if (to > overview.columnsDone)
            break;
        float peak = 0.0f, rms = 0.0f;
        for (int c = from; c < to; ++c)
        {
            peak = juce::jmax(peak, lane.peak[static_cast<size_t>(c)]);
            rms = juce::jmax(rms, lane.rms[static_cast<size_t>(c)]);
        }
        // Peak is drawn faint first and RMS solid over it, each symmetric about the lane's centre.
        g.setColour(wave.withAlpha(0.45f));
        g.drawVerticalLine(x, centre - peak * half, centre + peak * half + 1.0f);
        g.setColour(wave);
        g.drawVerticalLine(x, centre - rms * half, centre + rms * half + 1.0f);
    }

    // The name on a patch of the background, so the wave never hides it.
    const auto font = getFont(index == 0 ? 11.0f : 9.0f, index == 0 ? 1 : 0);
    g.setFont(font);
    // The label's height is capped one pixel under the lane's, so it stays inside a thin lane.
    const int labelHeight = juce::jmin(bounds.getHeight() - 1, index == 0 ? 14 : 11);
    const juce::Rectangle<int> label(bounds.getX() + 2, bounds.getY(), font.getStringWidth(lane.name) + 6, labelHeight);
    g.setColour((dark ? juce::Colour(0xff161616) : juce::Colour(0xfff7f7f7)).withAlpha(0.8f));
    g.fillRoundedRectangle(label.toFloat(), 2.0f);
    g.setColour(Palette::panelText().withAlpha(0.9f));
    g.drawText(lane.name, label.withTrimmedLeft(3), juce::Justification::centredLeft, false);
}

void RecordingOverviewView::paintMarkers(juce::Graphics& g)
{
    g.setFont(getFont(9.0f, 1));
    // Markers are numbered from 1 in list order; each draws a line below the ruler and a 14-pixel
    // tag in it.
    int number = 1;
    for (auto frame : overview.markers)
    {
        const int x = xOf(frame);
        g.setColour(juce::Colour(kMarkerColour).withAlpha(0.8f));
        g.fillRect(x, kRulerHeight, 1, getHeight() - kRulerHeight);
        const juce::Rectangle<int> tag(x, 1, 14, kRulerHeight - 3);
        g.setColour(juce::Colour(kMarkerColour));
        g.fillRoundedRectangle(tag.toFloat(), 2.0f);
        g.setColour(juce::Colours::black);
        g.drawText(juce::String(number++), tag, juce::Justification::centred, false);
    }
}

void RecordingOverviewView::mouseDown(const juce::MouseEvent& e)
{
    // Taking focus on a click lets the space bar reach keyPressed and shows the focus frame.
    grabKeyboardFocus();
    if (onSeek)
        onSeek(frameAt(e.x));
}

void RecordingOverviewView::mouseDrag(const juce::MouseEvent& e)
{
    if (onSeek)
        onSeek(frameAt(e.x));
}

bool RecordingOverviewView::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey && onTogglePlay)
    {
        onTogglePlay();
        return true;
    }
    return false;
}
