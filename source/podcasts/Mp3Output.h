#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

struct lame_global_struct;

// One MP3 file of an export: LAME at constant bitrate with an ID3v2 tag in
// front, and the LAME/Xing frame written back over its placeholder at the end.
class Mp3Output
{
public:
    struct Parameters
    {
        int bitrate = 128;         // kbit/s
        int outputSampleRate = 48000;
        int inputSampleRate = 48000;
        std::uint32_t totalFrames = 0;
    };

    static constexpr int kBlockFrames = 1024;
    static constexpr int kEncodedBytes = 8480; // 1.25 × 1,024 + 7,200, LAME's worst case

    Mp3Output() = default;
    ~Mp3Output(); // closes without finishing: no flush, no information frame

    // Creates file (deleting one of that name) and writes the ID3v2 tag.
    bool open(const juce::File& file, int channels, const Parameters& parameters);
    // Normalised doubles: interleaved for two channels.
    bool encode(const double* samples, int frames);
    // Flushes the encoder and writes the LAME/Xing frame after the tag.
    bool finish();

    int getChannels() const { return channels; }
    const juce::File& getFile() const { return file; }
    std::vector<double>& getBuffer() { return buffer; }

    // Whether LAME can write this rate; other rates leave the choice to LAME.
    static bool isMp3SampleRate(int rate);

private:
    void close();

    lame_global_struct* encoder = nullptr;
    std::unique_ptr<juce::FileOutputStream> stream;
    juce::File file;
    int channels = 0;
    std::int64_t afterTagPosition = 0;
    std::vector<double> buffer;          // channels × kBlockFrames
    std::vector<unsigned char> encoded;  // kEncodedBytes
    std::vector<double> rightSilence;    // LAME reads a right channel even in mono
};
