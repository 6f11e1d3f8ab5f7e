#pragma once

#include "podcasts/RecordingInfo.h"
#include "podcasts/SourceBlockReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

// A recording as a stereo audio source, streamed from its files a block at a
// time, across its parts. What is heard is one of the export's outputs: the
// mix (output 0) or one track alone; a mono track is heard in both ears.
// Samples pass at unity gain, so what plays is exactly what was recorded.
class RecordingPlayerSource : public juce::PositionableAudioSource
{
public:
    static constexpr int kReadFrames = 4096;

    explicit RecordingPlayerSource(const RecordingInfo& recording);

    // The export output heard, 0 being the mix; out of range is ignored.
    void setOutput(int output);
    int getOutput() const { return output.load(); }
    int getNumOutputs() const { return static_cast<int>(outputs.size()); }

    // True once a file could not be read (the card went away): silence follows.
    bool hasFailed() const { return failed.load(); }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }

private:
    struct Output
    {
        int firstChannel;
        int channels;
    };

    bool openAt(std::uint64_t frame);

    const RecordingInfo recording;
    std::vector<Output> outputs;
    std::atomic<int> output { 0 };
    std::atomic<bool> failed { false };
    juce::CriticalSection lock;                 // guards what follows
    std::unique_ptr<SourceBlockReader> reader;  // open at position, or null
    std::uint64_t position = 0;                 // the next frame to play
    std::uint64_t readerEnd = 0;                // the frame where the open file ends
};
