/*
 * Turns marker frames into a chapter list, a Podcasting 2.0 JSON document and a tab-separated
 * label track. Every time passes through toMicroseconds, so the JSON and the labels print the same
 * rounded seconds.
 */
#include "podcasts/ChapterFiles.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace
{
constexpr const char* kFormatVersion = "1.2.0";
constexpr const char* kOpeningTitle = "Start";

// Whole microseconds, so six decimals are exact and the text never depends
// on how a double prints.
std::uint64_t toMicroseconds(std::uint64_t frame, std::uint32_t sampleRate)
{
    // Adding half the rate before dividing rounds to the nearest microsecond: frame 1 at 48000
    // gives (1000000 + 24000) / 48000 = 21. A zero rate yields 0 rather than a division by zero.
    return sampleRate == 0 ? 0 : (frame * 1000000 + sampleRate / 2) / sampleRate;
}

// A JSON number: six decimals with the trailing zeros dropped.
juce::String jsonSeconds(std::uint64_t frame, std::uint32_t sampleRate)
{
    auto text = ChapterFiles::seconds(frame, sampleRate);
    // "1.500000" becomes "1.5". "2.000000" becomes "2.", and the next line drops the dot to give
    // "2".
    text = text.trimCharactersAtEnd("0");
    return text.endsWithChar('.') ? text.dropLastCharacters(1) : text;
}
} // namespace

namespace ChapterFiles
{
std::vector<Chapter> fromMarkers(const std::vector<std::uint64_t>& markerFrames, std::uint64_t totalFrames)
{
    std::vector<Chapter> chapters;
    if (markerFrames.empty())
        return chapters;
    // A first marker at frame 0 needs no opening chapter.
    if (markerFrames.front() > 0)
        chapters.push_back({ 0, markerFrames.front(), kOpeningTitle });
    for (size_t i = 0; i < markerFrames.size(); ++i)
    {
        const auto end = i + 1 < markerFrames.size() ? markerFrames[i + 1] : totalFrames;
        // When markers are out of order or lie past totalFrames, std::max keeps the end no earlier
        // than the start, giving a zero-length chapter.
        chapters.push_back({ markerFrames[i], std::max(end, markerFrames[i]), markerTitle(static_cast<int>(i + 1)) });
    }
    return chapters;
}

juce::String markerTitle(int number)
{
    return "Marker " + juce::String(number);
}

juce::String seconds(std::uint64_t frame, std::uint32_t sampleRate)
{
    const auto us = toMicroseconds(frame, sampleRate);
    char text[48];
    // Both the whole part and the six zero-padded fraction digits come from integer arithmetic, so
    // the locale's decimal separator never enters the text.
    std::snprintf(text, sizeof(text), "%" PRIu64 ".%06" PRIu64, us / 1000000, us % 1000000);
    return text;
}

juce::String toJson(const std::vector<Chapter>& chapters, std::uint32_t sampleRate)
{
    juce::String json;
    json << "{\n  \"version\": \"" << kFormatVersion << "\",\n  \"chapters\": [";
    for (size_t i = 0; i < chapters.size(); ++i)
    {
        // Only the start time is written. Passing the title through juce::JSON::toString quotes
        // and escapes it.
        json << (i == 0 ? "\n" : ",\n") << "    { \"startTime\": " << jsonSeconds(chapters[i].startFrame, sampleRate)
             << ", \"title\": " << juce::JSON::toString(juce::var(chapters[i].title)) << " }";
    }
    // An empty list closes as "[]" with no blank line inside.
    json << (chapters.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return json;
}

juce::String toLabels(const std::vector<std::uint64_t>& markerFrames, std::uint32_t sampleRate)
{
    juce::String labels;
    for (size_t i = 0; i < markerFrames.size(); ++i)
    {
        const auto at = seconds(markerFrames[i], sampleRate);
        labels << at << "\t" << at << "\t" << markerTitle(static_cast<int>(i + 1)) << "\n";
    }
    return labels;
}
} // namespace ChapterFiles
