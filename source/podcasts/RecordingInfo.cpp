/*
 * Derives a recording's user-data key from its date text and counts its markers over all its
 * files.
 */
#include "podcasts/RecordingInfo.h"

juce::String RecordingInfo::getUserDataKey() const
{
    return "T" + dateTimeText.replaceCharacters(" ,:/", "____");
}

int RecordingInfo::getTotalMarkers() const
{
    size_t total = 0;
    for (const auto& markers : markersPerFile)
        total += markers.size();
    return static_cast<int>(total);
}
