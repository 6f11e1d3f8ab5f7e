/*
 * Defines the five effect editors on top of DSPEditor. Each constructor passes its slider rows as
 * label and parameter-index pairs, plus its enable switches, and resized() positions them with
 * placeRow and placeEnable. Hi-pass, noise gate and de-esser stack their rows in one centred
 * column. The exciter sets out two titled three-row columns and draws an emblem. The compressor
 * adds a transfer graph, two meters and three scales, and follows parameter, meter, channel and
 * edit-mode changes from the hub.
 */
#include "dspeditor/DSPEditor.h"

#include "appearance/Palette.h"
#include "dspeditor/EffectsIcons.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
// Each editor's last enable switch sits this far in from the right and bottom edges.
constexpr int kSwitchRightInset = 68, kSwitchBottomInset = 40;

// Hi-pass, noise gate and de-esser: one centred column of rows.
void placeColumn(DSPEditor& editor, int rows, int firstY, std::function<void(int, int, int)> place)
{
    // The column starts 100 pixels left of the centre; an editor 600 wide gives x = 200.
    const int x = editor.getWidth() / 2 - 100;
    for (int r = 0; r < rows; ++r)
        place(r, x, firstY + r * DSPEditor::kRowStep);
}
} // namespace

//==============================================================================
HiPassEditor::HiPassEditor()
    : DSPEditor({ { NEEDS_TRANS("Frequency"), 0 } }, { { NEEDS_TRANS("Enable"), EffectsParameters::hpFilterEnable } })
{
}

void HiPassEditor::resized()
{
    // The single row is placed at y 60; later rows would go kRowStep lower each.
    placeColumn(*this, getNumSliderRows(), 60, [this](int r, int x, int y) { placeRow(r, x, y); });
    placeEnable(0, getWidth() - kSwitchRightInset, getHeight() - kSwitchBottomInset);
}

//==============================================================================
NoiseGateEditor::NoiseGateEditor()
    // The console's "GateRelease" is the gate's hold time and "GateDecay" its release.
    : DSPEditor({ { NEEDS_TRANS("Threshold"), 1 }, { NEEDS_TRANS("Attack"), 2 }, { NEEDS_TRANS("Hold"), 3 },
                  { NEEDS_TRANS("Release"), 4 }, { NEEDS_TRANS("Range"), 5 } },
                { { NEEDS_TRANS("Enable"), EffectsParameters::noiseGateEnable } })
{
}

void NoiseGateEditor::resized()
{
    placeColumn(*this, getNumSliderRows(), 60, [this](int r, int x, int y) { placeRow(r, x, y); });
    placeEnable(0, getWidth() - kSwitchRightInset, getHeight() - kSwitchBottomInset);
}

//==============================================================================
DeesserEditor::DeesserEditor()
    : DSPEditor({ { NEEDS_TRANS("Threshold"), 7 }, { NEEDS_TRANS("Ratio"), 8 }, { NEEDS_TRANS("Attack"), 9 },
                  { NEEDS_TRANS("Release"), 10 }, { NEEDS_TRANS("Gain"), 11 }, { NEEDS_TRANS("Frequency"), 12 } },
                { { NEEDS_TRANS("Enable"), EffectsParameters::deesserEnable } })
{
}

void DeesserEditor::resized()
{
    // The de-esser has six rows, one more than the gate, so its column starts 10 pixels higher, at
    // y 50.
    placeColumn(*this, getNumSliderRows(), 50, [this](int r, int x, int y) { placeRow(r, x, y); });
    placeEnable(0, getWidth() - kSwitchRightInset, getHeight() - kSwitchBottomInset);
}

//==============================================================================
ExciterEditor::ExciterEditor()
    // The Big Bottom column shows its tune above its drive.
    : DSPEditor({ { NEEDS_TRANS("Tune"), 19 }, { NEEDS_TRANS("Harmonics"), 20 }, { NEEDS_TRANS("Mix"), 21 },
                  { NEEDS_TRANS("Tune"), 23 }, { NEEDS_TRANS("Drive"), 22 }, { NEEDS_TRANS("Mix"), 24 } },
                { { NEEDS_TRANS("Enable"), EffectsParameters::auralExciterEnable },
                  { NEEDS_TRANS("Enable"), EffectsParameters::bigBottomEnable } },
                Palette::colour(24))
{
    // Rows 0..2 belong to the Aural Exciter and rows 3..5 to Big Bottom, with one title over each
    // group.
    auralTitle.setText(TRANS("Aural Exciter"), juce::dontSendNotification);
    bigBottomTitle.setText(TRANS("Big Bottom"), juce::dontSendNotification);
    for (auto* title : { &auralTitle, &bigBottomTitle })
    {
        title->setFont(getFont(17.0f, 1));
        title->setJustificationType(juce::Justification::centredLeft);
        // The titles let clicks through to whatever lies beneath them.
        title->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(title);
    }
    // JUCE calls lookAndFeelChanged only when the look and feel changes, so it is called here to
    // build the emblem and the first colours.
    lookAndFeelChanged();
}

void ExciterEditor::lookAndFeelChanged()
{
    DSPEditor::lookAndFeelChanged();
    // The emblem is rebuilt on each call, so its grey follows dark or light mode.
    emblem = EffectsIcons::create(EffectsIcons::Icon::exciter, juce::Colour(Palette::isDarkMode() ? 0xffcccccc : 0xff4c4c4c));
    for (auto* title : { &auralTitle, &bigBottomTitle })
        title->setColour(juce::Label::textColourId, Palette::colour(2));
    // Entries in sliders can be null, so those are skipped. The track colour is the same palette
    // entry the constructor passes.
    for (auto* slider : sliders)
        if (slider != nullptr)
            slider->setColour(juce::Slider::trackColourId, Palette::colour(24));
}

void ExciterEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    // Row r of the left column and row r + 3 of the right column share a height. With a width of
    // 600, the columns sit at x 68 and 352, from y 100.
    for (int r = 0; r < 3; ++r)
    {
        placeRow(r, w / 2 - 232, 100 + r * kRowStep);
        placeRow(r + 3, w / 2 + 52, 100 + r * kRowStep);
    }
    // The titles sit at y 60, above each column's first row at y 100.
    auralTitle.setBounds(w / 2 - 230, 60, 200, 22);
    bigBottomTitle.setBounds(w / 2 + 40, 60, 200, 22);
    // Switch 0, the Aural Exciter's, goes near the centre under the left column. Switch 1 takes
    // the bottom-right corner that the other editors use.
    placeEnable(0, w / 2 - 48, h - kSwitchBottomInset);
    placeEnable(1, w - kSwitchRightInset, h - kSwitchBottomInset);
}

void ExciterEditor::paint(juce::Graphics& g)
{
    DSPEditor::paint(g);
    // The emblem is left-aligned in a 120 × 20 box at (20, 20). It is skipped if its SVG failed to
    // load.
    if (emblem != nullptr)
        emblem->drawWithin(g, { 20.0f, 20.0f, 120.0f, 20.0f }, juce::RectanglePlacement::xLeft, 1.0f);
}

//==============================================================================
CompressorEditor::CompressorEditor()
    : DSPEditor({ { NEEDS_TRANS("Threshold"), 13 }, { NEEDS_TRANS("Ratio"), 14 }, { NEEDS_TRANS("Attack"), 15 },
                  { NEEDS_TRANS("Release"), 16 }, { NEEDS_TRANS("Gain"), 17 } },
                { { NEEDS_TRANS("Enable"), EffectsParameters::dynamicsEnable } })
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &leftScale, &levelMeter, &graph, &bottomScale, &gainMeter, &rightScale })
        addAndMakeVisible(c);
    graph.softKnee = true;
    // Registering here and removing in the destructor means the hub stops calling metersUpdated
    // before this editor is destroyed.
    hub.addMeterListener(this);
}

CompressorEditor::~CompressorEditor()
{
    hub.removeMeterListener(this);
}

void CompressorEditor::resized()
{
    // The rows start at x 350, to the right of the meter block, which ends at x 285.
    for (int r = 0; r < getNumSliderRows(); ++r)
        placeRow(r, 350, 60 + r * kRowStep);
    placeEnable(0, getWidth() - kSwitchRightInset, getHeight() - kSwitchBottomInset);

    // Left to right: scale 4–24, level meter 24–34, square graph 34–254, gain meter 254–264, scale
    // 265–285. The bottom scale lies under the graph, from y 262 to 282.
    leftScale.setBounds(4, 42, 20, 220);
    levelMeter.setBounds(24, 42, 10, 220);
    graph.setBounds(34, 42, 220, 220);
    bottomScale.setBounds(34, 262, 220, 20);
    gainMeter.setBounds(254, 42, 10, 220);
    rightScale.setBounds(265, 42, 20, 220);
}

void CompressorEditor::parametersMoved(const EffectsBlock& block)
{
    updateGraph(block);
}

void CompressorEditor::updateGraph(const EffectsBlock& block)
{
    // Threshold and ratio are turned from device values into normalised positions for this channel
    // before the curve maths. The make-up gain is passed as a raw value.
    const double thresholdPosition =
        hub.effects.deviceToNormalised(channel, EffectsParameters::compThreshold, getParameterValue(block, EffectsParameters::compThreshold));
    const double ratioPosition =
        hub.effects.deviceToNormalised(channel, EffectsParameters::compRatio, getParameterValue(block, EffectsParameters::compRatio));
    graph.setCurve(thresholdPosition, CompressorMath::inverseRatio(ratioPosition),
                   CompressorMath::makeUpDb(getParameterValue(block, EffectsParameters::compGain)));

    // The graph and level meter count as on only while dynamics are enabled, and, except on the
    // master, while all processing is enabled too. The master ignores allProcessingEnable.
    const bool on = getParameterValue(block, EffectsParameters::dynamicsEnable) != 0
                    && (channel == EffectsChannels::master
                        || getParameterValue(block, EffectsParameters::allProcessingEnable) != 0);
    graph.setEnabled(on);
    levelMeter.setEnabled(on);
}

void CompressorEditor::metersUpdated()
{
    // The hub keeps calling this method, but nothing is read or drawn while the editor is disabled
    // or hidden.
    if (! isEnabled() || ! isVisible())
        return;

    const auto m = hub.effects.getMeters(channel);
    levels.update(m);
    // Each history entry averages the two sides, and negates the reduction so it plots below 0 dB.
    graph.addToHistory({ (levels.inputLevel + levels.secondLevel) / 2.0f,
                         (levels.inputAfterReduction + levels.secondAfterReduction) / 2.0f, -levels.gainReduction });
    // Both bars get the same value: the first meter reading, integer-divided by 10.
    const int level = m[0] / 10;
    levelMeter.update(level, level);
    gainMeter.update(levels.gainReduction);
}

void CompressorEditor::channelChanged()
{
    // On a channel change, the history is cleared and silent meters are stored for the new
    // channel. The input levels drop to silence, and only the master's meter is split in two.
    graph.clearHistory();
    hub.effects.storeMeters(channel, kSilentMeters);
    levels.inputLevel = levels.inputAfterReduction = MeterMath::kSilentDb;
    levelMeter.setTwoBars(channel == EffectsChannels::master);
}

void CompressorEditor::setEditMode(bool on)
{
    // Entering edit mode changes nothing here. Leaving it clears the history and resets the input
    // levels to silence.
    if (on)
        return;
    graph.clearHistory();
    levels.inputLevel = levels.inputAfterReduction = MeterMath::kSilentDb;
}
