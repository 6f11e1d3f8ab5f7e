#pragma once

#include "storage/OutputFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <atomic>
#include <memory>
#include <vector>

struct lame_global_struct;

// One MP3 file of an export: LAME at constant bitrate with an ID3v2 tag in
// front, and the LAME/Xing frame written back over its placeholder at the end.
class Mp3Output
{
public:
    // One chapter of the ID3v2 table of contents, in milliseconds from the start.
    struct Chapter
    {
        std::uint32_t startMs = 0;
        std::uint32_t endMs = 0;
        juce::String title;
    };

    struct Parameters
    {
        int bitrate = 128;         // kbit/s
        int outputSampleRate = 48000;
        int inputSampleRate = 48000;
        std::uint32_t totalFrames = 0;
        // What the file's one ID3v2.4 tag says; an empty text leaves its frame out.
        juce::String title;         // TIT2
        juce::String recordingTime; // TDRC, "yyyy-MM-ddTHH:mm:ss"
        juce::String encodedBy;     // TSSE, the application and its version
        std::vector<Chapter> chapters; // with any, the tag also carries CTOC and CHAP frames
    };

    static constexpr int kBlockFrames = 1024;
    static constexpr int kEncodedBytes = 8480; // 1.25 × 1,024 + 7,200, LAME's worst case

    Mp3Output() = default;
    ~Mp3Output(); // closes without finishing: no flush, no information frame

    // Writes into file, which exists and is empty: the ID3v2 tag first.
    bool open(const juce::File& file, int channels, const Parameters& parameters);
    // Normalised doubles: interleaved for two channels.
    bool encode(const double* samples, int frames);
    // Flushes the encoder, writes the LAME/Xing frame after the tag and
    // closes the file; false when any of it, or any write before, failed.
    bool finish();
    // Why the file could not be written, for the log; empty when it could.
    juce::String getWriteError() const { return writeError; }

    int getChannels() const { return channels; }
    const juce::File& getFile() const { return file; }
    std::vector<double>& getBuffer() { return buffer; }

    // Whether LAME can write this rate; other rates leave the choice to LAME.
    static bool isMp3SampleRate(int rate);

    // The chapters of ChapterFiles::fromMarkers in milliseconds: from the start, then one per marker.
    static std::vector<Chapter> chaptersFromMarkers(const std::vector<std::uint64_t>& markerFrames,
                                                    std::uint64_t totalFrames, std::uint32_t sampleRate);
    // The ID3v2.4 tag of parameters: its text frames, then a CTOC table of
    // contents (beyond 255 chapters, a top table of tables of 255) and one
    // CHAP frame per chapter.
    static std::vector<unsigned char> makeTag(const Parameters& parameters);

    // Tests shrink LAME's output buffer so that it refuses a block (0 restores it).
    static void setEncodedBytesForTesting(int bytes) { encodedBytesForTesting.store(bytes); }

private:
    void close();
    bool noteWriteError(); // keeps the stream's reason; always false

    static inline std::atomic<int> encodedBytesForTesting { 0 };

    lame_global_struct* encoder = nullptr;
    std::unique_ptr<OutputFile> stream;
    juce::String writeError;
    juce::File file;
    int channels = 0;
    std::int64_t afterTagPosition = 0;
    std::vector<double> buffer;          // channels × kBlockFrames
    std::vector<unsigned char> encoded;  // kEncodedBytes
    std::vector<double> rightSilence;    // LAME reads a right channel even in mono
};
