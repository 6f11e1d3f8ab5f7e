/*
 * Lets the user pick an export platform preset and, once expanded, edit the "Custom" preset's
 * format, sample rate, bitrate and loudness, plus whether a multitrack WAV export also writes an
 * editor project. Every control reads from and writes to the export options held by the settings
 * singleton, so there is one shared copy of the state. update() pushes that state into the combos
 * without notifications, and comboBoxChanged() writes user picks back, saves, and calls
 * onOptionsChanged. The advanced rows start hidden and only appear through setExpanded().
 */
#include "recordingspage/NewExportOptionsPanel.h"

#include "appearance/Palette.h"
#include "settings/Settings.h"

#include <BinaryData.h>

namespace
{
// These values double as the combo item IDs, so a selected ID is the rate itself.
constexpr int kSampleRates[] = { 44100, 48000 };
constexpr int kBitrates[] = { 128, 192, 256, 320 };
constexpr int kExpandButtonSize = 32;
constexpr int kExpandButtonY = 35;
constexpr int kAdvancedLabelX = 36, kAdvancedLabelY = 40;

// Returns null when the image data cannot be parsed; otherwise black strokes are recoloured to
// contrast with palette colour 3, so the chevron stays readable in either theme.
std::unique_ptr<juce::Drawable> chevron(const char* data, int size)
{
    auto image = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
    if (image != nullptr)
        image->replaceColour(juce::Colours::black, Palette::colour(3).contrasting(1.0f));
    return image;
}
} // namespace

NewExportOptionsPanel::NewExportOptionsPanel()
{
    setComponentID("NewExportOptionsPanel");
    platformLabel.setText(TRANS("Select your platform"), juce::dontSendNotification);
    advancedLabel.setText(TRANS("Advanced settings"), juce::dontSendNotification);
    formatLabel.setText(TRANS("File format"), juce::dontSendNotification);
    sampleRateLabel.setText(TRANS("Sample rate"), juce::dontSendNotification);
    bitrateLabel.setText(TRANS("Bitrate"), juce::dontSendNotification);
    loudnessLabel.setText(TRANS("Loudness (LuFs)"), juce::dontSendNotification);
    sessionLabel.setText(TRANS("Editor project"), juce::dontSendNotification);
    sessionLabel.setTooltip(TRANS("A multitrack WAV export can also write a project that opens its tracks, lined up, in an audio editor."));

    // Item IDs are the preset index plus one, because a JUCE ComboBox treats ID 0 as "nothing
    // selected"; preset 0 gets ID 1.
    const auto& presets = options().presets;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // Platform names are names; only the user's own preset is a word.
        const bool custom = presets[i].name == ExportOptions::customId.toString();
        if (custom)
            platformCombo.addSeparator();
        platformCombo.addItem(custom ? TRANS("Custom") : presets[i].name, static_cast<int>(i) + 1);
    }
    formatCombo.addItem("WAV", ExportOptions::formatWav);
    formatCombo.addItem("MP3", ExportOptions::formatMp3);
    for (int rate : kSampleRates)
        sampleRateCombo.addItem(juce::String(rate), rate);
    loudnessCombo.addItem(TRANS("OFF"), kLoudnessOffId);
    // Adds 14 items, from -12 down to -25, each with its LUFS value as its ID; the off item's ID
    // of 1 cannot collide with these negative values.
    for (int lufs = kLoudnessLoudest; lufs >= kLoudnessQuietest; --lufs)
        loudnessCombo.addItem(juce::String(lufs), lufs);
    sessionCombo.addItem(TRANS("OFF"), kNoSessionId);
    // A program's name, as "WAV" and "MP3" are the formats' names.
    sessionCombo.addItem("REAPER", kReaperSessionId);

    platformCombo.setComponentID("platform");
    formatCombo.setComponentID("format");
    sampleRateCombo.setComponentID("sampleRate");
    bitrateCombo.setComponentID("bitrate");
    loudnessCombo.setComponentID("loudness");
    sessionCombo.setComponentID("session");

    expandButton.setClickingTogglesState(true);
    expandButton.addListener(this);

    // The platform row and the expander are visible from the start; the advanced labels and combos
    // are only added as hidden children until setExpanded(true) shows them.
    for (auto* label : { &platformLabel, &advancedLabel })
        addAndMakeVisible(*label);
    addAndMakeVisible(platformCombo);
    addAndMakeVisible(expandButton);
    for (auto* label : { &formatLabel, &sampleRateLabel, &bitrateLabel, &loudnessLabel, &sessionLabel })
        addChildComponent(*label);
    for (auto* combo : { &formatCombo, &sampleRateCombo, &bitrateCombo, &loudnessCombo, &sessionCombo })
        addChildComponent(*combo);
    for (auto* combo : { &platformCombo, &formatCombo, &sampleRateCombo, &bitrateCombo, &loudnessCombo, &sessionCombo })
        combo->addListener(this);

    // update() must run after the items exist, because it selects items by ID.
    applyColours();
    update();
}

NewExportOptionsPanel::~NewExportOptionsPanel()
{
    // Detaches every listener added in the constructor, so no callback reaches a half-destroyed
    // panel.
    for (auto* combo : { &platformCombo, &formatCombo, &sampleRateCombo, &bitrateCombo, &loudnessCombo, &sessionCombo })
        combo->removeListener(this);
    expandButton.removeListener(this);
}

ExportOptions& NewExportOptionsPanel::options()
{
    // Returns a reference, not a copy: edits made here are edits to the settings store, and they
    // persist only through saveExportOptions().
    return Settings::getInstance()->exportOptions;
}

void NewExportOptionsPanel::applyColours()
{
    // The fifth image is the toggled-on image, so the button shows the closed chevron while
    // collapsed and the open one while expanded; setImages copies the drawables, so the
    // temporaries can be dropped.
    expandButton.setImages(chevron(BinaryData::expand_closed_svg, BinaryData::expand_closed_svgSize).get(), nullptr,
                           nullptr, nullptr,
                           chevron(BinaryData::expand_open_svg, BinaryData::expand_open_svgSize).get());
    for (auto* label : { &platformLabel, &advancedLabel })
        label->setColour(juce::Label::textColourId, Palette::panelText());
    for (auto* label : { &formatLabel, &sampleRateLabel, &bitrateLabel, &loudnessLabel, &sessionLabel })
        label->setColour(juce::Label::textColourId, Palette::colour(2));
}

void NewExportOptionsPanel::lookAndFeelChanged()
{
    applyColours();
}

void NewExportOptionsPanel::resized()
{
    // Each label fills the space left of a right-aligned 100-pixel combo.
    const int a = getWidth() - kComboWidth;
    platformLabel.setBounds(0, 4, a, kRowHeight);
    platformCombo.setBounds(a, 4, kComboWidth, kRowHeight);
    expandButton.setBounds(0, kExpandButtonY, kExpandButtonSize, kExpandButtonSize);
    advancedLabel.setBounds(kAdvancedLabelX, kAdvancedLabelY, a, kRowHeight);

    juce::Label* labels[] = { &formatLabel, &sampleRateLabel, &bitrateLabel, &loudnessLabel, &sessionLabel };
    juce::ComboBox* combos[] = { &formatCombo, &sampleRateCombo, &bitrateCombo, &loudnessCombo, &sessionCombo };
    for (int i = 0; i < kAdvancedRows; ++i)
    {
        // Rows are 31 pixels apart from y 70, so the fifth (session) row sits at 70 + 31*4 = 194;
        // both arrays must stay in the same order and hold kAdvancedRows entries.
        const int y = kFirstAdvancedRowY + kAdvancedRowStep * i;
        labels[i]->setBounds(0, y, a, kRowHeight);
        combos[i]->setBounds(a, y, kComboWidth, kRowHeight);
    }
}

void NewExportOptionsPanel::setExpanded(bool expanded)
{
    // The toggle is set without notification, so calling this from code does not loop back through
    // buttonClicked().
    expandButton.setToggleState(expanded, juce::dontSendNotification);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &formatLabel, &sampleRateLabel, &bitrateLabel, &loudnessLabel, &sessionLabel, &formatCombo, &sampleRateCombo,
             &bitrateCombo, &loudnessCombo, &sessionCombo })
        c->setVisible(expanded);
    if (onExpandedChanged)
        onExpandedChanged(expanded);
}

// Swaps the bitrate items to suit the format. WAV gets a single, selected "N/A" entry. MP3 gets
// the rates from kBitrates with nothing selected, and the caller is left to choose one.
void NewExportOptionsPanel::rebuildBitrateItems(bool mp3)
{
    bitrateCombo.clear(juce::dontSendNotification);
    if (! mp3)
    {
        bitrateCombo.addItem(TRANS("N/A"), kBitrateNotApplicableId);
        bitrateCombo.setSelectedId(kBitrateNotApplicableId, juce::dontSendNotification);
        return;
    }
    for (int rate : kBitrates)
        bitrateCombo.addItem(juce::String(rate), rate);
}

void NewExportOptionsPanel::update()
{
    auto& opts = options();
    // An out-of-range index, for example after the preset list shrinks, selects ID 0 (an empty
    // platform combo) and disables every advanced combo.
    const bool inRange = opts.currentPlatformIndex >= 0 && opts.currentPlatformIndex < static_cast<int>(opts.presets.size());
    platformCombo.setSelectedId(inRange ? opts.currentPlatformIndex + 1 : 0, juce::dontSendNotification);
    // The session choice comes from its own setting and is shown even when the platform index is
    // invalid.
    sessionCombo.setSelectedId(Settings::getInstance()->getWriteEditorSession() ? kReaperSessionId : kNoSessionId,
                               juce::dontSendNotification);
    if (! inRange)
    {
        for (auto* combo : { &formatCombo, &sampleRateCombo, &bitrateCombo, &loudnessCombo, &sessionCombo })
            combo->setEnabled(false);
        return;
    }

    const auto& preset = opts.presets[static_cast<size_t>(opts.currentPlatformIndex)];
    const bool isCustom = preset.name == ExportOptions::customId.toString();
    const bool mp3 = preset.format == ExportOptions::formatMp3;
    // Presets other than Custom are shown read-only. The sample rate and bitrate can be edited
    // only for a Custom MP3 preset.
    formatCombo.setEnabled(isCustom);
    loudnessCombo.setEnabled(isCustom);
    sampleRateCombo.setEnabled(isCustom && mp3);
    bitrateCombo.setEnabled(isCustom && mp3);
    // The project points at WAV tracks; an MP3 export has none to offer it.
    sessionCombo.setEnabled(! mp3);

    formatCombo.setSelectedId(preset.format, juce::dontSendNotification);
    // A loudness of zero or more means off: choosing OFF stores kLoudnessOffId (1), which reads
    // back here as OFF. A value such as -16 selects the item whose ID is -16.
    loudnessCombo.setSelectedId(preset.loudness >= 0 ? kLoudnessOffId : preset.loudness, juce::dontSendNotification);
    rebuildBitrateItems(mp3);
    if (mp3)
    {
        sampleRateCombo.setSelectedId(preset.mp3SampleRate, juce::dontSendNotification);
        bitrateCombo.setSelectedId(preset.mp3Bitrate, juce::dontSendNotification);
    }
    else
    {
        // A WAV export shows 48000 in the disabled combo; nothing is read from the preset here.
        sampleRateCombo.setSelectedId(48000, juce::dontSendNotification);
    }
}

void NewExportOptionsPanel::comboBoxChanged(juce::ComboBox* combo)
{
    auto& opts = options();
    // All selections made in update() are silent, so this runs only on user picks.
    const int id = combo->getSelectedId();
    if (combo == &sessionCombo)
    {
        // The session choice is a setting of its own: it skips saveExportOptions() but still
        // notifies the holder.
        Settings::getInstance()->setWriteEditorSession(id == kReaperSessionId);
        if (onOptionsChanged)
            onOptionsChanged();
        return;
    }
    if (combo == &platformCombo)
    {
        // Only IDs 1..preset count change the index; update() runs either way, so the combo always
        // snaps back to the stored state.
        if (id >= 1 && id <= static_cast<int>(opts.presets.size()))
            opts.currentPlatformIndex = id - 1;
        update();
    }
    else
    {
        // Only the custom preset is editable; its combos are disabled otherwise.
        jassert(opts.currentPlatformIndex == opts.findPlatformIndex(ExportOptions::customId.toString()));
        auto& custom = opts.findCustomPlatform();
        if (combo == &formatCombo)
        {
            custom.format = id;
            // A format change has to rerun update(), which rebuilds the bitrate items and
            // re-enables the sample-rate, bitrate and session combos for the new format.
            update();
        }
        else if (combo == &sampleRateCombo)
            custom.mp3SampleRate = id;
        else if (combo == &bitrateCombo && id != kBitrateNotApplicableId)
            custom.mp3Bitrate = id;
        else if (combo == &loudnessCombo)
            custom.loudness = id;
    }
    // Reached for every combo except session, including when the platform ID was rejected, so each
    // pick is saved before the holder hears of it.
    Settings::getInstance()->saveExportOptions();
    if (onOptionsChanged)
        onOptionsChanged();
}

void NewExportOptionsPanel::buttonClicked(juce::Button* button)
{
    if (button == &expandButton)
        setExpanded(expandButton.getToggleState());
}
