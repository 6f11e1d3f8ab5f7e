#pragma once

#include "podcasts/RecordingOverview.h"

// Finished overviews kept in a folder of the user's data, one file per
// recording, so a second look reads nothing from the card. An entry is found
// by the recording's files' identities: a file that changed is read again.
// Beyond the byte limit, the entries used longest ago are dropped.
class OverviewCache
{
public:
    OverviewCache(const juce::File& folder, std::int64_t maxBytes);

    // The stored overview of recording as its files are now, with that many columns.
    bool find(const RecordingInfo& recording, int columns, RecordingOverview& out) const;
    // Keeps a complete overview of recording, read while its files were as
    // listed; false when it was not kept (incomplete, or the folder cannot be written).
    bool store(const RecordingInfo& recording, const RecordingOverview& overview);

    const juce::File& getFolder() const { return folder; }

private:
    juce::File entryFile(const RecordingInfo& recording) const;
    void dropOldest();

    juce::File folder;
    std::int64_t maxBytes;
};
