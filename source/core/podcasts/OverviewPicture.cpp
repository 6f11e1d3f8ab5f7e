/*
 * Draws a recording overview into an RGB pixel buffer and wraps such a buffer as PNG bytes. render
 * fills the background and ruler band, then each lane in the rows laneRows gives it, one pixel
 * column at a time from the maximum of the overview columns that pixel covers, then the ruler
 * ticks and markers; every rectangle goes through Canvas::fill, which clips to the picture.
 * encodePng writes the PNG signature and IHDR, IDAT and IEND chunks, each built by writeChunk with
 * a CRC-32 from crc32.
 */
#include "podcasts/OverviewPicture.h"

#include <array>

namespace
{
constexpr std::uint32_t kBackground = 0xf7f7f7;
constexpr std::uint32_t kStripe = 0xeeeeee;
constexpr std::uint32_t kRuler = 0xe6e6e6;
constexpr std::uint32_t kTick = 0x808080;
constexpr std::uint32_t kPeak = 0xa9cbee; // the waveform blue at 45 % on the background
constexpr std::uint32_t kRms = 0x3081d4;
constexpr std::uint32_t kMarker = 0xe8a33d;
constexpr int kRulerHeight = 16;
constexpr float kMixShare = 0.38f;
constexpr int kMaxSide = 16384;

// A view over width × height × 3 bytes owned by the caller; fill paints the half-open rectangle
// [x0, x1) × [y0, y1) after clipping it to the canvas, with colour as 0xRRGGBB.
struct Canvas
{
    int width, height;
    std::vector<std::uint8_t>& rgb;

    void fill(int x0, int y0, int x1, int y1, std::uint32_t colour)
    {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            {
                auto* p = rgb.data() + 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
                p[0] = static_cast<std::uint8_t>(colour >> 16);
                p[1] = static_cast<std::uint8_t>(colour >> 8);
                p[2] = static_cast<std::uint8_t>(colour);
            }
    }
};

// The rows of lane l: the mix takes a larger share when there are tracks.
std::pair<int, int> laneRows(size_t lane, size_t lanes, int height)
{
    // With height 216 and three lanes: area 200, the mix gets rows 16..92, and the two tracks
    // share 124 rows as 92..154 and 154..216; a single lane takes all rows below the ruler.
    const int top = kRulerHeight, area = height - kRulerHeight;
    if (lanes <= 1)
        return { top, height };
    const int mix = static_cast<int>(area * kMixShare);
    if (lane == 0)
        return { top, top + mix };
    const int rest = area - mix;
    const auto tracks = static_cast<int>(lanes - 1), track = static_cast<int>(lane - 1);
    return { top + mix + rest * track / tracks, top + mix + rest * (track + 1) / tracks };
}

std::uint32_t crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0)
{
    // The table is built once, on the first call, from the CRC-32 polynomial that PNG chunks use.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void writeChunk(juce::MemoryOutputStream& out, const char* type, const void* data, size_t size)
{
    // The length counts the data only, while the CRC covers the type and data, which is why body
    // holds both.
    out.writeIntBigEndian(static_cast<int>(size));
    juce::MemoryBlock body(type, 4);
    body.append(data, size);
    out.write(body.getData(), body.getSize());
    out.writeIntBigEndian(static_cast<int>(crc32(static_cast<const std::uint8_t*>(body.getData()), body.getSize())));
}
} // namespace

namespace OverviewPicture
{
std::vector<std::uint8_t> render(const RecordingOverview& overview, int width, int height)
{
    // The height must leave rows under the ruler for the lanes; kMaxSide bounds the buffer
    // allocated below.
    if (width <= 0 || height <= kRulerHeight || width > kMaxSide || height > kMaxSide)
        return {};
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    Canvas canvas { width, height, rgb };
    canvas.fill(0, 0, width, height, kBackground);
    canvas.fill(0, 0, width, kRulerHeight, kRuler);

    const size_t lanes = overview.lanes.size();
    for (size_t l = 0; l < lanes; ++l)
    {
        const auto [top, bottom] = laneRows(l, lanes, height);
        if (l % 2 == 1)
            canvas.fill(0, top, width, bottom, kStripe);
        const float centre = (top + bottom) * 0.5f;
        // One row less than half the lane, so a full-scale peak stays inside the lane's rows.
        const float half = (bottom - top) * 0.5f - 1.0f;
        const auto& lane = overview.lanes[l];
        for (int x = 0; x < width && overview.columns > 0; ++x)
        {
            // Pixel x covers overview columns [from, to): with 1,000 columns over 400 pixels,
            // pixel 0 takes columns 0 and 1; with 100 columns over 400 pixels, to is raised to
            // from + 1 so each column spans four pixels.
            const int from = static_cast<int>(static_cast<std::int64_t>(x) * overview.columns / width);
            const int to = std::max(from + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * overview.columns / width));
            // A partly computed overview is drawn only up to the first pixel whose columns are not
            // yet all done.
            if (to > overview.columnsDone)
                break;
            float peak = 0.0f, rms = 0.0f;
            for (int c = from; c < to; ++c)
            {
                peak = std::max(peak, lane.peak[static_cast<size_t>(c)]);
                rms = std::max(rms, lane.rms[static_cast<size_t>(c)]);
            }
            canvas.fill(x, static_cast<int>(centre - peak * half), x + 1, static_cast<int>(centre + peak * half) + 1, kPeak);
            // Drawn after the peak so the RMS bar lies over it.
            canvas.fill(x, static_cast<int>(centre - rms * half), x + 1, static_cast<int>(centre + rms * half) + 1, kRms);
        }
    }

    if (overview.totalFrames > 0 && overview.sampleRate > 0)
    {
        const double seconds = static_cast<double>(overview.totalFrames) / overview.sampleRate;
        // The first step that leaves at least 20 pixels per tick: one hour over 800 pixels rejects
        // 60 s (1,200 > 800) and takes 120 s (600), so 31 ticks from 0 s; when none fits, the
        // longest step stays.
        static const int steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200 };
        int step = steps[std::size(steps) - 1];
        for (int s : steps)
            if (seconds / s * 20.0 <= width)
            {
                step = s;
                break;
            }
        for (int t = 0; t <= seconds; t += step)
        {
            const int x = static_cast<int>(static_cast<double>(t) * overview.sampleRate * width / overview.totalFrames);
            canvas.fill(x, kRulerHeight - 6, x + 1, kRulerHeight, kTick);
        }
        for (auto frame : overview.markers)
        {
            const int x = static_cast<int>(static_cast<double>(frame) * width / overview.totalFrames);
            // An 8-pixel flag in the ruler and a one-pixel line down through every lane.
            canvas.fill(x, 1, x + 8, kRulerHeight - 3, kMarker);
            canvas.fill(x, kRulerHeight, x + 1, height, kMarker);
        }
    }
    return rgb;
}

juce::MemoryBlock encodePng(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    // The buffer must hold exactly three bytes per pixel, as render makes it.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    juce::MemoryOutputStream out;
    const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write(signature, sizeof(signature));

    juce::MemoryOutputStream header;
    header.writeIntBigEndian(width);
    header.writeIntBigEndian(height);
    const std::uint8_t format[] = { 8, 2, 0, 0, 0 }; // 8 bits, RGB, deflate, no filter choice, no interlace
    header.write(format, sizeof(format));
    writeChunk(out, "IHDR", header.getData(), header.getDataSize());

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib(compressed, 6);
        const std::uint8_t noFilter = 0;
        const auto rowBytes = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y)
        {
            // Each PNG row starts with its filter type byte; 0 leaves the row's bytes as they are.
            zlib.write(&noFilter, 1);
            zlib.write(rgb.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        }
    }
    writeChunk(out, "IDAT", compressed.getData(), compressed.getDataSize());
    writeChunk(out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}
} // namespace OverviewPicture
