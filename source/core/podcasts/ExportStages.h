#pragma once

// What the export's stages share: the packed 24-bit samples, the control's
// calls and the layout of a frame. Not for callers of the engine.

#include "podcasts/PodcastExport.h"
#include "podcasts/SourceBlockReader.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace ExportStages
{
constexpr int kBytesPerSample = SourceBlockReader::kBytesOut;
constexpr double kToUnit = 1.0 / 2147483648.0; // 2^-31
constexpr double kFromUnit = 2147483648.0;     // 2^31

// A 24-bit sample in the upper bits of a 32-bit integer: sample × 256.
inline std::int32_t load24(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                     | static_cast<std::uint32_t>(p[2]) << 24);
}

// Truncates toward zero like the integer conversion, but clips instead of wrapping.
inline std::int32_t toInt32(double value)
{
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline void store24(std::uint8_t* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u >> 8);
    p[1] = static_cast<std::uint8_t>(u >> 16);
    p[2] = static_cast<std::uint8_t>(u >> 24);
}

inline void toDoubles(const std::uint8_t* bytes, int samples, double* out)
{
    for (int i = 0; i < samples; ++i)
        out[i] = load24(bytes + 3 * i) * kToUnit;
}

inline bool stopRequested(const ExportControl& control)
{
    return control.shouldStop && control.shouldStop();
}

inline void noteSourceRead(const ExportControl& control, const SourceBlockReader& source, int frames)
{
    if (control.sourceRead)
        control.sourceRead(static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(source.getBlockAlign()));
}

inline void reportProgress(const ExportControl& control, std::uint64_t done, std::uint32_t total)
{
    if (control.progress && total > 0)
        control.progress(static_cast<float>(static_cast<double>(done) * 100.0 / total));
}

// Byte offsets of each output's channels within a packed 24-bit frame.
inline std::vector<int> trackOffsets(const std::vector<ExportTrack>& tracks)
{
    std::vector<int> offsets;
    int offset = 0;
    for (const auto& track : tracks)
    {
        offsets.push_back(offset);
        offset += track.channels * kBytesPerSample;
    }
    return offsets;
}

// Which outputs a pass writes: the single card pass leaves output 0 (and for
// MP3 one more) to the mix pass.
using TrackMask = std::vector<char>;

inline TrackMask allTracks(const std::vector<ExportTrack>& tracks)
{
    return TrackMask(tracks.size(), 1);
}

// Absolute marker frames over all files of the recording, in file order.
inline std::vector<std::uint64_t> absoluteMarkers(const RecordingInfo& recording)
{
    std::vector<std::uint64_t> markers;
    for (size_t f = 0; f < recording.markersPerFile.size() && f < recording.startFramePerFile.size(); ++f)
        for (auto m : recording.markersPerFile[f])
            markers.push_back(static_cast<std::uint64_t>(recording.startFramePerFile[f]) + m);
    return markers;
}
} // namespace ExportStages
