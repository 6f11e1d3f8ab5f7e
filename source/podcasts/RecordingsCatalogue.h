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
    // Deletes the files in order, stopping at the first that cannot go.
    DeleteResult deleteRecording(const RecordingInfo& recording);

    std::vector<RecordingInfo>& getRecordings() { return recordings; }
    const juce::StringArray& getScannedPaths() const { return scannedPaths; }
    bool isListCurrent() const { return listIsCurrent; }

    // The folder of a volume holding its recordings, or an invalid File.
    static juce::File findPodcastFolder(const juce::File& root);

    // True when next is the next part of previous.
    static bool continuesRecording(const RecordingInfo& previous, const RecordingInfo& next);

private:
    std::shared_ptr<MountedVolumeSource> volumes;
    std::vector<RecordingInfo> recordings;
    std::vector<MountedVolume> lastVolumes; // of the last scan, for the read-only flags
    juce::StringArray scannedPaths;
    bool listIsCurrent = false;
};
