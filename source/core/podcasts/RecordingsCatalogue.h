#pragma once

#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingInfo.h"
#include "podcasts/RecordingUserDataStore.h"

#include <memory>
#include <vector>

// The recordings found on the mounted cards, joined over their parts, newest
// first, named and coloured from the user data. The model behind the
// recordings list; it runs on the message thread.
class RecordingsCatalogue
{
public:
    // userData holds the names and colours; it must outlive the catalogue.
    RecordingsCatalogue(std::shared_ptr<MountedVolumeSource> volumes, RecordingUserDataStore& userData);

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
        std::vector<FileIdentity> identities;  // one per path
        std::vector<RecordingInfo> recordings; // joined over their parts; empty unless read
        juce::Array<juce::File> notResponding;  // roots of volumes that did not answer in time
    };
    // Lists the cards and, when readRecordings, reads and joins the recordings.
    // Touches neither this object nor the user data, so a page can run it on a
    // thread of its own: a card over a slow reader must not stall the window.
    static CardScan readCards(MountedVolumeSource& source, bool readRecordings);
    // Takes a scan made elsewhere as refresh would take its own. Message thread.
    void adoptScan(CardScan scan);
    // The "Deleted:" and "Added:" lines between two path lists, and "Changed:"
    // for a path that now names another file (identities optional).
    static void reportPathChanges(const juce::StringArray& before, const juce::StringArray& after,
                                  const std::vector<FileIdentity>& identitiesBefore = {},
                                  const std::vector<FileIdentity>& identitiesAfter = {});
    void invalidate() { listIsCurrent = false; }
    void loadUserData();

    // The drive-change notification: rebuilds, with or without a console.
    bool mountedVolumeListChanged();
    // The 1-second check: rescans the paths and rebuilds when they, or the
    // files they name, differ.
    bool timerCallback();

    enum class DeleteResult
    {
        deleted,
        writeProtected, // "Error deleting podcast - is card write protected?"
        changed         // a file is not the one listed (another card?): nothing was deleted
    };
    // Checks that every file is still the one listed, then deletes them in
    // order, stopping at the first that cannot go, and drops the entry
    // holding those files (two recordings may share a name).
    DeleteResult deleteRecording(const RecordingInfo& recording);

    std::vector<RecordingInfo>& getRecordings() { return recordings; }
    // The roots of the volumes that did not answer at the last scan; true when that changed.
    bool setNotResponding(const juce::Array<juce::File>& roots);
    const juce::Array<juce::File>& getNotResponding() const { return notResponding; }
    const juce::StringArray& getScannedPaths() const { return scannedPaths; }
    const std::vector<FileIdentity>& getScannedIdentities() const { return scannedIdentities; }
    bool isListCurrent() const { return listIsCurrent; }

    // The folder of a volume holding its recordings, or an invalid File.
    static juce::File findPodcastFolder(const juce::File& root);

    // True when next is the next part of previous: the same recording time and
    // channels, the next letter, in the same folder.
    static bool continuesRecording(const RecordingInfo& previous, const RecordingInfo& next);
    // The identity of each path, in order.
    static std::vector<FileIdentity> identitiesOf(const juce::StringArray& paths);

private:
    static std::vector<MountedVolume> sortedVolumes(MountedVolumeSource& source);
    static bool listRecordingFiles(const std::vector<MountedVolume>& volumes, juce::StringArray& paths);
    static std::vector<RecordingInfo> readRecordings(const juce::StringArray& paths,
                                                     const std::vector<MountedVolume>& volumes);

    std::shared_ptr<MountedVolumeSource> volumes;
    RecordingUserDataStore* userData; // never null
    std::vector<RecordingInfo> recordings;
    std::vector<MountedVolume> lastVolumes; // of the last scan, for the read-only flags
    juce::StringArray scannedPaths;
    std::vector<FileIdentity> scannedIdentities; // one per scanned path
    juce::Array<juce::File> notResponding;
    bool listIsCurrent = false;
};
