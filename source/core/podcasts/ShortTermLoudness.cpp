/*
 * Feeds frames to the meter in pieces that end on whole-second boundaries, so a short-term value
 * is read exactly every framesPerValue frames, and the count carries across calls.
 */
#include "podcasts/ShortTermLoudness.h"

#include <algorithm>
#include <limits>

bool ShortTermLoudness::add(ebur128_state* meter, const double* frames, size_t count, int channels)
{
    while (count > 0)
    {
        // At 48000 frames a value, with 47000 already carried over, a block of 4096 frames feeds
        // 1000, reads a value, then feeds 3096.
        const auto room = static_cast<size_t>(framesPerValue - framesInSecond);
        const size_t n = std::min(count, room);
        if (ebur128_add_frames_double(meter, frames, n) != EBUR128_SUCCESS)
            return false;
        frames += n * static_cast<size_t>(channels);
        count -= n;
        framesInSecond += n;
        if (framesInSecond == framesPerValue)
        {
            framesInSecond = 0;
            double loudness = -std::numeric_limits<double>::infinity();
            if (ebur128_loudness_shortterm(meter, &loudness) != EBUR128_SUCCESS)
                loudness = -std::numeric_limits<double>::infinity();
            values.push_back(static_cast<float>(loudness));
        }
    }
    return true;
}
