#pragma once

#include <ebur128.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The short-term loudness (the last 3 s) read once a second while frames go
// through a meter opened with EBUR128_MODE_S: the series an export keeps for
// its loudness graph, from the very frames it measures anyway.
class ShortTermLoudness
{
public:
    explicit ShortTermLoudness(std::uint32_t sampleRate) : framesPerValue(sampleRate) {}

    // Adds interleaved frames to meter, splitting at each whole second to read the value there.
    bool add(ebur128_state* meter, const double* frames, size_t count, int channels);

    // LUFS, one a second; minus infinity where the window was silent.
    const std::vector<float>& getValues() const { return values; }

private:
    std::uint64_t framesPerValue;
    std::uint64_t framesInSecond = 0;
    std::vector<float> values;
};
