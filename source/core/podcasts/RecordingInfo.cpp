/*
 * Derives the keys a recording's user data is stored under, both the locale-independent key and
 * the locale-based key used before it. It also compares recordings by their files and the
 * identities of those files, and totals the recording's markers.
 */
#include "podcasts/RecordingInfo.h"

juce::String RecordingInfo::getUserDataKey() const
{
    auto key = "T" + timeKey;
    // For example, partIndex 2 appends "_C". A recording that starts at its first part gets no
    // suffix.
    if (partIndex > 0)
        key << "_" << juce::String::charToString(getFirstPartLetter());
    return key;
}

juce::String RecordingInfo::getLocaleUserDataKey() const
{
    return "T" + dateTimeText.replaceCharacters(" ,:/", "____");
}

bool RecordingInfo::isSameRecordingAs(const RecordingInfo& other) const
{
    return files == other.files && identityPerFile == other.identityPerFile;
}

bool RecordingInfo::isUnchangedOnDisk() const
{
    // A count mismatch, including no identities at all, leaves nothing to compare, so the files
    // are taken as unchanged.
    if (identityPerFile.size() != static_cast<size_t>(files.size()))
        return true;
    for (int i = 0; i < files.size(); ++i)
        if (FileIdentity::of(files[i]) != identityPerFile[static_cast<size_t>(i)])
            return false;
    return true;
}

int RecordingInfo::getTotalMarkers() const
{
    size_t total = 0;
    for (const auto& markers : markersPerFile)
        total += markers.size();
    return static_cast<int>(total);
}
