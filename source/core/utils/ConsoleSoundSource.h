#pragma once

#include "firmware/SoundSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <soxr.h>

#include <memory>
#include <vector>

// Any audio file the format manager reads, as the console's sound: its first
// two channels, resampled to 48 kHz by libsoxr (very-high-quality recipe),
// converted to 16 bits on request. Reads stream through fixed buffers, so
// memory does not grow with the sound's length. Frames are read in order.
class ConsoleSoundSource : public SoundSource
{
public:
    explicit ConsoleSoundSource(const juce::File& file);
    // Tests and tools: a reader made elsewhere.
    explicit ConsoleSoundSource(std::unique_ptr<juce::AudioFormatReader> reader);
    ~ConsoleSoundSource() override;

    bool open() override;
    int getNumChannels() const override { return channels; }
    double getSampleRate() const override { return sampleRate; }
    juce::int64 getLengthInFrames() const override { return lengthInFrames; }
    bool readFrames(juce::int64 startFrame, int numFrames, int channelsWanted, juce::int16* destination) override;

    // N of the console's sound: the file's length at 48 kHz, truncated.
    juce::int64 getOutputFrames() const;
    static juce::int64 outputFramesFor(juce::int64 inputFrames, double inputRate);

    // Pulls numFrames of interleaved float frames at 48 kHz (zeros after the end).
    bool readFloatFrames(int numFrames, float* destination);

    static constexpr int kInputChunkFrames = 4096;

private:
    bool restart();
    bool refillInput();

    juce::File sourceFile;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 lengthInFrames = 0;

    soxr_t resampler = nullptr;
    juce::AudioBuffer<float> readBuffer;
    std::vector<float> inputFrames;  // interleaved, kInputChunkFrames at most
    size_t inputUsed = 0, inputHeld = 0;
    juce::int64 readerPosition = 0;
    juce::int64 outputPosition = 0;
    bool inputEnded = false, flushed = false;
    std::vector<float> floatBlock;

    JUCE_DECLARE_NON_COPYABLE(ConsoleSoundSource)
};
