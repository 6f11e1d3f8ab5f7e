#pragma once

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
    juce::String dateTimeText; // also the key of the user data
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

    // The user-data child's type: "T" + dateTimeText with " ,:/" made underscores.
    juce::String getUserDataKey() const;
    int getTotalMarkers() const;
};
