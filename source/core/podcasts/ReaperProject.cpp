/*
 * Writes a REAPER project as plain text for a multitrack WAV export. tracksFor mirrors how the
 * export names and splits its files: one track per output of the recording's layout, and one item
 * per part when the recording is longer than the export's frame limit. toText then emits the
 * project with its sample rate, the numbered markers, and each track with its items. It uses
 * quoted for every name and seconds for every time, so the output does not depend on the locale or
 * on which quote characters a name holds.
 */
#include "podcasts/ReaperProject.h"

#include "podcasts/ChapterFiles.h"
#include "podcasts/ExportPlanning.h"
#include "storage/FileNames.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace
{
// The version line REAPER reads any later project format from.
constexpr const char* kProjectVersion = "0.1 \"6.0\" 0";

// The console's own mix sits beside the tracks it was made of; playing both
// would double everything, so it comes in muted, ready to compare.
bool isMixOutput(size_t index, size_t outputs)
{
    // Only a layout with several outputs has its first one muted; a single output stays audible.
    return outputs > 1 && index == 0;
}
} // namespace

namespace ReaperProject
{
// Items follow the export's part split. For example, total 10 frames with a limit of 4 gives parts
// = 3, with items starting at 0, 4 and 8 and lengths 4, 4 and 2. A recording of 0 frames still
// gets one item of length 0.
std::vector<Track> tracksFor(const RecordingInfo& recording, const juce::String& baseName, const ExportSettings& settings)
{
    const auto layout = PodcastExport::trackLayout(recording.channels);
    const std::uint64_t total = recording.totalFrames;
    const std::uint64_t limit = ExportStages::frameLimitFor(settings);
    const bool split = total > limit;
    // Rounds the part count up, so a last partial part still gets its own file.
    const std::uint64_t parts = split ? (total + limit - 1) / limit : 1;
    std::vector<Track> tracks;
    for (size_t t = 0; t < layout.size(); ++t)
    {
        Track track;
        track.name = FileNames::sanitise(baseName + layout[t].suffix);
        track.muted = isMixOutput(t, layout.size());
        for (std::uint64_t part = 0; part < parts; ++part)
        {
            // Part numbers start at 1 and are added only when the recording is split, so an
            // unsplit export keeps the bare name.
            const auto name = baseName + layout[t].suffix + (split ? " - " + juce::String(static_cast<juce::int64>(part + 1)) : juce::String());
            const auto start = part * limit;
            // std::min caps the last part at the frames that remain, so no item runs past the
            // recording's end.
            track.items.push_back({ FileNames::sanitise(name) + ".wav", start, std::min(limit, total - start) });
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

juce::String quoted(const juce::String& text)
{
    // For example, a name holding a double quote but no apostrophe is wrapped in apostrophes.
    for (const auto* quote : { "\"", "'", "`" })
        if (! text.contains(quote))
            return quote + text + quote;
    // A name holding all three: REAPER has no escape, so one kind gives way.
    return "\"" + text.replaceCharacter('"', '\'') + "\"";
}

juce::String seconds(std::uint64_t frame, std::uint32_t sampleRate)
{
    if (sampleRate == 0)
        return "0";
    const std::uint64_t whole = frame / sampleRate;
    // Rounds the remainder to the nearest nanosecond. At 48000 Hz, frame 1 gives (1e9 + 24000) /
    // 48000 = 20833, which prints as "0.000020833".
    const std::uint64_t nanoseconds = ((frame % sampleRate) * 1000000000 + sampleRate / 2) / sampleRate;
    char text[48];
    // snprintf with integer formats avoids the locale's decimal separator, which a floating-point
    // conversion could use.
    std::snprintf(text, sizeof(text), "%" PRIu64 ".%09" PRIu64, whole, nanoseconds);
    return text;
}

juce::String toText(const std::vector<Track>& tracks, const std::vector<std::uint64_t>& markerFrames,
                    std::uint32_t sampleRate)
{
    juce::String text;
    text << "<REAPER_PROJECT " << kProjectVersion << "\n";
    text << "  SAMPLERATE " << juce::String(sampleRate) << " 0 0\n";
    for (size_t i = 0; i < markerFrames.size(); ++i)
    {
        // Markers are numbered from 1 in the order given, and each number also picks the title
        // from ChapterFiles.
        const int number = static_cast<int>(i + 1);
        text << "  MARKER " << number << " " << seconds(markerFrames[i], sampleRate) << " "
             << quoted(ChapterFiles::markerTitle(number)) << " 0\n";
    }
    for (const auto& track : tracks)
    {
        text << "  <TRACK\n";
        text << "    NAME " << quoted(track.name) << "\n";
        // The first MUTESOLO field carries the track's mute flag; solo stays off.
        text << "    MUTESOLO " << (track.muted ? 1 : 0) << " 0 0\n";
        for (const auto& item : track.items)
        {
            text << "    <ITEM\n";
            text << "      POSITION " << seconds(item.startFrame, sampleRate) << "\n";
            text << "      LENGTH " << seconds(item.frames, sampleRate) << "\n";
            text << "      LOOP 0\n";
            // The item's name and its source file are the same relative file name.
            text << "      NAME " << quoted(item.fileName) << "\n";
            text << "      <SOURCE WAVE\n";
            text << "        FILE " << quoted(item.fileName) << "\n";
            text << "      >\n";
            text << "    >\n";
        }
        text << "  >\n";
    }
    text << ">\n";
    return text;
}
} // namespace ReaperProject
