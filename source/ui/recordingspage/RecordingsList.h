#pragma once

#include "exportjob/DeinterleavePodcastThread.h"
#include "podcasts/ExportedRecordings.h"
#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingsCatalogue.h"
#include "recordingspage/RecordingCalloutHost.h"
#include "recordingspage/RecordingsDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class PodcastMenuCallout;

// The recordings on the cards, one row each. Files are read on a scanner
// thread of its own; the results are taken in on the message thread, where the
// catalogue, its user data and the rows live. Rescans follow mount changes and
// a 1-second check while the page is shown.
class RecordingsList : public juce::ListBox,
                       private juce::ListBoxModel,
                       public juce::ChangeBroadcaster,
                       public juce::Timer,
                       public RecordingCalloutHost,
                       private juce::AsyncUpdater
{
public:
    static constexpr int kTimerIntervalMs = 1000;
    static constexpr int kRowsShown = 8;

    RecordingsList(std::shared_ptr<MountedVolumeSource> volumes, RecordingsDialogs& dialogs);
    ~RecordingsList() override;

    // Cards come from here from now on (tests give their own folders).
    void setVolumeSource(std::shared_ptr<MountedVolumeSource> volumes);
    void setDialogs(RecordingsDialogs& newDialogs) { dialogs = &newDialogs; }
    RecordingsDialogs& getDialogs() override { return *dialogs; }

    // Showing the page: a check at once, the stored names again, then the 1-second check.
    void startRescanning();
    void stopRescanning();

    // Rebuilds from the cards unless the list is current (off the message thread).
    void refresh();
    // The 1-second check: rebuilds when the card's files differ.
    void timerCallback() override;
    // The mount watcher's news: a rescan, with or without a console.
    void mountedVolumeListChanged();
    // Rows, visibility and listeners after the recordings changed; an open
    // menu whose recording is gone closes.
    void contentChanged();

    // True while a scan has been asked for and its result is not in yet.
    bool isScanPending() const;

    // Deletes a recording's files; shows the write-protect message when they
    // cannot go, and refuses when they are no longer the files listed.
    void deleteRecording(const RecordingInfo& recording) override;
    // Says that a recording is not the one listed any more and reads the cards again.
    void recordingChanged() override;
    // Name and colour of the recording with these files (by identity), saved
    // with the user data. A colour chosen again with toggle removes it; the
    // colour now in force is returned.
    void setRecordingName(const RecordingInfo& which, const juce::String& name) override;
    juce::uint32 setRecordingColour(const RecordingInfo& which, juce::uint32 colour, bool toggle) override;
    void saveUserData();
    // The listed recording with the same files, by identity; null when gone.
    RecordingInfo* findRecording(const RecordingInfo& recording) override;

    // What the last normalised export of a recording did to its mix, kept by
    // the identity of its first file: another card's recording of the same
    // name has its own.
    void setLoudness(const RecordingInfo& recording, const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary) override;
    const AudioUtils::DeinterleavePodcastThread::LoudnessSummary* findLoudness(const RecordingInfo& recording) const override;

    // Rows marked to be exported together: Ctrl-click, Shift-click, Ctrl+A or
    // the new recordings' action. A plain click leaves marking and opens the
    // row's menu, as before; Escape clears the marks.
    bool isMarking() const { return marking && getNumSelectedRows() > 0; }
    std::vector<RecordingInfo> getMarkedRecordings();
    void markRows(const std::vector<size_t>& rows);
    void markRowFromClick(int row, juce::ModifierKeys mods);
    void clearMarks();
    bool keyPressed(const juce::KeyPress& key) override;

    // When and where a recording was exported, as the settings file says.
    std::optional<ExportedRecordings::Record> findExportRecord(const RecordingInfo& recording);
    // The rows whose recordings were never exported from their card.
    std::vector<size_t> getNewRecordings() const;
    // Remembers exports that finished and shows their marks.
    void noteExported(const std::vector<RecordingInfo>& recordings, const juce::File& folder) override;

    RecordingsCatalogue& getCatalogue() { return catalogue; }
    std::vector<RecordingInfo>& getRecordings() { return catalogue.getRecordings(); }

    class RowComponent;
    RowComponent* getRow(int row) const;
    // The open recording menu, if any.
    PodcastMenuCallout* getOpenMenu() const;
    void menuOpened(PodcastMenuCallout* menu);
    void menuClosed(PodcastMenuCallout* menu) override;
    bool isMenuOpenFor(const RecordingInfo& recording) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // The one-line summary and the fuller tooltip for a normalised export.
    static juce::String describeLoudnessShort(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary);
    static juce::String describeLoudness(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary);

private:
    class Scanner;

    int getNumRows() override;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void handleAsyncUpdate() override;
    void reloadExportRecords();
    void requestScan(bool readAll);
    juce::Colour backgroundColour() const;

    RecordingsCatalogue catalogue;
    RecordingsDialogs* dialogs;
    std::unique_ptr<Scanner> scanner;
    std::unique_ptr<MountedVolumeWatcher> watcher;
    std::map<juce::String, AudioUtils::DeinterleavePodcastThread::LoudnessSummary> loudnessByIdentity;
    juce::Component::SafePointer<juce::Component> openMenu;
    bool marking = false; // message thread
    // By row, read from the settings file when the recordings change. Message thread.
    std::vector<std::optional<ExportedRecordings::Record>> exportRecords;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordingsList)
};

// One recording: name, info and date, its colour stripe and, after a
// normalised export, what was done to the mix.
class RecordingsList::RowComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 kHighlightColour = 0xff3081d4;
    static constexpr int kStripeWidth = 7;

    explicit RowComponent(RecordingsList& owner);

    void setRecording(const RecordingInfo& recording);
    void setRowIndex(int index) { row = index; }
    void setSelected(bool isSelected);
    void setHighlighted(bool isHighlighted);
    void setName(const juce::String& text);
    void setColour(juce::uint32 newColour, bool toggle);

    int getRowIndex() const { return row; }
    bool isHighlighted() const { return highlighted; }
    juce::uint32 getColour() const { return colour; }
    const RecordingInfo& getRecording() const { return recording; }
    RecordingsList& getList() { return owner; }
    juce::String getInfoText() const { return infoLabel.getText(); }
    juce::String getLoudnessText() const { return loudnessLabel.getText(); }
    // Drawn as chosen: its menu is open, or it is one of the marked rows.
    bool isShownSelected() const;
    // The "exported" mark; hidden for a recording never exported.
    juce::Component& getExportedMark();

    // "Stereo, 1h 2m 5s, 3 Markers" and the like, in the interface language.
    static juce::String makeInfoText(const RecordingInfo& recording);

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void applyLabelColours();

    RecordingInfo recording;
    int row = -1;
    bool selected = false;
    bool highlighted = false;
    juce::Label nameLabel, infoLabel, dateLabel, loudnessLabel;
    std::unique_ptr<juce::Component> exportedMark;
    juce::uint32 colour = RecordingInfo::kNoColour;
    RecordingsList& owner;
};
