#pragma once

#include "podcastercomms/PodcastComms.h"
#include "recordingspage/RecordingsActionBar.h"
#include "recordingspage/RecordingsDialogs.h"
#include "recordingspage/RecordingsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Podcasts" page: the switch in and out of Podcast Transfer Mode and the
// recordings on the console's card, or a picture of an empty card when there
// are none.
class RecordingsPage : public juce::Component, public PodcastComms::Listener, public juce::Button::Listener,
                       private juce::ChangeListener
{
public:
    static constexpr int kListTop = 34;

    RecordingsPage();
    // Cards and dialogs from elsewhere (tests).
    RecordingsPage(std::shared_ptr<MountedVolumeSource> volumes, std::unique_ptr<RecordingsDialogs> dialogs);
    ~RecordingsPage() override;

    void setVolumeSource(std::shared_ptr<MountedVolumeSource> volumes) { list.setVolumeSource(std::move(volumes)); }
    void setDialogs(std::unique_ptr<RecordingsDialogs> newDialogs);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    void soundboardChanged(bool connected) override;
    void buttonClicked(juce::Button* button) override;

    // Called by the main component on the page switch: a rescan at once and
    // then once a second while the page is showing.
    void startRescanning();
    void stopRescanning();
    bool isRescanning() const { return list.isTimerRunning(); }

    RecordingsList& getList() { return list; }
    juce::ToggleButton& getTransferModeSwitch() { return transferModeSwitch; }
    const juce::Label& getNotRespondingLabel() const { return notRespondingLabel; }
    RecordingsActionBar& getActionBar() { return actionBar; }
    // Exports the marked recordings into one folder, as one job.
    void exportMarked();
    // Where the empty-card picture is drawn.
    juce::Rectangle<float> getEmptyPictureArea() const;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateSwitch();
    void updateActionBar();

    std::unique_ptr<RecordingsDialogs> dialogs;
    RecordingsList list;
    juce::ToggleButton transferModeSwitch;
    juce::Label transferModeLabel;
    juce::Label notRespondingLabel; // names the cards whose file system does not answer
    RecordingsActionBar actionBar;
    std::unique_ptr<juce::Drawable> emptyPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordingsPage)
};
