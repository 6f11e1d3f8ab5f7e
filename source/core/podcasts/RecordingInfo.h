#pragma once

#include "podcasts/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// One recording on the console's card, possibly spread over several files.
struct RecordingInfo
{
    static constexpr size_t kCreationTextBytes = 20;
    static constexpr std::uint32_t kNoColour = 0x00FFFFFF;

    juce::String name;
    juce::String dateTimeText; // in the user's locale; earlier versions keyed the user data on it
    juce::String timeKey;      // "YYYYMMDD_HHMMSS" from the creation text, the same in every locale
    juce::String displayDate;
    std::array<char, kCreationTextBytes> creationText {};
    juce::Time creationTime;
    std::uint16_t formatTag = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::int64_t dataBytes = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t durationSeconds = 0;
    std::int32_t channels = 0;
    std::int32_t partIndex = 0;
    bool readOnlyVolume = false;
    // A file ended before the data its header claims (power failed while
    // recording): only the whole frames present are counted.
    bool cutShort = false;
    std::uint32_t colour = kNoColour;
    juce::StringArray files;
    std::vector<std::vector<std::uint32_t>> markersPerFile;
    std::vector<std::uint32_t> framesPerFile;
    std::vector<std::uint32_t> startFramePerFile;
    std::vector<FileIdentity> identityPerFile; // as the files were when read

    // The user-data child's type: "T" + timeKey, and "_" + the part letter for
    // a recording whose first part is missing. A valid XML name in any locale.
    juce::String getUserDataKey() const;
    // The key earlier versions stored: "T" + dateTimeText with " ,:/" made underscores.
    juce::String getLocaleUserDataKey() const;
    int getTotalMarkers() const;
    // The letter of the first part listed ('A' for a whole recording).
    juce::juce_wchar getFirstPartLetter() const { return static_cast<juce::juce_wchar>('A' + partIndex); }

    // The same files as other, and the same files by identity, not only by path.
    bool isSameRecordingAs(const RecordingInfo& other) const;
    // Every file is still the one that was read (a card swapped for another
    // with the same names is not). True when no identity was recorded.
    bool isUnchangedOnDisk() const;
};
