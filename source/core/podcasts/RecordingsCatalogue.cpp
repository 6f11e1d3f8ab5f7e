/*
 * Builds the list of recordings on the mounted cards. It lists the .wav files in each volume's
 * TARVIK/PODCASTS folder, reads each file's metadata and joins consecutive parts of one recording.
 * The result is sorted newest first, numbered and given the stored names and colours. readCards
 * scans without touching the object, adoptScan installs a scan, and refresh chains the two.
 * listIsCurrent gates rebuilding: it is set once a scan finds files and cleared by invalidate, the
 * volume notification, a timer check that sees a change, and a delete that finds changed files.
 */
#include "podcasts/RecordingsCatalogue.h"

#include "filesystem/CFile.h"
#include "podcasts/RecordingReader.h"

#include <algorithm>
#include <optional>
#include <iostream>

namespace
{
constexpr const char* kSystemDriveName = "C:";
constexpr size_t kSameMinuteBytes = 16; // date, hour and minute of the creation text

// FAT cards show 8.3 names in capitals, other tools write them as typed.
juce::File findChildFolderIgnoringCase(const juce::File& parent, const juce::String& name)
{
    // The exact name is tried first, and the directories are listed only on a miss. With no match
    // an invalid File is returned, which callers compare against juce::File().
    const auto exact = parent.getChildFile(name);
    if (exact.isDirectory())
        return exact;
    for (const auto& entry : juce::RangedDirectoryIterator(parent, false, "*", juce::File::findDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase(name))
            return entry.getFile();
    return {};
}
} // namespace

RecordingsCatalogue::RecordingsCatalogue(std::shared_ptr<MountedVolumeSource> source, RecordingUserDataStore& store)
    : volumes(std::move(source)), userData(&store)
{
}

juce::File RecordingsCatalogue::findPodcastFolder(const juce::File& root)
{
    if (! root.isDirectory())
        return {};
    const auto tarvik = findChildFolderIgnoringCase(root, "TARVIK");
    if (tarvik == juce::File())
        return {};
    return findChildFolderIgnoringCase(tarvik, "PODCASTS");
}

std::vector<MountedVolume> RecordingsCatalogue::sortedVolumes(MountedVolumeSource& source)
{
    auto found = source.getVolumes();
    std::sort(found.begin(), found.end(), [](const MountedVolume& a, const MountedVolume& b) { return a.name < b.name; });
    return found;
}

bool RecordingsCatalogue::listRecordingFiles(const std::vector<MountedVolume>& found, juce::StringArray& paths)
{
    bool any = false;
    for (const auto& volume : found)
    {
        if (volume.name == kSystemDriveName || volume.notResponding)
            continue;
        const auto folder = findPodcastFolder(volume.root);
        if (folder == juce::File())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        {
            // Regular files only: opening a FIFO named like a recording blocks for ever.
            if (! entry.getFile().getFileName().endsWithIgnoreCase(".wav")
                || ! CFile::IsRegularFile(entry.getFile().getFullPathName()))
                continue;
            paths.add(entry.getFile().getFullPathName());
            any = true;
        }
    }
    // Both the sort and the duplicate removal are case-sensitive. readRecordings joins only
    // adjacent entries, so which parts can meet depends on this order.
    paths.sort(false);
    paths.removeDuplicates(false);
    return any;
}

void RecordingsCatalogue::scanRecordingFiles(juce::StringArray& paths)
{
    lastVolumes = sortedVolumes(*volumes);
    if (listRecordingFiles(lastVolumes, paths))
        listIsCurrent = true;
}

bool RecordingsCatalogue::continuesRecording(const RecordingInfo& previous, const RecordingInfo& next)
{
    // Only the leading 16 bytes of the creation text are compared, so parts whose letter or
    // seconds differ still match. The folder check keeps the same time on two cards apart.
    return std::equal(previous.creationText.begin(), previous.creationText.begin() + kSameMinuteBytes,
                      next.creationText.begin())
        && previous.channels == next.channels
        && next.partIndex == previous.partIndex + 1
        && ! previous.files.isEmpty() && ! next.files.isEmpty()
        && juce::File(previous.files[previous.files.size() - 1]).getParentDirectory()
               == juce::File(next.files[0]).getParentDirectory();
}

std::vector<FileIdentity> RecordingsCatalogue::identitiesOf(const juce::StringArray& paths)
{
    std::vector<FileIdentity> identities;
    identities.reserve(static_cast<size_t>(paths.size()));
    for (const auto& path : paths)
        identities.push_back(FileIdentity::of(path));
    return identities;
}

std::vector<RecordingInfo> RecordingsCatalogue::readRecordings(const juce::StringArray& paths,
                                                                const std::vector<MountedVolume>& found)
{
    std::vector<RecordingInfo> result;
    // The last file in the listing, when it was read and is the last part of
    // result.back(): only a part that directly follows it may join. Anything
    // unreadable in between breaks the chain, so a part never joins a
    // recording across a damaged file.
    std::optional<RecordingInfo> previous;
    for (const auto& path : paths)
    {
        RecordingInfo info;
        if (! CFile::IsRegularFile(path) || ! RecordingReader::readRecordingInfo(path, info))
        {
            previous.reset();
            continue;
        }

        // When paths lie under nested roots, the last matching volume in name order sets the flag.
        for (const auto& volume : found)
            if (juce::File(path).isAChildOf(volume.root))
                info.readOnlyVolume = volume.readOnly;

        // A part that would take the frame count past its 32-bit range is not joined.
        const bool fits = ! result.empty()
                       && info.totalFrames <= std::numeric_limits<std::uint32_t>::max() - result.back().totalFrames;
        // fits also needs an earlier entry. With result.back() at 4,000,000,000 frames, a part of
        // 300,000,000 frames exceeds the 294,967,295 left and starts a new entry.
        if (previous.has_value() && fits && continuesRecording(*previous, info))
        {
            auto& last = result.back();
            last.files.add(path);
            // info is a one-file recording, so front() is its only marker list and its only
            // identity.
            last.markersPerFile.push_back(info.markersPerFile.front());
            // The new part starts where the joined total ended before it was added: after parts of
            // 1000 and 500 frames, a third starts at 1500.
            last.startFramePerFile.push_back(last.totalFrames);
            last.framesPerFile.push_back(info.totalFrames);
            last.identityPerFile.push_back(info.identityPerFile.front());
            last.dataBytes += info.dataBytes;
            last.totalFrames += info.totalFrames;
            last.durationSeconds += info.durationSeconds;
            last.cutShort = last.cutShort || info.cutShort;
        }
        else
        {
            // A later part whose first file is missing or unreadable is listed on
            // its own ("part B onwards"), so it is neither lost nor given to another.
            result.push_back(info);
        }
        // previous is the one-file info just read, not the joined entry, so continuesRecording
        // compares neighbouring files.
        previous = info;
    }
    return result;
}

RecordingsCatalogue::CardScan RecordingsCatalogue::readCards(MountedVolumeSource& source, bool readRecordingsToo)
{
    CardScan scan;
    const auto found = sortedVolumes(source);
    for (const auto& volume : found)
        if (volume.notResponding)
            scan.notResponding.add(volume.root);
    listRecordingFiles(found, scan.paths);
    scan.identities = identitiesOf(scan.paths);
    if (readRecordingsToo)
        scan.recordings = readRecordings(scan.paths, found);
    return scan;
}

void RecordingsCatalogue::refresh()
{
    // A current list is kept as it is, so callers that need a rebuild clear listIsCurrent first,
    // as the notification and the timer do.
    if (listIsCurrent)
        return;
    adoptScan(readCards(*volumes, true));
}

bool RecordingsCatalogue::setNotResponding(const juce::Array<juce::File>& roots)
{
    if (roots == notResponding)
        return false;
    notResponding = roots;
    return true;
}

void RecordingsCatalogue::adoptScan(CardScan scan)
{
    setNotResponding(scan.notResponding);
    scannedPaths = std::move(scan.paths);
    scannedIdentities = std::move(scan.identities);
    // A scan whose identities do not match its paths one to one gets them recomputed, keeping the
    // one-per-path rule that the timer's comparison needs.
    if (scannedIdentities.size() != static_cast<size_t>(scannedPaths.size()))
        scannedIdentities = identitiesOf(scannedPaths);
    recordings = std::move(scan.recordings);
    // An empty listing stays not current, so every refresh rescans until files appear.
    listIsCurrent = ! scannedPaths.isEmpty();

    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const RecordingInfo& a, const RecordingInfo& b) { return a.creationTime > b.creationTime; });

    const auto count = static_cast<int>(recordings.size());
    // Default names count down from the newest: with three recordings the newest is "Podcast 3"
    // and the oldest "Podcast 1".
    for (int i = 0; i < count; ++i)
        recordings[static_cast<size_t>(i)].name = "Podcast " + juce::String(count - i);

    userData->addNewPodcastData(recordings);
    userData->loadPodcastData(recordings);
}

void RecordingsCatalogue::reportPathChanges(const juce::StringArray& before, const juce::StringArray& after,
                                            const std::vector<FileIdentity>& identitiesBefore,
                                            const std::vector<FileIdentity>& identitiesAfter)
{
    for (const auto& path : before)
        if (! after.contains(path))
            std::cout << "Deleted: " << path << std::endl;
    for (const auto& path : after)
        if (! before.contains(path))
            std::cout << "Added: " << path << std::endl;
    // Without one identity per path on both sides, as with the empty defaults, only the Deleted
    // and Added lines are printed.
    if (identitiesBefore.size() != static_cast<size_t>(before.size())
        || identitiesAfter.size() != static_cast<size_t>(after.size()))
        return;
    for (int i = 0; i < after.size(); ++i)
        if (const int j = before.indexOf(after[i]);
            j >= 0 && identitiesBefore[static_cast<size_t>(j)] != identitiesAfter[static_cast<size_t>(i)])
            std::cout << "Changed: " << after[i] << std::endl;
}

void RecordingsCatalogue::loadUserData()
{
    userData->loadPodcastData(recordings);
}

bool RecordingsCatalogue::mountedVolumeListChanged()
{
    juce::Logger::writeToLog(" !!!!!!!!!!!!!!!!!!!!!!!!! MOUNTED/UNMOUNTED NOTIFICATION !!!!!!!!!!!!!!!!!!!!!!!!!");
    listIsCurrent = false;
    refresh();
    loadUserData();
    return true;
}

bool RecordingsCatalogue::timerCallback()
{
    juce::StringArray fresh;
    // scanRecordingFiles also refreshes lastVolumes and may set listIsCurrent, which is cleared
    // again below when anything differs.
    scanRecordingFiles(fresh);
    auto freshIdentities = identitiesOf(fresh);

    reportPathChanges(scannedPaths, fresh, scannedIdentities, freshIdentities);

    // Another card in the same place carries the same names: the files' identities tell.
    if (fresh == scannedPaths && freshIdentities == scannedIdentities)
        return false;
    // This point is reached only when the paths or their identities differ: the fresh lists are
    // stored, the flag is cleared and the catalogue is rebuilt, and the call returns true.
    scannedPaths = fresh;
    scannedIdentities = std::move(freshIdentities);
    listIsCurrent = false;
    refresh();
    loadUserData();
    return true;
}

RecordingsCatalogue::DeleteResult RecordingsCatalogue::deleteRecording(const RecordingInfo& recording)
{
    // Nothing is touched unless every file is the one listed: with another card
    // in the slot, the same names are another show.
    if (! recording.isUnchangedOnDisk())
    {
        // The list is marked stale so that the next refresh shows what is on the card now.
        listIsCurrent = false;
        return DeleteResult::changed;
    }
    for (const auto& path : recording.files)
    {
        const juce::File file(path);
        // A file already gone is passed over rather than counted as a failure.
        if (! file.existsAsFile())
            continue;
        // A refused delete is the same news for the user as a write-protected card.
        if (! file.hasWriteAccess() || ! file.deleteFile())
            return DeleteResult::writeProtected;
    }
    const auto found = std::find_if(recordings.begin(), recordings.end(),
                                    [&](const RecordingInfo& r) { return r.isSameRecordingAs(recording); });
    if (found != recordings.end())
        recordings.erase(found);
    return DeleteResult::deleted;
}
