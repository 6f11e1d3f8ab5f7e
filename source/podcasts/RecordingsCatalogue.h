#pragma once

#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingInfo.h"

#include <memory>
#include <vector>

// The recordings found on the mounted cards, joined over their parts, newest
// first, named and coloured from the user data. The model behind the
// recordings list; it runs on the message thread.
class RecordingsCatalogue
{
public:
    explicit RecordingsCatalogue(std::shared_ptr<MountedVolumeSource> volumes);

    // Every "*.wav" in TARVIK/PODCASTS (any case) of every volume but "C:",
    // sorted by path without duplicates. Sets listIsCurrent when any is found.
    void scanRecordingFiles(juce::StringArray& paths);

    // Rebuilds the recordings unless listIsCurrent, then numbers new
    // recordings and applies the stored names and colours.
    void refresh();

    // What a look at the cards found, before naming and user data.
    struct CardScan
    {
        juce::StringArray paths;               // as scanRecordingFiles lists them
        std::vector<RecordingInfo> recordings; // joined over their parts; empty unless read
    };
    // Lists the cards and, when readRecordings, reads and joins the recordings.
    // Touches neither this object nor the settings, so a page can run it on a
    // thread of its own: a card over a slow reader must not stall the window.
    static CardScan readCards(MountedVolumeSource& source, bool readRecordings);
    // Takes a scan made elsewhere as refresh would take its own. Message thread.
    void adoptScan(CardScan scan);
    // The "Deleted:" and "Added:" lines between two path lists.
    static void reportPathChanges(const juce::StringArray& before, const juce::StringArray& after);
    void invalidate() { listIsCurrent = false; }
    void loadUserData();

    // The drive-change notification: rebuilds only while device polling runs.
    bool mountedVolumeListChanged(bool devicePollingRunning);
    // The 1-second check: rescans the paths and rebuilds when they differ.
    bool timerCallback();

    enum class DeleteResult
    {
        deleted,
        writeProtected // "Error deleting podcast - is card write protected?"
    };
    // Deletes the files in order, stopping at the first that cannot go, then
    // drops the entry holding those files (two recordings may share a name).
    DeleteResult deleteRecording(const RecordingInfo& recording);

    std::vector<RecordingInfo>& getRecordings() { return recordings; }
    const juce::StringArray& getScannedPaths() const { return scannedPaths; }
    bool isListCurrent() const { return listIsCurrent; }

    // The folder of a volume holding its recordings, or an invalid File.
    static juce::File findPodcastFolder(const juce::File& root);

    // True when next is the next part of previous.
    static bool continuesRecording(const RecordingInfo& previous, const RecordingInfo& next);

private:
    static std::vector<MountedVolume> sortedVolumes(MountedVolumeSource& source);
    static bool listRecordingFiles(const std::vector<MountedVolume>& volumes, juce::StringArray& paths);
    static std::vector<RecordingInfo> readRecordings(const juce::StringArray& paths,
                                                     const std::vector<MountedVolume>& volumes);

    std::shared_ptr<MountedVolumeSource> volumes;
    std::vector<RecordingInfo> recordings;
    std::vector<MountedVolume> lastVolumes; // of the last scan, for the read-only flags
    juce::StringArray scannedPaths;
    bool listIsCurrent = false;
};
