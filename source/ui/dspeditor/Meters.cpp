/*
 * Draws the compressor editor's meters, dB scales and graph, all mapping dB to pixel rows through
 * MeterMath::dbToY and its range constants. The level and gain meters keep their latest values
 * plus a peak from MeterMath, and repaint only when a drawn row changes. The graph keeps a curve
 * path rebuilt from the compressor settings, under a deque of level history with one entry per
 * pixel column. Dark-mode colours are looked up at paint time, so a palette switch shows on the
 * next repaint.
 */
#include "dspeditor/Meters.h"

#include "appearance/Palette.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
juce::Colour levelColour()
{
    return juce::Colour(Palette::isDarkMode() ? 0xff419c8a : 0xff4cb29e);
}

const juce::Colour kReductionColour(0xffec004e);
const juce::Colour kOutputColour(0xffceaf55);
const juce::Colour kBorderColour(0xff555555);
constexpr float kRangeDb = MeterMath::kRangeDb;
constexpr float kTopDb = MeterMath::kTopDb;
} // namespace

//==============================================================================
LevelMeter::LevelMeter()
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

void LevelMeter::update(int newLevel, int newLevel2)
{
    const int h = getHeight();
    // The before and after tuples compare pixel rows, not dB values, so changes smaller than a
    // pixel cause no repaint.
    const auto before = std::make_tuple(MeterMath::dbToY((float) level, h), MeterMath::dbToY(peak, h),
                                        MeterMath::dbToY((float) level2, h), MeterMath::dbToY(peak2, h));
    level = newLevel;
    level2 = newLevel2;
    // The second peak only moves in two-bar mode, but level2 is stored either way.
    peak = MeterMath::nextPeak(peak, level);
    if (twoBars)
        peak2 = MeterMath::nextPeak(peak2, level2);

    // Only pixels that move cost a repaint.
    const auto after = std::make_tuple(MeterMath::dbToY((float) level, h), MeterMath::dbToY(peak, h),
                                       MeterMath::dbToY((float) level2, h), MeterMath::dbToY(peak2, h));
    if (after != before)
        repaint();
}

void LevelMeter::setTwoBars(bool two)
{
    twoBars = two;
    repaint();
}

void LevelMeter::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    const int w = getWidth(), h = getHeight();
    // A disabled meter draws its bars at half alpha.
    g.setColour(levelColour().withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));

    auto drawBar = [&](int x, int width, int barLevel, float barPeak) {
        // The top is clamped, so a level above the range fills the whole bar. The peak line is
        // drawn only when its row lies inside the meter.
        const int top = juce::jlimit(0, h, MeterMath::dbToY((float) barLevel, h));
        g.fillRect(x, top, width, h - top);
        const int peakY = MeterMath::dbToY(barPeak, h);
        if (peakY >= 0 && peakY < h)
            g.fillRect(x, peakY, width, 1);
    };

    if (! twoBars)
    {
        drawBar(1, w - 2, level, peak);
        return;
    }
    // For a width of 10, half is 5: the left bar covers x 1–4 and the right bar x 5–8, leaving a
    // one-pixel black edge on each side.
    const int half = w / 2;
    drawBar(1, half - 1, level, peak);
    drawBar(half, w - half - 1, level2, peak2);
}

//==============================================================================
GainMeter::GainMeter()
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

void GainMeter::update(float gainReductionDb)
{
    const int before = MeterMath::dbToY(-reduction, getHeight());
    // The sign is dropped, so −6 and 6 both mean 6 dB of reduction.
    reduction = std::abs(gainReductionDb);
    peakReduction = MeterMath::nextPeakReduction(peakReduction, reduction);
    if (MeterMath::dbToY(-reduction, getHeight()) != before)
        repaint();
}

void GainMeter::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    if (reduction <= 0.0f)
        return;
    const int h = getHeight();
    const int top = MeterMath::dbToY(0.0f, h);
    // The bar runs from the 0 dB row down to the reduction's row. The bottom is clamped to the
    // height, and the fill height never goes negative.
    const int bottom = juce::jmin(h, MeterMath::dbToY(-reduction, h));
    g.setColour(kReductionColour);
    g.fillRect(1, top, getWidth() - 2, juce::jmax(0, bottom - top));
}

//==============================================================================
DBLabel::DBLabel(int scaleStyle)
    : style(scaleStyle)
{
    setInterceptsMouseClicks(false, false);
}

void DBLabel::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colour(Palette::isDarkMode() ? 0xffcccccc : 0xff191919));
    g.setFont(getFont(12.0f, 0));

    // Steps from 0 to −80 dB by 5. The major marks are 0, −15, −30, −45, −60 and −75.
    for (int db = 0; db >= -80; db -= 5)
    {
        const bool major = db % 15 == 0;
        if (style == horizontal)
        {
            if (! major)
                continue;
            // Horizontal style draws only major labels, each 14 pixels wide and centred on the
            // computed x.
            const int x = int(float(w) / kRangeDb * float(db + 64)) - 7;
            g.drawText(juce::String(db), x, 0, 14, h, juce::Justification::centred, false);
            continue;
        }

        const int y = MeterMath::dbToY((float) db, h);
        // Vertical styles skip marks whose row falls outside the component.
        if (y < 0 || y > h)
            continue;
        const int tick = major ? 6 : 2;
        // ticksRight puts its ticks against the right edge and ticksLeft against the left edge;
        // the label sits beside the tick.
        const int tickX = style == ticksRight ? w - tick : 0;
        // A mark exactly at the bottom is drawn on the last row, not one past it.
        g.fillRect(tickX, juce::jmin(y, h - 1), tick, 1);
        if (major)
        {
            const int textX = style == ticksRight ? w - tick - 14 : tick;
            // Labels show magnitudes, so −15 dB reads 15.
            g.drawText(juce::String(-db), textX, y - 10, 14, 20, juce::Justification::centred, false);
        }
    }
}

//==============================================================================
CompressorGraph::CompressorGraph()
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

void CompressorGraph::setCurve(double newThresholdPosition, float newInverseRatio, float newMakeUpDb)
{
    // A repeat of the same settings is skipped. The check on the empty curve still lets the first
    // call build it.
    if (newThresholdPosition == thresholdPosition && newInverseRatio == inverseRatio && newMakeUpDb == makeUp && ! curve.isEmpty())
        return;
    thresholdPosition = newThresholdPosition;
    inverseRatio = newInverseRatio;
    makeUp = newMakeUpDb;
    rebuildCurve();
    repaint();
}

void CompressorGraph::addToHistory(HistoryEntry entry)
{
    history.push_back(entry);
    // History never grows past one entry per pixel column. A width of zero empties it.
    while (! history.empty() && (int) history.size() > juce::jmax(0, getWidth()))
        history.pop_front();
    repaint();
}

void CompressorGraph::clearHistory()
{
    history.clear();
    repaint();
}

void CompressorGraph::resized()
{
    // The curve is stored in pixel coordinates, so any size change has to rebuild it.
    rebuildCurve();
}

void CompressorGraph::rebuildCurve()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Both axes use the height for pixels per dB. The graph's top dB maps to the right edge
    // horizontally and to the top edge vertically.
    const float scale = h / kRangeDb;
    const auto points = CompressorMath::staticCurve(CompressorMath::thresholdDb(thresholdPosition), inverseRatio, softKnee);

    // Path::isEmpty() stays true until the first line, so the start is tracked here.
    curve.clear();
    bool started = false;
    for (const auto& p : points)
    {
        const juce::Point<float> at(w - (kTopDb - p.input) * scale, (kTopDb - p.output) * scale);
        if (! started)
            curve.startNewSubPath(at);
        else
            curve.lineTo(at);
        started = true;
    }
}

void CompressorGraph::paintHistory(juce::Graphics& g) const
{
    if (history.empty())
        return;
    const int w = getWidth(), h = getHeight();
    const bool enabled = isEnabled();

    // One pixel per entry, the newest at the right edge.
    juce::Path input, output, reduction;
    const float bottom = (float) h;
    // The oldest entry starts at w − size. A 220-wide graph holding 220 entries starts at x 0; one
    // holding 10 entries starts at x 210.
    int x = w - (int) history.size();
    input.startNewSubPath((float) x, bottom);
    output.startNewSubPath((float) x, bottom);
    for (const auto& entry : history)
    {
        input.lineTo((float) x, (float) MeterMath::dbToY(entry.input, h));
        output.lineTo((float) x, (float) MeterMath::dbToY(entry.output, h));
        const float ry = (float) MeterMath::dbToY(entry.reduction, h);
        // The first entry opens the reduction line, which is stroked rather than filled.
        if (x == w - (int) history.size())
            reduction.startNewSubPath((float) x, ry);
        else
            reduction.lineTo((float) x, ry);
        ++x;
    }
    // The input and output shapes are closed down to the bottom at the last entry's column.
    input.lineTo((float) (x - 1), bottom);
    input.closeSubPath();
    output.lineTo((float) (x - 1), bottom);
    output.closeSubPath();

    const auto level = levelColour();
    g.setColour(level);
    g.fillPath(input);
    g.setColour(level.withAlpha(0.8f));
    g.strokePath(input, juce::PathStrokeType(1.0f));
    // When disabled, only the input level shows; output and reduction are left out.
    if (! enabled)
        return;
    g.setColour(kOutputColour.withAlpha(0.8f));
    g.fillPath(output);
    g.setColour(kReductionColour);
    g.strokePath(reduction, juce::PathStrokeType(1.0f));
}

void CompressorGraph::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(Palette::isDarkMode() ? juce::Colour(0xff131313) : juce::Colours::white);

    paintHistory(g);

    const auto ink = Palette::colour(2);
    g.setColour(ink.withAlpha(0.1f));
    // Grid lines every 15 dB from 0 to −60, both across and down, at the same positions
    // rebuildCurve uses.
    for (int db = 0; db >= -60; db -= 15)
    {
        const float y = (float) MeterMath::dbToY((float) db, h);
        const float x = (float) w - (kTopDb - (float) db) * (float) h / kRangeDb;
        g.fillRect(0.0f, y, (float) w, 1.0f);
        g.fillRect(x, 0.0f, 1.0f, (float) h);
    }

    if (isEnabled())
    {
        g.setColour(ink.withAlpha(0.75f));
        g.strokePath(curve, juce::PathStrokeType(1.5f));
        // With at least 1 dB of make-up, a dashed copy of the curve is drawn shifted up by the
        // make-up, converted to pixels.
        if (makeUp >= 1.0f)
        {
            juce::Path dashed;
            const float dashes[] = { 3.0f, 3.0f };
            juce::PathStrokeType(1.0f).createDashedStroke(dashed, curve, dashes, 2);
            g.fillPath(dashed, juce::AffineTransform::translation(0.0f, -makeUp * (float) h / kRangeDb));
        }
    }

    g.setColour(kBorderColour);
    g.drawRect(getLocalBounds(), 1);
}
