#pragma once

#include "lookandfeel/MoravoxDrawableButton.h"
#include "dspeditor/Meters.h"
#include "podcastercomms/PodcastComms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// One effect's panel: a row per parameter (label, bar slider, down and up
// buttons), enable switches, and "Revert" and "Set to default". Values live in
// the hub's model; the editor reads them there and sends every change through
// the hub.
class DSPEditor : public juce::Component,
                  public juce::Button::Listener,
                  public PodcastComms::Listener,
                  public juce::Slider::Listener
{
public:
    static constexpr int kWidth = 600, kHeight = 304;
    static constexpr int kRowStep = 38;

    struct Row
    {
        const char* label;
        int parameter;
    };

    ~DSPEditor() override;

    virtual void setEditMode(bool /*on*/) {}
    virtual void channelChanged() {}
    virtual void setToDefault();
    virtual void revert();

    void setChannel(int newChannel);
    int getChannel() const { return channel; }

    // PodcastComms::Listener
    void effectsChanged(bool fromPreset) override;

    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    // For the window and for tests.
    juce::Slider* getSlider(int row) const { return sliders[row]; }
    OutlineDrawableButton* getUpButton(int row) const { return upButtons[row]; }
    OutlineDrawableButton* getDownButton(int row) const { return downButtons[row]; }
    juce::Label* getLabel(int row) const { return labels[row]; }
    juce::ToggleButton* getEnableSwitch(int which) const { return enableSwitches[which]; }
    OutlineDrawableButton& getRevertButton() { return revertButton; }
    OutlineDrawableButton& getDefaultButton() { return defaultButton; }
    int getNumSliderRows() const { return sliders.size(); }
    int parameterOfRow(int row) const;
    const EffectsBlock& getRevertPoint() const { return revertPoint; }

protected:
    DSPEditor(std::vector<Row> rows, std::vector<Row> enables, juce::Colour trackColour = {});

    // Places slider row r with its slider at (x, y).
    void placeRow(int row, int x, int y);
    void placeEnable(int which, int x, int y);
    // The block last read for the channel: the defaults for a channel above 4.
    EffectsBlock readBlock() const;
    void applyChanges(const std::vector<ParameterChange>& changes);
    void updateStepButtons(int row);
    virtual void parametersMoved(const EffectsBlock& /*block*/) {}

    PodcastComms& hub;
    juce::uint8 channel = 0;
    std::map<int, int> controlMap; // row -> parameter; enables last
    juce::StringArray rowLabels;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<OutlineDrawableButton> upButtons, downButtons;
    juce::OwnedArray<juce::ToggleButton> enableSwitches;
    juce::OwnedArray<juce::Label> enableLabels;
    OutlineDrawableButton revertButton { "Revert", false };
    OutlineDrawableButton defaultButton { "Set to default", false };
    EffectsBlock revertPoint {};
    bool revertPointPending = false; // asked for before the channel's block was read

private:
    void step(int row, bool up);
    void rebuildImages();
    void confirm(const juce::String& question, std::function<void()> action);
    int rowOfSlider(const juce::Slider* slider) const;

    int numSliderRows = 0;
    std::vector<int> enableParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DSPEditor)
};

class HiPassEditor : public DSPEditor
{
public:
    HiPassEditor();
    void resized() override;
};

class NoiseGateEditor : public DSPEditor
{
public:
    NoiseGateEditor();
    void resized() override;
};

class DeesserEditor : public DSPEditor
{
public:
    DeesserEditor();
    void resized() override;
};

class ExciterEditor : public DSPEditor
{
public:
    ExciterEditor();
    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    std::unique_ptr<juce::Drawable> emblem;
    juce::Label auralTitle, bigBottomTitle;
};

// Also serves the master compressor (channel 4); adds the meters and the graph.
class CompressorEditor : public DSPEditor, public PodcastComms::MeterListener
{
public:
    CompressorEditor();
    ~CompressorEditor() override;

    void resized() override;
    void setEditMode(bool on) override;
    void channelChanged() override;
    void metersUpdated() override;

    LevelMeter& getLevelMeter() { return levelMeter; }
    GainMeter& getGainMeter() { return gainMeter; }
    CompressorGraph& getGraph() { return graph; }
    const MeterMath::CompressorLevels& getLevels() const { return levels; }

protected:
    void parametersMoved(const EffectsBlock& block) override;

private:
    void updateGraph(const EffectsBlock& block);

    LevelMeter levelMeter;
    GainMeter gainMeter;
    CompressorGraph graph;
    DBLabel leftScale { DBLabel::ticksRight }, bottomScale { DBLabel::horizontal }, rightScale { DBLabel::ticksLeft };
    MeterMath::CompressorLevels levels;
};
