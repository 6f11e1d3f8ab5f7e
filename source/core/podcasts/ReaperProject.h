#pragma once

// A REAPER project (.rpp, plain text) beside a multitrack WAV export, so the
// takes open in an editor already lined up: one track per output, each item
// at 0 with its whole length, the markers as project markers.

#include "podcasts/PodcastExport.h"

#include <cstdint>
#include <vector>

namespace ReaperProject
{
// One track of the project: its name and its files in order, each placed at
// its first frame. Paths are relative to the project's folder.
struct Track
{
    juce::String name;
    struct Item
    {
        juce::String fileName;
        std::uint64_t startFrame = 0;
        std::uint64_t frames = 0;
    };
    std::vector<Item> items;
    bool muted = false;
};

// The tracks an export of recording under baseName writes, named as its files are.
std::vector<Track> tracksFor(const RecordingInfo& recording, const juce::String& baseName, const ExportSettings& settings);

// The project text. Times are seconds to nine decimals, so each marker lands
// on its exact sample at sampleRate.
juce::String toText(const std::vector<Track>& tracks, const std::vector<std::uint64_t>& markerFrames,
                    std::uint32_t sampleRate);

// A string as REAPER quotes it: in the first of " ' ` the text does not hold.
juce::String quoted(const juce::String& text);

// frame / sampleRate as "s.nnnnnnnnn", whatever the locale.
juce::String seconds(std::uint64_t frame, std::uint32_t sampleRate);
} // namespace ReaperProject
