/*
 * Plots the before and after short-term loudness series as lines on a dB scale, kTopDb at the top
 * and kBottomDb at the bottom, under a legend strip kLegendHeight pixels tall. setSummary copies
 * the series and target; paint fills the plot, draws the target line when one is set and the
 * true-peak ceiling, strokes both series, then writes the legend. yOf maps a level onto the plot,
 * and line spaces points evenly across the full width.
 */
#include "recordingspage/LoudnessGraph.h"

#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "podcasts/PodcastExport.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <cmath>

namespace
{
constexpr juce::uint32 kAfterColour = 0xff3081d4;
constexpr juce::uint32 kTargetColour = 0xff3aa55d;
constexpr juce::uint32 kCeilingColour = 0xffe04040;
// Pixels taken off the top for the legend; yOf and paint both trim it.
constexpr int kLegendHeight = 13;
} // namespace

LoudnessGraph::LoudnessGraph()
{
    setComponentID("loudnessGraph");
    setTooltip(TRANS("Short-term loudness of the mix (3-second windows), before and after the export's gain"));
}

void LoudnessGraph::setSummary(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary)
{
    // Copies are kept so paint needs nothing from the summary.
    before = summary.shortTermBefore;
    after = summary.shortTermAfter;
    target = summary.target;
    repaint();
}

float LoudnessGraph::yOf(float db) const
{
    const auto area = getLocalBounds().withTrimmedTop(kLegendHeight).toFloat();
    // Non-finite values go to the bottom; for example, with a 213-pixel height the plot runs 200
    // pixels from y 13, so -10 dB gives 13 + 10/40 × 200 = 63, and -50 dB is clamped to -40,
    // giving 213.
    const float clamped = juce::jlimit(kBottomDb, kTopDb, std::isfinite(db) ? db : kBottomDb);
    return area.getY() + (kTopDb - clamped) / (kTopDb - kBottomDb) * area.getHeight();
}

juce::Path LoudnessGraph::line(const std::vector<float>& values) const
{
    juce::Path path;
    // Spacing comes from the longer series, so both lines share the same x positions.
    const size_t count = juce::jmax(before.size(), after.size());
    if (values.empty() || count == 0)
        return path;
    // With 101 points on a 500-pixel width the step is 5 and the last point sits at x 500; jmax
    // keeps a single point from dividing by zero.
    const float step = static_cast<float>(getWidth()) / static_cast<float>(juce::jmax<size_t>(1, count - 1));
    // Silence (the first seconds, a pause) breaks the line rather than dropping it to the floor.
    bool drawing = false;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (! std::isfinite(values[i]))
        {
            drawing = false;
            continue;
        }
        const juce::Point<float> point(static_cast<float>(i) * step, yOf(values[i]));
        if (drawing)
            path.lineTo(point);
        else
            path.startNewSubPath(point);
        drawing = true;
    }
    return path;
}

void LoudnessGraph::paint(juce::Graphics& g)
{
    const bool dark = Palette::isDarkMode();
    const auto plot = getLocalBounds().withTrimmedTop(kLegendHeight);
    g.setColour(dark ? juce::Colour(0xff161616) : juce::Colour(0xfff7f7f7));
    g.fillRect(plot);

    const float dashes[] = { 4.0f, 3.0f };
    const auto horizontal = [&](float db, juce::Colour colour, bool dashed) {
        const float y = yOf(db);
        g.setColour(colour);
        if (dashed)
            g.drawDashedLine(juce::Line<float>(0.0f, y, static_cast<float>(getWidth()), y), dashes, 2, 1.0f);
        else
            g.drawHorizontalLine(juce::roundToInt(y), 0.0f, static_cast<float>(getWidth()));
    };
    // Only a negative target is drawn; zero, the default, or anything above it shows neither this
    // line nor its legend key.
    if (target < 0.0)
        horizontal(static_cast<float>(target), juce::Colour(kTargetColour), true);
    // The ceiling line is always drawn, solid.
    horizontal(static_cast<float>(PodcastExport::kLimiterThresholdDb), juce::Colour(kCeilingColour), false);

    const auto beforeColour = Palette::colour(2);
    g.setColour(beforeColour);
    // After is stroked last and thicker, so it lies over before where they meet.
    g.strokePath(line(before), juce::PathStrokeType(1.2f));
    g.setColour(juce::Colour(kAfterColour));
    g.strokePath(line(after), juce::PathStrokeType(1.6f));

    // The legend above the plot names every line; on the plot the lines would hide the names.
    const auto font = getFont(9.5f, 0);
    g.setFont(font);
    auto legend = getLocalBounds().withHeight(kLegendHeight);
    const auto key = [&](juce::Colour colour, const juce::String& text, bool dashed) {
        // Each key takes its text width plus 24 pixels, capped by the space left, so on a narrow
        // graph the later keys shrink and clip.
        auto item = legend.removeFromLeft(juce::jmin(legend.getWidth(), font.getStringWidth(text) + 24));
        // A 12-pixel swatch sits before the text, which then starts 3 pixels further in.
        const auto swatch = item.removeFromLeft(12).toFloat();
        g.setColour(colour);
        if (dashed)
            g.drawDashedLine(juce::Line<float>(swatch.getX(), swatch.getCentreY(), swatch.getRight(), swatch.getCentreY()),
                             dashes, 2, 1.0f);
        else
            g.fillRect(swatch.withSizeKeepingCentre(swatch.getWidth(), 2.0f));
        g.setColour(Palette::colour(2));
        g.drawText(text, item.withTrimmedLeft(3), juce::Justification::centredLeft, true);
    };
    key(beforeColour, TRANS("Before"), false);
    key(juce::Colour(kAfterColour), TRANS("After"), false);
    if (target < 0.0)
        key(juce::Colour(kTargetColour), fillIn(TRANS("Target {value} LUFS"), { { "value", formatDecimal(target, 0) } }), true);
    key(juce::Colour(kCeilingColour),
        fillIn(TRANS("True-peak ceiling {value} dBTP"), { { "value", formatDecimal(PodcastExport::kLimiterThresholdDb, 0) } }),
        false);
}
