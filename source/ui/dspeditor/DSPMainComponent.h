/*
 * Declares the effects window's content component, which listens to its buttons, to the device
 * manager and to the PodcastComms hub. It owns one editor per effect, plus the tab buttons, the
 * channel buttons, the notice and the two switches. Device callbacks reach refreshDeviceState.
 * Clicks arrive in buttonClicked and lead to selectChannel and showCurrentTab. currentTab,
 * lastChannelTab and selectedChannel hold the selection those methods share. The public getters
 * hand out the children so the window and tests can reach them.
 */
#pragma once

#include "devicemanager/DeviceManager.h"
#include "dspeditor/DSPEditor.h"
#include "shell/WindowHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The effects window's content: channel buttons, the edit-mode and processing
// switches, the effect editors and the tabs that pick one.
class DSPMainComponent : public juce::Component,
                         public juce::Button::Listener,
                         public DeviceManagerListener,
                         public PodcastComms::Listener
{
public:
    static constexpr int kWidth = 600, kHeight = 390;
    // kCompressorTab is 3, which matches the compressor's place in editors. kNumChannels matches
    // the five channel icons that EffectsIcons::forChannel returns for 0..4.
    static constexpr int kNumTabs = 6, kNumChannels = 5, kMasterTab = 5, kCompressorTab = 3;
    // Tabs and channels use two different radio group ids, so choosing a tab never clears the
    // chosen channel and the reverse.
    static constexpr int kTabRadioGroup = 16, kChannelRadioGroup = 17;

    // Tells the user how to let the application edit effects.
    class NotPresentNotice : public juce::Component
    {
    public:
        NotPresentNotice();
        void paint(juce::Graphics& g) override;
    };

    explicit DSPMainComponent(WindowHost& host);
    ~DSPMainComponent() override;

    // Re-applies the console's state: edit mode, and whether the window may show.
    void refreshDeviceState(bool connected, bool editMode);

    void deviceStatusChanged(juce::String statusText, bool connected) override;
    void effectsEditModeChanged() override;
    void effectsChanged(bool fromPreset) override;

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    static juce::Colour channelColour(int channel);

    // For the window and for tests.
    DSPEditor& getEditor(int tab) { return *editors[(size_t) tab]; }
    CompressorEditor& getCompressorEditor() { return compressorEditor; }
    MoravoxDrawableButton& getTabButton(int tab) { return *tabButtons[tab]; }
    MoravoxDrawableButton& getChannelButton(int channel) { return *channelButtons[channel]; }
    juce::ToggleButton& getEditModeToggle() { return editModeToggle; }
    juce::ToggleButton& getProcessingToggle() { return processingToggle; }
    NotPresentNotice& getNotice() { return notice; }
    int getCurrentTab() const { return currentTab; }
    int getSelectedChannel() const { return selectedChannel; }

private:
    void selectChannel(int channel);
    void showCurrentTab();
    void rebuildChannelImages();
    void rebuildTabImages();
    static bool consolePresent();

    PodcastComms& hub;
    juce::StringArray tabLabels;
    juce::OwnedArray<MoravoxDrawableButton> tabButtons;
    HiPassEditor hiPassEditor;
    NoiseGateEditor noiseGateEditor;
    DeesserEditor deesserEditor;
    CompressorEditor compressorEditor;
    ExciterEditor exciterEditor;
    // Pointers into the editor members above, in this order: hi-pass, noise gate, de-esser,
    // compressor, exciter. getEditor's index follows this order.
    std::array<DSPEditor*, 5> editors { &hiPassEditor, &noiseGateEditor, &deesserEditor, &compressorEditor, &exciterEditor };
    juce::OwnedArray<MoravoxDrawableButton> channelButtons;
    NotPresentNotice notice;
    juce::ToggleButton editModeToggle, processingToggle;
    juce::Label editModeLabel, processingLabel;

    // Both tab fields start on the compressor tab, and the channel starts at 0.
    int currentTab = kCompressorTab;
    int lastChannelTab = kCompressorTab;
    int selectedChannel = 0;

    WindowHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DSPMainComponent)
};
