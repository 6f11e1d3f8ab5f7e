#pragma once

// What has been exported already, per card and per recording, kept in the
// settings file so the recordings page can mark it and offer what is new.

#include "podcasts/RecordingInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

class ExportedRecordings
{
public:
    // When and where a recording was last exported.
    struct Record
    {
        juce::Time when;
        juce::File folder;
    };

    // The settings file the records live in; it must outlive this object.
    explicit ExportedRecordings(juce::PropertiesFile& settingsFile);

    // The card a recording is on: the volume's identity, not its mount path.
    // The one place that says what a card's identity is.
    static juce::String cardIdentity(const RecordingInfo& recording);
    // The recording on its card: its time, and its first file's name, size and
    // fingerprint, so a reused number on a reformatted card is not taken for
    // the old file.
    static juce::String recordingIdentity(const RecordingInfo& recording);

    // Reads the records again: the command-line tool or another window may
    // have added some. A settings file holding unsaved changes is not read
    // again, so they are kept.
    void reload();

    std::optional<Record> find(const RecordingInfo& recording) const;
    bool wasExported(const RecordingInfo& recording) const { return find(recording).has_value(); }
    // The indices of the recordings never exported, in order.
    std::vector<size_t> findNew(const std::vector<RecordingInfo>& recordings) const;

    // Records an export and saves the file; false when nothing could be saved
    // (a stored text that cannot be read is never replaced).
    bool markExported(const RecordingInfo& recording, const juce::File& folder, juce::Time when = juce::Time::getCurrentTime());

    static constexpr const char* kSettingsKey = "Exported Recordings";

private:
    juce::PropertiesFile& settingsFile;
    juce::ValueTree tree;    // "Exported" > "Card" id > "Recording" id, when, folder
    bool unreadable = false; // the stored text could not be read: it stays as it is
};
