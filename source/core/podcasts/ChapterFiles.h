#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The recording's markers as podcast apps and audio editors read them: the
// chapters of an episode, a Podcasting 2.0 chapters file and a label track.
namespace ChapterFiles
{
struct Chapter
{
    std::uint64_t startFrame = 0;
    std::uint64_t endFrame = 0;
    juce::String title;
};

// One chapter per marker, each to the next marker or the end, and one from
// the start to the first marker when that comes later: apps show nothing for
// a stretch no chapter covers.
std::vector<Chapter> fromMarkers(const std::vector<std::uint64_t>& markerFrames, std::uint64_t totalFrames);

// "Marker 1", "Marker 2", ...: the file's own text, whatever the interface's language.
juce::String markerTitle(int number);

// The Podcasting 2.0 JSON chapters document (version 1.2.0).
juce::String toJson(const std::vector<Chapter>& chapters, std::uint32_t sampleRate);

// A label track: "start<TAB>end<TAB>label" per marker, seconds with six
// decimals, start and end equal (a point label).
juce::String toLabels(const std::vector<std::uint64_t>& markerFrames, std::uint32_t sampleRate);

// frame / sampleRate with six decimals, whatever the locale.
juce::String seconds(std::uint64_t frame, std::uint32_t sampleRate);
} // namespace ChapterFiles
