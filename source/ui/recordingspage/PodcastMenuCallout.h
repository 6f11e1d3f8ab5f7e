#pragma once

#include "colourswatchpicker/ColourSwatchPicker.h"
#include "recordingspage/NewExportOptionsPanel.h"
#include "recordingspage/RecordingCalloutHost.h"
#include "recordingspage/RecordingOverviewPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small menu a recording's row opens in a call-out: its name, its colour,
// the export platform, Export and delete, and beside them the recording's
// overview and player. It belongs to the recording (its
// files by identity), not to the row: rows are reused as rescans reorder them.
class PodcastMenuCallout : public juce::Component,
                           public juce::Label::Listener,
                           public juce::Button::Listener,
                           public juce::ChangeListener,
                           private juce::AsyncUpdater
{
public:
    static constexpr int kControlsWidth = 260;
    static constexpr int kOverviewWidth = 360;
    static constexpr int kWidth = kControlsWidth + kOverviewWidth;
    static constexpr int kHeight = 340;
    static constexpr int kExpandedHeight = 491; // the advanced rows and the editor's project

    PodcastMenuCallout(RecordingCalloutHost& list, const RecordingInfo& recording);
    ~PodcastMenuCallout() override;

    void resized() override;
    void lookAndFeelChanged() override;
    void labelTextChanged(juce::Label* label) override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    // The recording as it was listed when the menu opened.
    const RecordingInfo& getRecording() const { return recording; }
    // Closes the call-out holding this menu.
    void dismiss();

    juce::Label nameEditor;
    ColourSwatchPicker swatches { false };
    NewExportOptionsPanel optionsPanel;
    juce::TextButton exportButton;
    juce::DrawableButton deleteButton { "delete", juce::DrawableButton::ImageOnButtonBackground };
    juce::Label formatLabel;
    RecordingOverviewPanel overviewPanel;

private:
    void handleAsyncUpdate() override;
    void applyColours();

    juce::WeakReference<RecordingCalloutHost> list;
    RecordingInfo recording; // as it was when the menu opened; found again by identity
    juce::Label nameHeading, colourHeading, optionsHeading;
    bool exportRequested = false;
    bool deleteDone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PodcastMenuCallout)
};
