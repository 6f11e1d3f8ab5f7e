/*
 * Edits the effects parameters of one console channel. Each slider row has a normalised 0..1
 * slider, step buttons and a label; each enable row has an on/off switch. controlMap maps every
 * row number (slider rows first, then enable rows) to its parameter. A control's edit goes through
 * the hub to the console, while effectsChanged re-reads the channel's block and sets every control
 * without notification. Revert restores a point taken only from values already read from the
 * console; Revert and Set to default both ask first, then write all mapped parameters in one
 * batch.
 */
#include "dspeditor/DSPEditor.h"

#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "dspeditor/EffectsIcons.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr float kLabelFontHeight = 17.0f;
constexpr int kSliderWidth = 200, kSliderHeight = 18;
constexpr int kValueBoxWidth = 48, kValueBoxHeight = 36;
constexpr int kSwitchWidth = 38, kSwitchHeight = 22;
constexpr float kPressedShade = 0.71428573f;

bool hasSliderFor(const EffectsModel& model, int parameter)
{
    // The lookup always uses channel 0, whatever channel is being edited; a parameter the model
    // does not know gets a slider only if it is one of the three reverb parameters.
    if (const auto* object = model.findParameter(0, parameter))
        return object->hasSlider();
    return parameter == EffectsParameters::reverbSendLevel || parameter == EffectsParameters::reverbDecay
           || parameter == EffectsParameters::reverbCutoff;
}

juce::Colour pressed(juce::Colour c)
{
    // Truncates after darkening each RGB byte, keeping alpha: 0xcc (204) becomes 145.
    const auto shade = [](juce::uint8 v) { return (juce::uint8) (float(v) * kPressedShade); };
    return juce::Colour(shade(c.getRed()), shade(c.getGreen()), shade(c.getBlue()), c.getAlpha());
}

void setLabelStyle(juce::Label& label, juce::Justification justification)
{
    label.setFont(getFont(kLabelFontHeight, 0));
    label.setJustificationType(justification);
    // Set right-aligned beside their sliders, so a long word ("Harmoniques")
    // needs its room on the left; the gap to the slider stays as it was.
    label.setBorderSize({ 1, 2, 1, 5 });
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // Clicks pass through the label to whatever lies beneath it.
    label.setInterceptsMouseClicks(false, false);
}
} // namespace

DSPEditor::DSPEditor(std::vector<Row> rows, std::vector<Row> enables, juce::Colour trackColour)
    : hub(*PodcastComms::getInstance())
{
    // Until a channel is set, the revert point holds channel 0's initial values.
    revertPoint = hub.effects.makeInitialRecord(0).block;
    numSliderRows = (int) rows.size();

    int r = 0;
    for (const auto& row : rows)
    {
        controlMap[r] = row.parameter;
        rowLabels.add(TRANS(row.label));

        juce::Slider* slider = nullptr;
        OutlineDrawableButton *down = nullptr, *up = nullptr;
        if (hasSliderFor(hub.effects, row.parameter))
        {
            // Drawn as a track with a thumb and the value in a box on its left.
            slider = new juce::Slider(juce::String(r));
            slider->setSliderStyle(juce::Slider::LinearHorizontal);
            // The slider works in a normalised 0..1 position; the model converts it to device
            // values and to the text shown in the box.
            slider->setRange(0.0, 1.0, 0.0);
            slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, kValueBoxWidth, kValueBoxHeight);
            const int parameter = row.parameter;
            slider->textFromValueFunction = [this, parameter](double x) { return hub.effects.parameterText(parameter, x); };
            slider->valueFromTextFunction = [this, parameter](const juce::String& text) {
                return hub.effects.parameterFromText(parameter, text);
            };
            // A transparent trackColour keeps the look and feel's own track colour.
            if (! trackColour.isTransparent())
                slider->setColour(juce::Slider::trackColourId, trackColour);
            // Refreshes the box now that textFromValueFunction is set, so it shows the model's
            // text from the start.
            slider->updateText();
            slider->addListener(this);
            addAndMakeVisible(slider);

            down = new OutlineDrawableButton("Down", true);
            up = new OutlineDrawableButton("Up", true);
            for (auto* button : { down, up })
            {
                button->addListener(this);
                addAndMakeVisible(button);
            }
            // Captures r by value, so each pair of buttons steps its own row.
            down->onRepeat = [this, r] { step(r, false); };
            up->onRepeat = [this, r] { step(r, true); };
        }
        // A row without a slider stores null in all three arrays, so their indices stay equal to
        // the row number.
        sliders.add(slider);
        downButtons.add(down);
        upButtons.add(up);

        auto* label = labels.add(new juce::Label({}, rowLabels[r]));
        setLabelStyle(*label, juce::Justification::centredRight);
        addAndMakeVisible(label);
        ++r;
    }

    for (const auto& enable : enables)
    {
        // Enable rows continue the numbering after the slider rows; enableParameters and
        // enableSwitches share the index.
        controlMap[r++] = enable.parameter;
        rowLabels.add(TRANS(enable.label));
        enableParameters.push_back(enable.parameter);

        auto* toggle = enableSwitches.add(new juce::ToggleButton());
        toggle->setComponentID("IOSStyle");
        // Starts on, without notification, so building the editor writes nothing; effectsChanged
        // sets the real state later.
        toggle->setToggleState(true, juce::dontSendNotification);
        toggle->addListener(this);
        addAndMakeVisible(toggle);

        auto* label = enableLabels.add(new juce::Label({}, TRANS(enable.label)));
        setLabelStyle(*label, juce::Justification::centredRight);
        addAndMakeVisible(label);
    }

    revertButton.setTooltip(TRANS("Revert"));
    defaultButton.setTooltip(TRANS("Set to default"));
    for (auto* button : { &revertButton, &defaultButton })
    {
        button->addListener(this);
        addAndMakeVisible(button);
    }

    rebuildImages();
    // Registered last, so no hub callback reaches a half-built editor; the destructor removes it.
    hub.addListener(this);
}

DSPEditor::~DSPEditor()
{
    hub.removeListener(this);
}

int DSPEditor::parameterOfRow(int row) const
{
    const auto found = controlMap.find(row);
    return found != controlMap.end() ? found->second : -1;
}

int DSPEditor::rowOfSlider(const juce::Slider* slider) const
{
    return sliders.indexOf(slider);
}

//==============================================================================
void DSPEditor::rebuildImages()
{
    // Runs from the constructor and from lookAndFeelChanged, so a look-and-feel change redraws the
    // icons and label colours in the appearance then in force; only slider rows have step buttons,
    // hence the null checks.
    const bool dark = Palette::isDarkMode();
    const auto arrow = juce::Colour(dark ? 0xffb3b3b3 : 0xff7f7f7f);
    for (int r = 0; r < numSliderRows; ++r)
    {
        if (auto* up = upButtons[r])
            up->setImages(EffectsIcons::create(EffectsIcons::Icon::arrowUp, arrow).get());
        if (auto* down = downButtons[r])
            down->setImages(EffectsIcons::create(EffectsIcons::Icon::arrowDown, arrow).get());
    }

    const auto grey = juce::Colour(dark ? 0xffcccccc : 0xff4c4c4c);
    auto setPair = [&](OutlineDrawableButton& button, EffectsIcons::Icon icon) {
        auto normal = EffectsIcons::create(icon, grey);
        // The pressed image is the same icon in a darker shade of the grey.
        auto down = EffectsIcons::create(icon, pressed(grey));
        button.setImages(normal.get(), nullptr, down.get());
    };
    setPair(revertButton, EffectsIcons::Icon::revert);
    setPair(defaultButton, EffectsIcons::Icon::setToDefault);

    // Palette entry 2 is grey 0.8 in dark mode and 0.1 in light mode.
    const auto text = Palette::colour(2);
    for (auto* label : labels)
        label->setColour(juce::Label::textColourId, text);
    for (auto* label : enableLabels)
        label->setColour(juce::Label::textColourId, text);
}

void DSPEditor::lookAndFeelChanged()
{
    rebuildImages();
    repaint();
}

void DSPEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(Palette::isDarkMode() ? 0xff262626 : 0xffebebeb));
}

void DSPEditor::placeRow(int row, int x, int y)
{
    if (auto* slider = sliders[row])
    {
        // The step buttons sit to the right of the 200 px slider, down at +205 and up at +225,
        // each 18 px wide; the label ends 3 px into the slider's left edge.
        slider->setBounds(x, y, kSliderWidth, kSliderHeight);
        downButtons[row]->setBounds(x + 205, y, 18, 18);
        upButtons[row]->setBounds(x + 225, y, 18, 18);
    }
    labels[row]->setBounds(x - 67, y - 2, 70, 22);
    // The revert and default buttons are placed again on each call, at the top right of the
    // editor.
    revertButton.setBounds(getWidth() - 90, 5, 30, 30);
    defaultButton.setBounds(getWidth() - 50, 5, 30, 30);
}

void DSPEditor::placeEnable(int which, int x, int y)
{
    enableSwitches[which]->setBounds(x, y, kSwitchWidth, kSwitchHeight);
    enableLabels[which]->setBounds(x - 100, y, 100, kSwitchHeight);
}

//==============================================================================
EffectsBlock DSPEditor::readBlock() const
{
    // An invalid channel reads channel 0's initial record, so the controls show defaults.
    if (! EffectsChannels::isValid(channel))
        return hub.effects.makeInitialRecord(0).block;
    return hub.effects.getChannelEffects(channel);
}

void DSPEditor::setChannel(int newChannel)
{
    channel = (juce::uint8) newChannel;
    channelChanged();
    // The values read at the switch become the revert point.
    effectsChanged(true);
}

void DSPEditor::effectsChanged(bool fromPreset)
{
    // A hidden editor skips the refresh; visibilityChanged runs it as a preset load once the
    // editor is shown, which also takes a new revert point.
    if (! isVisible())
        return;

    const auto block = readBlock();
    // The master has no processing switch and its AllProcessingEnable is only carried along.
    const bool processing = channel == EffectsChannels::master
                            || getParameterValue(block, EffectsParameters::allProcessingEnable) != 0;

    for (size_t e = 0; e < enableParameters.size(); ++e)
    {
        auto* toggle = enableSwitches[(int) e];
        // Set without notification, so the refresh does not echo back to the console through
        // buttonClicked.
        toggle->setToggleState(getParameterValue(block, enableParameters[e]) != 0, juce::dontSendNotification);
        toggle->setEnabled(processing);
    }
    // Only values read from the console make a revert point; until the
    // channel's block has arrived the model holds defaults.
    if (fromPreset)
        revertPointPending = true;
    // Worked: after a channel switch the flag is set, and while hasBeenRead is false the Revert
    // button stays disabled; the first refresh after the block arrives copies the block as the
    // revert point.
    if (revertPointPending && hub.effects.hasBeenRead(channel))
    {
        revertPoint = block;
        revertPointPending = false;
    }
    revertButton.setEnabled(processing && ! revertPointPending);
    defaultButton.setEnabled(processing);

    for (int r = 0; r < numSliderRows; ++r)
    {
        auto* slider = sliders[r];
        if (slider == nullptr)
            continue;
        const int parameter = controlMap[r];
        const int value = getParameterValue(block, parameter);
        // Converts the device value to a slider position, without notification so that
        // sliderValueChanged does not write it back.
        slider->setValue(hub.effects.deviceToNormalised(channel, parameter, value), juce::dontSendNotification);
        // A slider is enabled only when processing is on and its parameter is active in this
        // block.
        slider->setEnabled(processing && isParameterActive(block, parameter));
        updateStepButtons(r);
    }

    parametersMoved(block);
}

void DSPEditor::visibilityChanged()
{
    if (isVisible())
        effectsChanged(true);
}

void DSPEditor::updateStepButtons(int row)
{
    auto* slider = sliders[row];
    if (slider == nullptr)
        return;
    const double position = slider->getValue();
    const int parameter = controlMap[row];
    // A disabled slider disables both buttons; otherwise canStep decides each direction from the
    // current position.
    upButtons[row]->setEnabled(slider->isEnabled() && hub.effects.canStep(parameter, position, true));
    downButtons[row]->setEnabled(slider->isEnabled() && hub.effects.canStep(parameter, position, false));
}

void DSPEditor::step(int row, bool up)
{
    auto* slider = sliders[row];
    if (slider == nullptr || ! slider->isEnabled())
        return;
    // Synchronous notification runs sliderValueChanged at once, so the new value reaches the hub
    // before the buttons are checked again.
    slider->setValue(hub.effects.stepPosition(controlMap[row], slider->getValue(), up), juce::sendNotificationSync);
    updateStepButtons(row);
}

//==============================================================================
void DSPEditor::sliderValueChanged(juce::Slider* slider)
{
    const int row = rowOfSlider(slider);
    if (row < 0)
        return;
    const int parameter = controlMap[row];
    // Converts the normalised position to this channel's device value before writing it.
    hub.setChannelParameter(channel, parameter, hub.effects.normalisedToDevice(channel, parameter, slider->getValue()));
    updateStepButtons(row);
    // Reads the block again after the write, so parametersMoved sees the model as it now stands.
    parametersMoved(readBlock());
}

void DSPEditor::buttonClicked(juce::Button* button)
{
    if (button == &revertButton)
    {
        confirm(TRANS("Are you sure you want to revert the effect parameters?"), [this] { revert(); });
        return;
    }
    if (button == &defaultButton)
    {
        confirm(TRANS("Are you sure you want to set the effect parameters to default values?"), [this] { setToDefault(); });
        return;
    }

    for (int e = 0; e < enableSwitches.size(); ++e)
    {
        if (button != enableSwitches[e])
            continue;
        // Writes 1 or 0, then refreshes with fromPreset false so the revert point is kept.
        hub.setChannelParameter(channel, enableParameters[(size_t) e], button->getToggleState() ? 1 : 0);
        effectsChanged(false);
        return;
    }

    for (int r = 0; r < numSliderRows; ++r)
    {
        // Rows without a slider hold null buttons, which never match a real button.
        if (button == upButtons[r] || button == downButtons[r])
        {
            step(r, button == upButtons[r]);
            return;
        }
    }
}

void DSPEditor::confirm(const juce::String& question, std::function<void()> action)
{
    // The box is asynchronous; the SafePointer skips the action if the editor has been deleted
    // before the box is answered, and result 0 means Cancel.
    juce::Component::SafePointer<DSPEditor> safe(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, AppInfo::name(), question, TRANS("OK"),
                                       TRANS("Cancel"), this,
                                       juce::ModalCallbackFunction::create([safe, action](int result) {
                                           if (result != 0 && safe != nullptr)
                                               action();
                                       }));
}

void DSPEditor::applyChanges(const std::vector<ParameterChange>& changes)
{
    // All changes go in one call; waiting for the hub's jobs lets the refresh read the results.
    hub.setChannelParameters(channel, changes);
    hub.waitForPendingJobs(); // a timeout is logged by the hub; refresh anyway
    effectsChanged(false);
}

void DSPEditor::setToDefault()
{
    std::vector<ParameterChange> changes;
    // Every mapped row, sliders and enables alike, gets this channel's default.
    for (const auto& [row, parameter] : controlMap)
        changes.push_back({ parameter, hub.effects.getDefaultValue(parameter, channel) });
    applyChanges(changes);
}

void DSPEditor::revert()
{
    // Reverting does nothing until the console's values have been read; the Revert button is
    // disabled during that time as well.
    if (revertPointPending)
        return;
    std::vector<ParameterChange> changes;
    for (const auto& [row, parameter] : controlMap)
        changes.push_back({ parameter, getParameterValue(revertPoint, parameter) });
    applyChanges(changes);
}
