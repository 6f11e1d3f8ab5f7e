/*
 * Shared helpers for the export tests. They build a catalogue over a temp card folder to discover
 * recordings, and read back WAV data, cue points and labels through CWaveFile. They also cut the
 * expected per-track bytes out of packed 24-bit source data and reset stored user settings. Others
 * run external tools such as ffprobe and ffmpeg, which tests guard with haveProgram. run and
 * runStdOut return -1 when a program cannot be started, which haveProgram turns into false.
 */
#pragma once

#include "support/TestPlatform.h"
#include "filesystem/CWaveFile.h"
#include "podcasts/CardFixtureWriter.h"
#include "podcasts/ExportedRecordings.h"
#include "podcasts/PodcastExport.h"
#include "podcasts/RecordingReader.h"
#include "podcasts/RecordingsCatalogue.h"
#include "podcasts/SourceBlockReader.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace ExportTest
{
// Runs a program; returns its exit code (-1 when it could not start) and its output.
inline int run(const juce::StringArray& command, juce::String* output = nullptr, int timeoutMs = 120000)
{
    juce::ChildProcess process;
    // canStart is asked first, so a program that isn't there gives -1 without a start attempt.
    if (! TestPlatform::canStart(command) || ! process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    // Output is collected before the wait; on a timeout the process is killed and output is left
    // untouched.
    const auto text = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        return -1;
    }
    if (output != nullptr)
        *output = text;
    return static_cast<int>(process.getExitCode());
}

// Runs a program with stdout only (stderr dropped), for tools that talk on stderr.
inline int runStdOut(const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;
    if (! TestPlatform::canStart(command) || ! process.start(command, juce::ChildProcess::wantStdOut))
        return -1;
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return static_cast<int>(process.getExitCode());
}

inline bool haveProgram(const juce::String& name)
{
    juce::String out;
    // command -v exits 0 only when the shell finds the name; the printed path is discarded.
    return run({ "sh", "-c", "command -v " + name }, &out) == 0;
}

// ffprobe's view of the first audio stream: key -> value.
inline std::map<juce::String, juce::String> probe(const juce::File& file)
{
    juce::String out;
    // default=nw=1 prints bare key=value lines without section wrappers, which the loop below
    // parses.
    runStdOut({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                "stream=codec_name,channels,sample_rate,bits_per_sample,bits_per_raw_sample,duration_ts,duration",
                "-show_entries", "format=format_name", "-of", "default=nw=1", file.getFullPathName() },
              out);
    std::map<juce::String, juce::String> values;
    for (const auto& line : juce::StringArray::fromLines(out))
        if (line.contains("="))
            values[line.upToFirstOccurrenceOf("=", false, false)] = line.fromFirstOccurrenceOf("=", false, false);
    return values;
}

// Integrated loudness by ffmpeg's ebur128 filter, or NaN.
inline double ffmpegLoudness(const juce::File& file)
{
    juce::String out;
    run({ "ffmpeg", "-hide_banner", "-nostats", "-i", file.getFullPathName(), "-filter_complex", "ebur128", "-f", "null", "-" },
        &out);
    // ebur128 prints its summary at the end of the log, captured along with stderr. The number
    // after "I:" in the last summary is read up to "LUFS", so "I: -23.0 LUFS" gives -23.0. If
    // ffmpeg cannot run, out stays empty and the result is NaN.
    const auto summary = out.fromLastOccurrenceOf("Summary:", false, false);
    const auto line = summary.fromFirstOccurrenceOf("I:", false, false).trimStart();
    if (line.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return line.upToFirstOccurrenceOf("LUFS", false, false).trim().getDoubleValue();
}

// Frames per channel that ffmpeg decodes from a file (MP3 gapless information applied).
inline std::int64_t ffmpegDecodedFrames(const juce::File& file, int channels)
{
    // Decoded elsewhere: beside the file may be a disk the export has just filled.
    const auto raw = juce::File::createTempFile(".decoded.raw");
    run({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "s16le", raw.getFullPathName() });
    // s16le is two bytes per sample, so 192000 bytes of stereo are 48000 frames; a failed decode
    // leaves no file or an empty one and gives 0.
    const auto frames = raw.getSize() / (2 * channels);
    raw.deleteFile();
    return frames;
}

inline juce::MemoryBlock dataBytes(const juce::File& file)
{
    CWaveFile wave(file.getFullPathName());
    juce::MemoryBlock block;
    // An unreadable header or a missing data chunk yields an empty block.
    if (! wave.IsHeaderValid() || ! wave.FindChunk(FourCC::data, true))
        return block;
    // In the 64-bit form the size comes from GetDataSize rather than from the chunk header's
    // 32-bit size field.
    const auto size = wave.Is64BitForm() ? wave.GetDataSize() : wave.GetCurrentChunk()->size;
    block.setSize(static_cast<size_t>(size));
    wave.ReadChunkData(size, block.getData());
    return block;
}

// Cue positions in file order and label texts in LIST order; the two lists are not matched up by
// cue ID.
struct Cue
{
    std::vector<std::uint32_t> positions;
    juce::StringArray labels;
};

inline Cue readCue(const juce::File& file)
{
    Cue cue;
    CWaveFile wave(file.getFullPathName());
    if (wave.FindChunk(FourCC::cue, true))
    {
        // The cue chunk is a 4-byte point count followed by 24-byte points, each with its sample
        // offset at byte 20.
        std::uint8_t count[4];
        wave.ReadChunkData(4, count);
        for (std::uint32_t i = 0; i < juce::ByteOrder::littleEndianInt(count); ++i)
        {
            std::uint8_t point[24];
            wave.ReadChunkData(24, point);
            cue.positions.push_back(juce::ByteOrder::littleEndianInt(point + 20));
        }
        wave.CloseChunk();
    }
    // Back to the first chunk after the 12-byte RIFF header, so the LIST search also covers chunks
    // placed before the cue chunk.
    wave.Seek(12);
    if (wave.FindChunk(FourCC::list, true))
    {
        char type[4];
        wave.ReadChunkData(4, type);
        while (wave.ReadChunkHeader())
        {
            // Each sub-chunk body is a 4-byte cue ID and then text, of which only eight bytes are
            // read. The zeroed buffer covers shorter bodies. The String stops at the first NUL, so
            // a NUL-padded label comes back as "01    ".
            char body[12] = {};
            wave.ReadChunkData(12, body);
            cue.labels.add(juce::String(body + 4, 8));
            wave.CloseChunk();
        }
    }
    return cue;
}

// The bytes of channels [first, first + count) of every frame of a packed 24-bit source.
inline juce::MemoryBlock channelBytes(const juce::MemoryBlock& source, int channels, int first, int count)
{
    const int frameBytes = channels * 3;
    // A trailing partial frame is ignored. For example, 14 channels with first 2 and count 1 copy
    // bytes 6 to 8 of every 42-byte frame.
    const auto frames = source.getSize() / static_cast<size_t>(frameBytes);
    juce::MemoryBlock out(frames * static_cast<size_t>(count * 3));
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(static_cast<char*>(out.getData()) + i * static_cast<size_t>(count * 3),
                    static_cast<const char*>(source.getData()) + i * static_cast<size_t>(frameBytes) + first * 3,
                    static_cast<size_t>(count * 3));
    return out;
}

inline std::vector<RecordingInfo> discover(const juce::File& root)
{
    // A fresh catalogue over just this folder with the shared Settings instance, so results depend
    // on the user settings the forget helpers clear.
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    return catalogue.getRecordings();
}

// The one recording a fixture wrote under root.
inline RecordingInfo discoverOne(const juce::File& root)
{
    const auto found = discover(root);
    EXPECT_EQ(found.size(), 1u);
    // A wrong count is recorded without stopping the test; with nothing found a default
    // RecordingInfo is returned.
    return found.empty() ? RecordingInfo() : found[0];
}

inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    // An unreadable file leaves the block empty.
    file.loadFileAsData(block);
    return block;
}

inline void forgetUserData()
{
    // Removed and saved together so the cleared state also reaches disk.
    Settings::getInstance()->getUserSettings()->removeValue(SettingsKeys::podcasts);
    Settings::getInstance()->getUserSettings()->saveIfNeeded();
}

inline void forgetExportedRecordings()
{
    Settings::getInstance()->getUserSettings()->removeValue(ExportedRecordings::kSettingsKey);
    Settings::getInstance()->getUserSettings()->saveIfNeeded();
}

inline ExportSettings wavSettings()
{
    ExportSettings settings;
    settings.format = 1;
    settings.loudnessTarget = 1;
    return settings;
}

inline juce::File tool(const juce::String& folder, const juce::String& name)
{
    // Tools built with the project sit under the binary directory in tools/folder/name, passed
    // through TestPlatform::program.
    return TestPlatform::program(juce::File(MORAVOX_BINARY_DIR).getChildFile("tools").getChildFile(folder).getChildFile(name));
}
} // namespace ExportTest
