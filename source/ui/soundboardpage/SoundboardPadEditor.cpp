/*
 * Builds the pad editor panel and keeps it in step with one tile and the hub's model. The
 * constructor sets up the headings, name field, colour swatches, play-mode segments and sound
 * buttons, and registers itself as listener on each; the destructor unregisters them.
 * refreshFromModel reads the pad from the hub and sets the controls without notifications, so the
 * values are not echoed back. Each user change arrives through a listener callback and is sent at
 * once as one command to the tile or the hub.
 */
#include "soundboardpage/SoundboardPadEditor.h"

#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "localisation/Localisation.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PodcastComms.h"
#include "soundboard/SoundboardViewRules.h"
#include "soundboardpage/SoundboardIcons.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr float kHeadingFontHeight = 19.0f;
constexpr int kClearEdgeIndent = 8;
constexpr int kLoopEdgeIndent = 6;
constexpr juce::uint32 kNoSoundColour = 0xFF808080;

// The answers of the "!@#*" question, as the three-button box returns them.
constexpr int kAnswerCancel = 0;
// JUCE's yes/no/cancel box returns 1 for the first button, 2 for the second and 0 for cancel, so
// Replace is 2 and is never compared by value.
constexpr int kAnswerKeep = 1;

juce::StringArray translatedModeLabels()
{
    juce::StringArray labels;
    // The labels keep the order of PlayModes::segmentLabels, so segment index i shows translated
    // label i.
    for (const auto* label : PlayModes::segmentLabels)
        labels.add(TRANS(label));
    return labels;
}
} // namespace

//==============================================================================
SoundboardPadEditor::PlayModeControl::PlayModeControl(SoundboardPad& padTile)
    : SegmentedControl(translatedModeLabels()), tile(&padTile)
{
    setName("playmode");
    textProportion = kTextProportion;
}

bool SoundboardPadEditor::PlayModeControl::canSelectSegment(int index)
{
    // If the tile has been deleted, the safe pointer is null and a jingle size of 0 is assumed.
    const int jingleSize = tile != nullptr ? tile->getJingleSize() : 0;
    // A dialog appears only for a selection the view rules say needs the keep question; every
    // other segment is allowed at once.
    if (! SoundboardView::segmentNeedsKeepQuestion(index, jingleSize))
        return true;

    // With no callback the box blocks until the user answers, so its result can be read right
    // here.
    const int answer = juce::AlertWindow::showYesNoCancelBox(
        juce::MessageBoxIconType::QuestionIcon, AppInfo::name(),
        TRANS("Would you like to keep the existing sound?\n\nPress 'Yes' to keep it\nPress 'No' to replace it with a 'beep' tone"),
        TRANS("Keep"), TRANS("Replace"), TRANS("Cancel"), nullptr, nullptr);
    // Returning false on Cancel refuses the segment, so the old selection stays.
    if (answer == kAnswerCancel)
        return false;
    // segmentChanged reads this through getKeepSound. When no question was asked, the value from
    // the last answer, or true, stays in place.
    keepSound = answer == kAnswerKeep;
    return true;
}

//==============================================================================
SoundboardPadEditor::SoundboardPadEditor(SoundboardPad& padTile) : tile(&padTile), playModeControl(padTile)
{
    setName("SoundPadEditor");
    setSize(kWidth, kHeight);

    nameHeading.setText(TRANS("Name"), juce::dontSendNotification);
    colourHeading.setText(TRANS("Colour"), juce::dontSendNotification);
    playModeHeading.setText(TRANS("Playback Style"), juce::dontSendNotification);
    soundHeading.setText(TRANS("Sound"), juce::dontSendNotification);
    // The headings and the sound label share one font and let clicks pass through to the panel.
    for (auto* label : { &nameHeading, &colourHeading, &playModeHeading, &soundHeading, &soundLabel })
    {
        label->setFont(getFont(kHeadingFontHeight, 0));
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
    }

    // The name field starts editing on a single click, and losing focus keeps the typed text
    // rather than discarding it.
    nameField.setEditable(true, false, false);
    nameField.addListener(this);
    addAndMakeVisible(nameField);

    colourPicker.addChangeListener(this);
    addAndMakeVisible(colourPicker);

    playModeControl.addListener(this);
    addAndMakeVisible(playModeControl);

    loopButton.setTooltip(TRANS("Enable sound loop mode"));
    saveSoundButton.setTooltip(TRANS("Transfer a sound to your computer"));
    loadSoundButton.setTooltip(fillIn(TRANS("Transfer a sound to your {product}"), { { "product", AppInfo::name() } }));
    clearSoundButton.setTooltip(TRANS("Clear the sound on this pad"));
    clearSoundButton.setEdgeIndent(kClearEdgeIndent);
    loopButton.setEdgeIndent(kLoopEdgeIndent);
    // Only the loop button toggles on click; buttonClicked sends its toggle state as the looped
    // flag.
    loopButton.setClickingTogglesState(true);
    for (auto* button : { &loopButton, &saveSoundButton, &loadSoundButton, &clearSoundButton })
    {
        button->addListener(this);
        addAndMakeVisible(*button);
    }

    // Icons and colours come first, then the model state; refreshFromModel relies on the tile,
    // which the initializer list has already set.
    refreshColours();
    refreshFromModel();
}

SoundboardPadEditor::~SoundboardPadEditor()
{
    for (auto* button : { &loopButton, &saveSoundButton, &loadSoundButton, &clearSoundButton })
        button->removeListener(this);
    playModeControl.removeListener(this);
    colourPicker.removeChangeListener(this);
    nameField.removeListener(this);
}

int SoundboardPadEditor::modelIndex() const
{
    // A deleted tile gives index 0.
    if (tile == nullptr)
        return 0;
    return tile->getModelIndex();
}

void SoundboardPadEditor::refreshColours()
{
    for (auto* label : { &nameHeading, &colourHeading, &playModeHeading, &soundHeading, &soundLabel })
    {
        // Every heading takes the same palette text and background colours; the name field gets
        // the same plate colour as the sound buttons.
        label->setColour(juce::Label::textColourId, Palette::colour(2));
        label->setColour(juce::Label::backgroundColourId, Palette::colour(3));
    }
    nameField.setColour(juce::Label::backgroundColourId, Palette::colour(4));
    nameField.setColour(juce::Label::textColourId, Palette::colour(2));

    // The sound buttons sit on a plate like the name field's, so they read as buttons
    // (an image-on-background button takes the text button's colour ids).
    for (auto* button : { &saveSoundButton, &loadSoundButton, &clearSoundButton })
    {
        button->setColour(juce::TextButton::buttonColourId, Palette::colour(4));
        button->setColour(juce::TextButton::buttonOnColourId, Palette::colour(4));
    }

    // Icons are drawn in a colour that contrasts with the panel background, so they stay visible
    // in both modes.
    const auto iconColour = Palette::colour(3).contrasting();
    auto icon = [&](const char* name) { return SoundboardIcons::create(name, iconColour); };
    // The same arrows as the transfer jobs show on their panel.
    const auto save = icon("download_svg"), load = icon("upload_svg"), clear = icon("pad_clear_svg");
    const auto loopOff = icon("pad_loop_off_svg"), loopOn = icon("pad_loop_on_svg");
    // DrawableButton::setImages keeps its own copies, so the local drawables may be freed when
    // this method returns.
    saveSoundButton.setImages(save.get());
    loadSoundButton.setImages(load.get());
    clearSoundButton.setImages(clear.get());
    // The fifth image is shown while the button is toggled on, so the loop icon follows the loop
    // state.
    loopButton.setImages(loopOff.get(), nullptr, nullptr, nullptr, loopOn.get());
    repaint();
}

void SoundboardPadEditor::lookAndFeelChanged()
{
    refreshColours();
    // An appearance change redraws the icons and re-reads the model, because the sound label's
    // colour depends on the palette.
    refreshFromModel();
}

void SoundboardPadEditor::refreshFromModel()
{
    if (tile == nullptr)
        return;
    const auto pad = PodcastComms::getInstance()->soundboard.getPad(modelIndex());

    // The model's play mode is mapped to a segment and clamped, so an out-of-range mode selects an
    // end segment instead of an invalid index.
    playModeControl.setSelectedIndex(juce::jlimit(0, playModeControl.getNumSegments() - 1,
                                                  PlayModes::toSegment(pad.playMode)));
    playModeControl.repaint();
    // dontSendNotification keeps a model refresh from reaching buttonClicked and sending the value
    // straight back.
    loopButton.setToggleState(pad.looped, juce::dontSendNotification);
    // Setting a label's text ends its editing: a refresh must not throw away what the user is typing.
    if (! nameField.isBeingEdited())
        nameField.setText(tile->getPadName(), juce::dontSendNotification);
    colourPicker.selectColour(pad.colour);

    // Which sound buttons and whether loop are usable depends only on the jingle size and the play
    // mode, as the view rules decide.
    const auto enabling = SoundboardView::editorEnablingFor(pad.jingleSize, pad.playMode);
    clearSoundButton.setEnabled(enabling.clear);
    saveSoundButton.setEnabled(enabling.save);
    loadSoundButton.setEnabled(enabling.load);
    loopButton.setEnabled(enabling.loop);

    const auto kind = SoundboardView::soundLabelKindFor(pad.jingleSize, pad.playMode);
    soundLabel.setText(SoundboardView::soundLabelText(pad.jingleSize, pad.playMode, tile->getPadName()),
                       juce::dontSendNotification);
    // A label that shows the pad name uses the panel text colour; every other kind of sound label
    // is drawn in the grey kNoSoundColour.
    const auto soundColour = kind == SoundboardView::SoundLabelKind::padName ? Palette::panelText()
                                                                             : juce::Colour(kNoSoundColour);
    soundLabel.setColour(juce::Label::textColourId, soundColour);
}

//==============================================================================
void SoundboardPadEditor::labelTextChanged(juce::Label* label)
{
    // Only the name field's edits are sent. setName cuts the text to length and sends it to the
    // console only when the cut name differs.
    if (label == &nameField && tile != nullptr)
        tile->setName(nameField.getText(), true);
}

void SoundboardPadEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &colourPicker || tile == nullptr)
        return;
    // A negative selected index is clamped to swatch 0 before its colour is read.
    const int index = juce::jmax(0, colourPicker.getSelectedIndex());
    tile->setColour(colourPicker.getColour(index), true);
}

void SoundboardPadEditor::segmentChanged(SegmentedControl* control, int newIndex)
{
    if (control != &playModeControl)
        return;
    // The view rules turn the segment and the stored keep answer into a mode and a flag for
    // clearing first; any clear is sent before the mode.
    const auto change = SoundboardView::modeChangeFor(newIndex, playModeControl.getKeepSound());
    auto* hub = PodcastComms::getInstance();
    const int pad = modelIndex();
    // The console plays its own tone on a "!@#*" pad without a sound.
    if (change.clearFirst)
        hub->clearPad(pad);
    hub->setPadPlayMode(pad, change.mode, true);
}

void SoundboardPadEditor::buttonClicked(juce::Button* button)
{
    const int pad = modelIndex();
    if (button == &clearSoundButton)
    {
        // Clearing needs confirmation: the box blocks, and only OK sends the clear to the hub.
        const bool ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, AppInfo::name(),
                                                           TRANS("Are you sure you want to clear the pad?"),
                                                           TRANS("OK"), TRANS("Cancel"), nullptr, nullptr);
        if (ok)
            PodcastComms::getInstance()->clearPad(pad);
    }
    else if (button == &saveSoundButton)
    {
        ApplicationActions::get().savePadSoundToComputer(pad);
    }
    else if (button == &loadSoundButton)
    {
        ApplicationActions::get().loadSoundsIntoPad(pad);
    }
    else if (button == &loopButton)
    {
        // A toggling button flips its state before it reports the click, so this sends the new
        // value.
        PodcastComms::getInstance()->setPadLooped(pad, loopButton.getToggleState());
    }
}

//==============================================================================
void SoundboardPadEditor::paint(juce::Graphics& g)
{
    g.fillAll(Palette::colour(3));
}

void SoundboardPadEditor::resized()
{
    const int w = getWidth();
    // The panel has a fixed layout for its 330 by 380 size, with each heading placed a little
    // below the control above it.
    nameHeading.setBounds(20, 10, 200, 23);
    nameField.setBounds(20, nameHeading.getBottom() + 5, 180, 27);
    colourHeading.setBounds(20, nameField.getBottom() + 10, 200, 23);
    colourPicker.setBounds(20, colourHeading.getBottom(), 220, 100);
    playModeHeading.setBounds(20, colourPicker.getBottom() + 10, 220, 23);
    // The segment row is centred: at width 330 it runs from 5 to 325.
    playModeControl.setBounds(w / 2 - 160, playModeHeading.getBottom() + 5, 320, 30);
    soundHeading.setBounds(20, playModeControl.getBottom() + 10, 200, 23);
    soundLabel.setBounds(20, soundHeading.getBottom(), 200, 27);
    loopButton.setBounds(playModeControl.getRight() - 50, soundHeading.getBottom(), 40, 30);
    int k = 0;
    for (auto* button : { &saveSoundButton, &loadSoundButton, &clearSoundButton })
        button->setBounds(w / 2 + (k++) * 85 - 120, soundLabel.getBottom() + 5, 70, 34);
}
