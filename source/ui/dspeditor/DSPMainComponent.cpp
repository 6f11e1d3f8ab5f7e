/*
 * Fills the effects window: channel buttons along the top, one editor in the middle, effect tabs
 * along the bottom, and edit-mode and processing switches with a notice shown outside edit mode.
 * Device-status and edit-mode changes all run through `refreshDeviceState`, which fades the
 * controls, zeroes sliders out of edit mode and asks the host to show or hide the window. A
 * channel button goes through `selectChannel`, which points the hub's poll at the channel, waits
 * for it and hands the channel to each editor. `showCurrentTab` then picks the editor. Microphone
 * channels show the per-effect tabs; any other channel shows only the master tab with the
 * compressor editor.
 */
#include "dspeditor/DSPMainComponent.h"

#include "appearance/Palette.h"
#include "dspeditor/EffectsIcons.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
// Channel buttons take the top 40 pixels and tabs the bottom 46; `resized` gives the editors what
// lies between, `h - 86` high from y 40.
constexpr int kTabHeight = 46;
constexpr int kChannelButtonWidth = 60, kChannelButtonHeight = 40;
constexpr float kSwitchLabelFontHeight = 17.0f;

// Indexed by tab number in the same order as `tabButtons`, so it needs an entry for every tab
// index below `kNumTabs`.
constexpr EffectsIcons::Icon kTabIcons[] = { EffectsIcons::Icon::hiPass, EffectsIcons::Icon::noiseGate,
                                             EffectsIcons::Icon::deesser, EffectsIcons::Icon::compressor,
                                             EffectsIcons::Icon::exciter, EffectsIcons::Icon::masterCompressor };

juce::Colour iconGrey()
{
    return juce::Colour(Palette::isDarkMode() ? 0xffcccccc : 0xff4c4c4c);
}

bool isMicrophoneChannel(int channel)
{
    return channel >= 0 && channel < EffectsChannels::master;
}
} // namespace

//==============================================================================
DSPMainComponent::NotPresentNotice::NotPresentNotice()
{
    setComponentID("NotPresentNotice");
}

void DSPMainComponent::NotPresentNotice::paint(juce::Graphics& g)
{
    // Both the font size and the top margin scale with height. For example, a height of 400 gives
    // a font of 20 and text starting at y 15.
    const float h = float(getHeight()) / 20.0f;
    juce::AttributedString text;
    text.setJustification(juce::Justification::centred);
    text.append(TRANS("To edit effects enable effects edit mode above or on your Moravox"), getFont(h, 0),
                juce::Colour(Palette::isDarkMode() ? 0xffcccccc : 0xff191919));
    const auto area = juce::Rectangle<float>(10.0f, 0.75f * h, float(getWidth() - 20), 120.0f);
    juce::TextLayout layout;
    createWrappedLayout(layout, text, area.getWidth());
    layout.draw(g, area);
}

//==============================================================================
DSPMainComponent::DSPMainComponent(WindowHost& owner)
    : hub(*PodcastComms::getInstance()), host(owner)
{
    setComponentID("DSPMainComponent");
    setOpaque(true);

    // Five labels, and `resized` divides the width by this count, so it also fixes the tab width.
    tabLabels = { TRANS("Hi-pass"), TRANS("Noise Gate"), TRANS("De-esser"), TRANS("Compressor"), TRANS("Master Compressor") };
    for (int t = 0; t < kNumTabs; ++t)
    {
        // Tabs below 4 take labels in order, the master tab takes the fifth, and any other tab
        // gets an empty label.
        const juce::String label = t < 4 ? tabLabels[t] : (t == kMasterTab ? tabLabels[4] : juce::String());
        // The exciter's tab has no label: its wide emblem fills the tab.
        const auto style = label.isEmpty() ? juce::DrawableButton::ImageFitted : juce::DrawableButton::ImageAboveTextLabel;
        auto* tab = tabButtons.add(new MoravoxDrawableButton(label, style));
        tab->setComponentID("SquareButton");
        // The master tab never toggles and sits outside the radio group; it is lit once below and
        // `buttonClicked` ignores it.
        tab->setClickingTogglesState(t != kMasterTab);
        if (t != kMasterTab)
            tab->setRadioGroupId(kTabRadioGroup);
        tab->addListener(this);
        addChildComponent(tab);
    }
    // Notifications are suppressed so `buttonClicked` does not run during construction.
    tabButtons[kCompressorTab]->setToggleState(true, juce::dontSendNotification);
    tabButtons[kMasterTab]->setToggleState(true, juce::dontSendNotification);
    // Only the channel tabs start visible, matching channel 0 selected below.
    for (int t = 0; t < kMasterTab; ++t)
        tabButtons[t]->setVisible(true);

    for (auto* editor : editors)
        addChildComponent(editor);
    compressorEditor.setVisible(true);

    for (int c = 0; c < kNumChannels; ++c)
    {
        auto* button = channelButtons.add(new MoravoxDrawableButton("Channel " + juce::String(c + 1),
                                                                    juce::DrawableButton::ImageOnButtonBackground));
        button->setComponentID("SquareButton");
        button->setClickingTogglesState(true);
        button->setRadioGroupId(kChannelRadioGroup);
        button->addListener(this);
        addAndMakeVisible(button);
    }
    channelButtons[0]->setToggleState(true, juce::dontSendNotification);

    addAndMakeVisible(notice);

    editModeLabel.setText(TRANS("Effects Edit Mode"), juce::dontSendNotification);
    processingLabel.setText(TRANS("Processing"), juce::dontSendNotification);
    for (auto* toggle : { &editModeToggle, &processingToggle })
    {
        toggle->setComponentID("IOSStyle");
        toggle->addListener(this);
        addAndMakeVisible(toggle);
    }
    for (auto* label : { &editModeLabel, &processingLabel })
    {
        label->setFont(getFont(kSwitchLabelFontHeight, 0));
        label->setJustificationType(juce::Justification::centredRight);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(label);
    }

    // Builds the button images and label colours before the first paint.
    lookAndFeelChanged();
    // The effects poll reads the channel this window starts on.
    hub.selectedChannel = (juce::uint8) selectedChannel;
    DeviceManager::getInstance()->addListener(this);
    hub.addListener(this);

    setSize(kWidth, kHeight);
    // Starts as if disconnected: controls are transparent and the notice is shown until a device
    // or edit-mode change arrives.
    refreshDeviceState(false, false);
}

DSPMainComponent::~DSPMainComponent()
{
    hub.removeListener(this);
    // The manager is looked up without being created, since it may already be gone at shutdown.
    if (auto* manager = DeviceManager::getInstanceWithoutCreating())
        manager->removeListener(this);
}

//==============================================================================
juce::Colour DSPMainComponent::channelColour(int channel)
{
    static constexpr float hues[] = { 0.9444444f, 0.2888889f, 0.5138889f, 0.11666667f };
    // Channels that are not microphones get pure red.
    if (! isMicrophoneChannel(channel))
        return juce::Colour(0xffff0000);
    const auto reference = Palette::colour(13 + channel);
    // Keeps palette colour `13 + channel`'s saturation and brightness but swaps its hue. For
    // example, channel 1 takes hue 0.2888889 with palette colour 14's saturation and brightness.
    return juce::Colour::fromHSV(hues[channel], reference.getSaturation(), reference.getBrightness(), 1.0f);
}

void DSPMainComponent::rebuildChannelImages()
{
    const bool dark = Palette::isDarkMode();
    for (int c = 0; c < kNumChannels; ++c)
    {
        auto normal = EffectsIcons::create(EffectsIcons::forChannel(c), iconGrey());
        auto on = EffectsIcons::create(EffectsIcons::forChannel(c), channelColour(c));
        auto* button = channelButtons[c];
        button->setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(dark ? 0xff474747 : 0xffbfbfbf));
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(dark ? 0xff474747 : 0xffbfbfbf));
    }
}

void DSPMainComponent::rebuildTabImages()
{
    const bool dark = Palette::isDarkMode();
    for (int t = 0; t < kNumTabs; ++t)
    {
        auto normal = EffectsIcons::create(kTabIcons[t], iconGrey());
        // The lit images use the selected channel's colour, so `selectChannel` rebuilds these
        // after every switch.
        auto on = EffectsIcons::create(kTabIcons[t], channelColour(selectedChannel));
        auto* tab = tabButtons[t];
        tab->setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
        tab->setColour(juce::DrawableButton::textColourId, Palette::colour(2));
        tab->setColour(juce::DrawableButton::textColourOnId, juce::Colour(dark ? 0xffcccccc : 0xff191919));
        tab->setColour(juce::DrawableButton::backgroundColourId, juce::Colour(dark ? 0xff474747 : 0xffbfbfbf));
        tab->setColour(juce::DrawableButton::backgroundOnColourId, juce::Colour(dark ? 0xff262626 : 0xffebebeb));
    }
}

void DSPMainComponent::lookAndFeelChanged()
{
    rebuildChannelImages();
    rebuildTabImages();
    for (auto* label : { &editModeLabel, &processingLabel })
        label->setColour(juce::Label::textColourId, Palette::colour(2));
    repaint();
}

void DSPMainComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(Palette::isDarkMode() ? 0xff474747 : 0xffbfbfbf));
}

void DSPMainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // With w 600, `a` is 121. The four channel tabs sit at x 0, 121, 242 and 363 with width 122;
    // the one at 484 is clipped to 116 by `w - x`.
    const int a = w / tabLabels.size() + 1;
    int x = 0;
    for (int t = 0; t < kMasterTab; ++t)
    {
        // Each tab overlaps the next by its outline; the last one would reach
        // past the window's edge and cut its picture.
        tabButtons[t]->setBounds(x, h - kTabHeight, juce::jmin(a + 1, w - x), kTabHeight);
        x += a;
    }
    // The master tab is shown alone, at the left, one tab wide.
    tabButtons[kMasterTab]->setBounds(0, h - kTabHeight, a + 1, kTabHeight);

    for (auto* editor : editors)
        editor->setBounds(0, 40, w, h - 86);
    for (int c = 0; c < kNumChannels; ++c)
        channelButtons[c]->setBounds(kChannelButtonWidth * c, 0, kChannelButtonWidth, kChannelButtonHeight);
    notice.setBounds(getLocalBounds());

    // With w 600, `e` is 540: edit toggle at 540, its label at 420, processing toggle at 380 and
    // its label at 280.
    const int e = w * 90 / 100;
    editModeToggle.setBounds(e, 10, 38, 22);
    editModeLabel.setBounds(e - 120, 11, 120, 22);
    processingToggle.setBounds(e - 160, 10, 38, 22);
    processingLabel.setBounds(e - 260, 11, 100, 22);
}

//==============================================================================
bool DSPMainComponent::consolePresent()
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    // Either product flag counts as a console being present.
    return manager != nullptr && manager->protocol != nullptr
           && (manager->protocol->isFirstProduct.load() != 0 || manager->protocol->isSecondProduct.load() != 0);
}

void DSPMainComponent::deviceStatusChanged(juce::String, bool connected)
{
    // Edit mode counts only while connected.
    refreshDeviceState(connected, connected && hub.effectsEditMode.load() == 1);
}

void DSPMainComponent::effectsEditModeChanged()
{
    // The device name is unused here; the current presence is re-read instead.
    deviceStatusChanged({}, consolePresent());
}

void DSPMainComponent::effectsChanged(bool)
{
    // Non-microphone channels always show processing on; microphone channels read
    // `allProcessingEnable` from the hub's model.
    const bool on = ! isMicrophoneChannel(selectedChannel)
                    || getParameterValue(hub.effects.getChannelEffects(selectedChannel), EffectsParameters::allProcessingEnable) != 0;
    processingToggle.setToggleState(on, juce::dontSendNotification);
}

void DSPMainComponent::refreshDeviceState(bool connected, bool editMode)
{
    setEnabled(true);

    const float alpha = editMode ? 1.0f : 0.0f;
    for (auto* editor : editors)
    {
        editor->setEditMode(editMode);
        for (auto* child : editor->getChildren())
        {
            child->setAlpha(alpha);
            // Zeroed without notification, so no slider change reaches the hub.
            if (! editMode)
                if (auto* slider = dynamic_cast<juce::Slider*>(child))
                    slider->setValue(0.0, juce::dontSendNotification);
        }
        // The sliders were zeroed while edit mode was off; the model has not
        // changed, so no notification would bring their values back.
        if (editMode)
            editor->effectsChanged(false);
    }
    for (auto* button : channelButtons)
        button->setAlpha(alpha);
    for (auto* tab : tabButtons)
        tab->setAlpha(alpha);

    notice.setVisible(! editMode);
    // The processing switch appears only in edit mode on a microphone channel.
    const bool processingShown = editMode && isMicrophoneChannel(selectedChannel);
    processingToggle.setVisible(processingShown);
    processingLabel.setVisible(processingShown);
    editModeToggle.setToggleState(editMode, juce::dontSendNotification);
    effectsChanged(false);

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        auto* manager = DeviceManager::getInstanceWithoutCreating();
        auto* protocol = manager != nullptr ? manager->protocol.get() : nullptr;
        // The window may be shown only with a connected console, a protocol whose firmware is
        // current, and the first-product flag clear.
        const bool allowed = connected && protocol != nullptr && ! protocol->isFirmwareOutdated()
                             && protocol->isFirstProduct.load() == 0;
        // A window already visible, or saved as open by the window's destructor, stays or comes
        // back while allowed.
        const bool show = (window->isVisible() || Settings::getInstance()->getDspWindowOpen()) && allowed;
        // Showing again would take a new revert point and steal the focus for nothing.
        if (show != host.isEffectsWindowShown())
            host.showEffectsWindow(show, false);
    }

    // The layout runs again after these visibility and state changes.
    resized();
}

//==============================================================================
void DSPMainComponent::buttonClicked(juce::Button* button)
{
    if (button == &editModeToggle)
    {
        // The window follows when the console reports the new mode.
        hub.setEffectsEditMode(editModeToggle.getToggleState());
        return;
    }
    if (button == &processingToggle)
    {
        // The editors re-read the model so their switches follow the new value.
        hub.setChannelParameter(selectedChannel, EffectsParameters::allProcessingEnable, processingToggle.getToggleState() ? 1 : 0);
        for (auto* editor : editors)
            editor->effectsChanged(false);
        return;
    }
    // Only a button that is now on acts; clicking the master tab leaves it on, but it matches
    // neither list below and returns.
    if (! button->getToggleState())
        return;

    if (const int tab = tabButtons.indexOf(static_cast<MoravoxDrawableButton*>(button)); tab >= 0 && tab != kMasterTab)
        currentTab = lastChannelTab = tab;
    else if (const int channel = channelButtons.indexOf(static_cast<MoravoxDrawableButton*>(button)); channel >= 0)
    {
        // The channel already shown keeps its revert point.
        if (channel != selectedChannel)
            selectChannel(channel);
    }
    else
        return;

    showCurrentTab();
}

void DSPMainComponent::selectChannel(int channel)
{
    hub.selectedChannel = (juce::uint8) channel;
    // Poll, then wait, so each editor's `setChannel` reads the new channel's block.
    hub.pollEffects();
    hub.waitForEffectsJobs(); // on a timeout the switch goes ahead with the model's values
    for (auto* editor : editors)
        editor->setChannel(channel);
    // The next poll refreshes the editors and takes a new revert point.
    hub.presetApplied = 1;
    hub.resumePolling();
    // Set before `rebuildTabImages`, which colours the tabs from it.
    selectedChannel = channel;
    rebuildTabImages();
}

void DSPMainComponent::showCurrentTab()
{
    const bool microphone = isMicrophoneChannel(selectedChannel);
    processingToggle.setVisible(microphone && editModeToggle.getToggleState());
    processingLabel.setVisible(processingToggle.isVisible());
    // The compressor editor also edits the master compressor.
    currentTab = microphone ? lastChannelTab : kCompressorTab;

    // `editors` is indexed like the tabs, so the editor at `currentTab` is the one shown.
    for (int t = 0; t < (int) editors.size(); ++t)
        editors[(size_t) t]->setVisible(t == currentTab);
    for (int t = 0; t < kMasterTab; ++t)
        tabButtons[t]->setVisible(microphone);
    tabButtons[kMasterTab]->setVisible(! microphone);
    // Brings the processing switch up to date for the channel shown.
    effectsChanged(false);
    resized();
}
