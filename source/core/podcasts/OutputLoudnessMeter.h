#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class ShortTermLoudness;

// Integrated loudness of an export's output 0 as it is written: the samples
// handed to the WAV writer or the MP3 encoder, after gain and limiter. What
// the export promises is only known once the limiter has had its say.
//
// The meter runs on a thread of its own ("Output Meter"), so measuring adds
// next to nothing to the export's wall time: add copies a block and returns.
// add is called from one thread at a time; integratedLoudness waits for the
// meter to catch up.
class OutputLoudnessMeter : private juce::Thread
{
public:
    OutputLoudnessMeter(int channels, std::uint32_t sampleRate);
    ~OutputLoudnessMeter() override;

    // Packed 24-bit little-endian frames, as the WAV writer takes them.
    void addPacked24(const std::uint8_t* bytes, int frames);
    // Interleaved frames in -1..1, as the encoder takes them.
    void addFrames(const double* samples, int frames);
    // LUFS once every block added has been measured; minus infinity for
    // silence, too short a signal or a meter that could not be made.
    double integratedLoudness();
    // Short-term loudness once a second (LUFS), once every block added has been measured.
    std::vector<float> shortTermLoudness();

private:
    struct Block
    {
        std::vector<std::uint8_t> packed; // either these
        std::vector<double> samples;      // or these
        int frames = 0;
    };

    void push(Block block);
    void measure(const Block& block);
    void finish();
    void run() override;

    struct Meter; // the library's state, kept out of this header
    std::unique_ptr<Meter> meter; // used by the meter thread only until finish()
    const int channels;
    std::vector<double> scratch; // meter thread
    std::unique_ptr<ShortTermLoudness> series; // meter thread until finish()

    std::mutex lock; // guards pending and ended
    std::condition_variable changed;
    std::deque<Block> pending;
    bool ended = false;
    bool finished = false; // the adding thread's own
};
