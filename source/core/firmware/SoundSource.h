#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// A sound on its way to a pad, already in the console's format on request:
// interleaved signed 16-bit frames at 48 kHz. The audio-file conversion
// behind it belongs to the soundboard's transfer jobs.
class SoundSource
{
public:
    virtual ~SoundSource() = default;

    // False when the source cannot be read at all.
    virtual bool open() = 0;

    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;         // of the source material
    virtual juce::int64 getLengthInFrames() const = 0; // at that rate

    // Fills numFrames frames of `channels` interleaved samples, starting at the
    // 48 kHz frame startFrame; false when the source fails mid-way.
    virtual bool readFrames(juce::int64 startFrame, int numFrames, int channels, juce::int16* destination) = 0;

    // The console's conversion of one float sample: nearest integer, ties to
    // even (the default rounding mode), clamped.
    static juce::int16 toConsoleSample(float sample)
    {
        const auto scaled = std::llrint(double(sample) * 32768.0);
        return juce::int16(juce::jlimit(-32768LL, 32767LL, (long long) scaled));
    }
};
