/*
 * Declares the pad editor and its play-mode control. Both hold the tile through a SafePointer, so
 * a tile deleted while the call-out is open leaves them with null rather than a dangling pointer;
 * the editor then skips refreshes and uses model index 0. The play-mode control asks its keep
 * question in canSelectSegment and stores the answer, and the editor reads it in segmentChanged.
 * The getters expose each child control for outside inspection.
 */
#pragma once

#include "colourswatchpicker/ColourSwatchPicker.h"
#include "segmentedcontrol/SegmentedControl.h"
#include "soundboardpage/FileLabel.h"
#include "lookandfeel/MoravoxDrawableButton.h"
#include "soundboardpage/SoundboardPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The call-out panel that edits one pad of the current bank. Every change
// goes straight to the console through the hub; it keeps nothing pending.
class SoundboardPadEditor : public juce::Component,
                            public juce::ChangeListener,
                            public SegmentedControl::Listener,
                            public juce::Label::Listener,
                            public juce::Button::Listener
{
public:
    // The constructor sets this fixed size, and resized places the children at absolute positions
    // that assume it.
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 380;

    // The six play modes; "!@#*" on a pad with a sound first asks what to do with it.
    class PlayModeControl : public SegmentedControl
    {
    public:
        static constexpr float kTextProportion = 0.4f;

        explicit PlayModeControl(SoundboardPad& tile);

        bool canSelectSegment(int index) override;
        bool getKeepSound() const { return keepSound; }

    private:
        // This starts true and changes only when the keep question is answered with Keep or
        // Replace.
        bool keepSound = true;
        juce::Component::SafePointer<SoundboardPad> tile;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlayModeControl)
    };

    explicit SoundboardPadEditor(SoundboardPad& tile);
    ~SoundboardPadEditor() override;

    void refreshFromModel();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    void labelTextChanged(juce::Label* label) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void segmentChanged(SegmentedControl* control, int newIndex) override;
    void buttonClicked(juce::Button* button) override;

    // For tests and screenshots.
    FileLabel& getNameField() { return nameField; }
    ColourSwatchPicker& getColourPicker() { return colourPicker; }
    PlayModeControl& getPlayModeControl() { return playModeControl; }
    juce::Label& getSoundLabel() { return soundLabel; }
    MoravoxDrawableButton& getLoopButton() { return loopButton; }
    MoravoxDrawableButton& getSaveSoundButton() { return saveSoundButton; }
    MoravoxDrawableButton& getLoadSoundButton() { return loadSoundButton; }
    MoravoxDrawableButton& getClearSoundButton() { return clearSoundButton; }
    // This returns null once the tile has been deleted.
    SoundboardPad* getTile() const { return tile.getComponent(); }

private:
    void refreshColours();
    int modelIndex() const;

    juce::Component::SafePointer<SoundboardPad> tile;

    juce::Label nameHeading, colourHeading, playModeHeading, soundHeading;
    FileLabel nameField;
    ColourSwatchPicker colourPicker { true };
    PlayModeControl playModeControl;
    juce::Label soundLabel;
    // The loop button fits its icon with no plate; the three sound buttons draw their icons on a
    // button background whose colours refreshColours sets.
    MoravoxDrawableButton loopButton { "loop", juce::DrawableButton::ImageFitted };
    MoravoxDrawableButton saveSoundButton { "save", juce::DrawableButton::ImageOnButtonBackground };
    MoravoxDrawableButton loadSoundButton { "load", juce::DrawableButton::ImageOnButtonBackground };
    MoravoxDrawableButton clearSoundButton { "clear", juce::DrawableButton::ImageOnButtonBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundboardPadEditor)
};
