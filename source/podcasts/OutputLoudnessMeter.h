#pragma once

#include <cstdint>
#include <memory>

// Integrated loudness of an export's output 0 as it is written: the samples
// handed to the WAV writer or the MP3 encoder, after gain and limiter. What
// the export promises is only known once the limiter has had its say.
// Fed from one thread at a time.
class OutputLoudnessMeter
{
public:
    OutputLoudnessMeter(int channels, std::uint32_t sampleRate);
    ~OutputLoudnessMeter();

    bool isValid() const { return meter != nullptr; }
    // Packed 24-bit little-endian frames, as the WAV writer takes them.
    void addPacked24(const std::uint8_t* bytes, int frames);
    // Interleaved frames in -1..1, as the encoder takes them.
    void addFrames(const double* samples, int frames);
    // LUFS; minus infinity for silence or too short a signal.
    double integratedLoudness() const;

private:
    struct Meter; // the library's state, kept out of this header
    std::unique_ptr<Meter> meter;
    int channels;
    std::unique_ptr<int[]> scratch;
};
