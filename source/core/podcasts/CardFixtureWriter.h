#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

// Writes synthetic card contents as the console records them: RIFF/WAVE with
// "fmt ", a "LIST"/"INFO" holding the 20-byte "ICRD" creation text, the data
// and a "cue " chunk. Used by the card-fixture tool, the tests and the benchmark.
namespace CardFixture
{
enum class Signal
{
    pattern, // pseudo-random, different on every channel: catches swapped channels
    sine,    // one tone per channel, for loudness checks
    sinePeaks // the tone with a near full-scale click every 0.1 s: quiet, yet peaking (brings in the limiter)
};

struct Recording
{
    int channels = 2;
    bool floatSamples = false; // 32-bit IEEE float (stereo recordings)
    int bitsPerSample = 24;
    std::uint32_t sampleRate = 48000;
    std::uint32_t frames = 48000;
    // Creation text fields; part is the letter of this file within the recording.
    int year = 2026, month = 12, day = 12, hour = 13, minute = 45, second = 7;
    char part = 'A';
    bool withCreationText = true;
    // The 64-bit form: sizes in "ds64", 0xFFFFFFFF in the header and data size
    // fields. Recordings whose samples pass 4 GiB are written in it anyway.
    bool rf64 = false;
    std::vector<std::uint32_t> markers; // frames from this file's start
    Signal signal = Signal::pattern;
    double levelDb = -6.0;  // peak of the pattern or the tone, dBFS
    std::uint32_t seed = 1; // the pattern's seed, so parts differ
    // Samples of its own (-1..1) by channel and frame from the recording's
    // start, in place of the signal; firstFrame is where this file begins.
    std::function<double(int channel, std::uint32_t frame)> samples;
    std::uint32_t firstFrame = 0;
};

// The 20 bytes: "YYYY-MM-DD HH:MM", a space, the part letter, the seconds as a byte value, a zero.
std::vector<char> makeCreationText(const Recording& recording);

// root/TARVIK/PODCASTS, created.
juce::File podcastFolder(const juce::File& root);

bool writeRecording(const juce::File& file, const Recording& recording);

// The sample written for channel at frame (24-bit value, or float in -1..1 scaled by 2^23).
double sampleValue(const Recording& recording, int channel, std::uint32_t frame);

// A recording split into files of framesPerPart frames with parts A, B, C...;
// markers are absolute frames. Returns the files written, in part order.
juce::Array<juce::File> writeSplitRecording(const juce::File& folder, const juce::String& stem, Recording recording,
                                             std::uint32_t totalFrames, std::uint32_t framesPerPart,
                                             const std::vector<std::uint32_t>& markers);

// The standard card: stereo 24-bit, stereo float, a 14-channel recording in
// three parts, a part B without its part A (listed on its own), and the files
// discovery must refuse.
bool writeStandardCard(const juce::File& root, std::uint32_t framesPerRecording);
} // namespace CardFixture
