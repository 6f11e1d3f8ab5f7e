/*
 * Computes a recording's waveform overview: per-column peak and RMS for each output lane the
 * export writes. emptyFor sizes the columns and lanes and gathers the markers as absolute frames.
 * run then reads the files in order, one block at a time, and splits each block into runs that end
 * at column boundaries. measureRun measures each run per channel, addFrames accumulates the
 * results into the current column, and finishColumn folds the channels into their lanes and clears
 * the accumulators. nextFrame and columnsDone survive a stop, so a later run reopens the right
 * file at nextFrame and carries on.
 */
#include "podcasts/RecordingOverview.h"

#include "podcasts/PodcastExport.h"

#if MORAVOX_OVERVIEW_AVX2
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double kFullScale24 = 8388608.0; // 2^23

juce::String laneName(const ExportTrack& track)
{
    // The lane name is the suffix text after its first " - "; a suffix without that text gives
    // "Stereo Mix".
    const auto name = juce::String(track.suffix).fromFirstOccurrenceOf(" - ", false, false);
    return name.isEmpty() ? juce::String("Stereo Mix") : name;
}

inline std::int32_t sample24(const std::uint8_t* p)
{
    // Places the three little-endian bytes in the top of a 32-bit word, then shifts right so the
    // sign extends. For example, bytes FF FF FF give -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                     | static_cast<std::uint32_t>(p[2]) << 24)
         >> 8;
}
} // namespace

std::uint64_t RecordingOverview::columnStart(int c) const
{
    if (columns <= 0)
        return 0;
    // Integer proportion of the frames. For example, 10 frames over 3 columns start at 0, 3 and 6,
    // and columnStart(3) gives 10.
    return static_cast<std::uint64_t>(totalFrames) * static_cast<std::uint64_t>(c) / static_cast<std::uint64_t>(columns);
}

RecordingOverview RecordingOverview::emptyFor(const RecordingInfo& recording, int columns)
{
    RecordingOverview overview;
    overview.totalFrames = recording.totalFrames;
    overview.sampleRate = recording.sampleRate;
    // Never more columns than frames: every column holds at least one.
    overview.columns = static_cast<int>(juce::jmin<std::uint64_t>(static_cast<std::uint64_t>(juce::jmax(1, columns)),
                                                                  recording.totalFrames));
    // Lanes take consecutive channel ranges in layout order, so firstChannel is the running sum of
    // the earlier lanes' channel counts.
    int channel = 0;
    for (const auto& track : PodcastExport::trackLayout(recording.channels))
    {
        RecordingOverview::Lane lane;
        lane.name = laneName(track);
        lane.firstChannel = channel;
        lane.channels = track.channels;
        lane.peak.assign(static_cast<size_t>(overview.columns), 0.0f);
        lane.rms.assign(static_cast<size_t>(overview.columns), 0.0f);
        overview.lanes.push_back(std::move(lane));
        channel += track.channels;
    }
    // Marker positions are relative to their file, so each one is shifted by that file's start
    // frame. Files without a start frame are skipped.
    for (size_t f = 0; f < recording.markersPerFile.size() && f < recording.startFramePerFile.size(); ++f)
        for (auto m : recording.markersPerFile[f])
            overview.markers.push_back(static_cast<std::uint64_t>(recording.startFramePerFile[f]) + m);
    return overview;
}

OverviewComputation::OverviewComputation(const RecordingInfo& listed, int columns)
    : recording(listed), overview(RecordingOverview::emptyFor(listed, columns))
{
    // Channels that belong to no lane keep -1.
    laneOfChannel.assign(static_cast<size_t>(juce::jmax(0, recording.channels)), -1);
    for (size_t l = 0; l < overview.lanes.size(); ++l)
        for (int c = 0; c < overview.lanes[l].channels; ++c)
            laneOfChannel[static_cast<size_t>(overview.lanes[l].firstChannel + c)] = static_cast<int>(l);
    channelPeak.assign(laneOfChannel.size(), 0);
    channelSquares.assign(laneOfChannel.size(), 0.0);
}

bool OverviewComputation::openFileAt(int file, std::uint32_t frameInFile)
{
    // A fresh reader starts at frameInFile with room for one block. A channel count other than the
    // recording's counts as a failure, which leaves no reader and leaves fileIndex as it was.
    reader = std::make_unique<SourceBlockReader>();
    if (! reader->open(recording.files[file], frameInFile, kBlockFrames) || reader->getChannels() != recording.channels)
    {
        reader.reset();
        return false;
    }
    fileIndex = file;
    return true;
}

void OverviewComputation::finishColumn()
{
    const auto c = static_cast<size_t>(overview.columnsDone);
    // The column's own frame count: columns can differ by one frame, because columnStart rounds
    // down.
    const auto frames = static_cast<double>(overview.columnStart(overview.columnsDone + 1)
                                            - overview.columnStart(overview.columnsDone));
    for (auto& lane : overview.lanes)
    {
        std::int32_t peak = 0;
        double squares = 0.0;
        for (int ch = lane.firstChannel; ch < lane.firstChannel + lane.channels; ++ch)
        {
            peak = juce::jmax(peak, channelPeak[static_cast<size_t>(ch)]);
            squares += channelSquares[static_cast<size_t>(ch)];
        }
        lane.peak[c] = static_cast<float>(peak / kFullScale24);
        // RMS pools every sample of the lane's channels. For example, a 2-channel lane over 100
        // frames, with each sample at 2^22, gives sqrt(200·2^44 / 200) / 2^23 = 0.5.
        lane.rms[c] = static_cast<float>(std::sqrt(squares / (frames * lane.channels)) / kFullScale24);
    }
    // The accumulators are cleared so the next column starts from zero.
    std::fill(channelPeak.begin(), channelPeak.end(), 0);
    std::fill(channelSquares.begin(), channelSquares.end(), 0.0);
    ++overview.columnsDone;
}

namespace
{
// Largest magnitude and sum of squares per channel over a run of frames. The
// channel count is fixed at compile time for the console's two layouts, so
// the loop over a frame is unrolled. Squares of a run fit a 64-bit integer
// (2^46 each, runs of at most 2^14 frames).
template <size_t Channels>
void measureRunOf(const std::uint8_t* data, int frames, std::int32_t* peak, std::int64_t* squares)
{
    // The extremes start at 0, so a run never reports a negative peak. -lowest of -2^23 is 2^23,
    // which still fits 32 bits.
    std::int32_t highest[Channels] = {}, lowest[Channels] = {};
    std::int64_t sums[Channels] = {};
    for (int i = 0; i < frames; ++i, data += 3 * Channels)
        for (size_t ch = 0; ch < Channels; ++ch)
        {
            // A word from the sample's first byte: its top byte belongs to the next sample.
            std::uint32_t word;
            // For the last channel of the last frame, this load reads one byte past the run; the
            // static_assert below requires the reader's slack bytes to cover it.
            std::memcpy(&word, data + 3 * ch, sizeof(word));
            // The left shift drops the byte taken from the next sample, and the right shift
            // sign-extends the 24 bits.
            const auto s = static_cast<std::int32_t>(word << 8) >> 8;
            highest[ch] = std::max(highest[ch], s);
            lowest[ch] = std::min(lowest[ch], s);
            sums[ch] += static_cast<std::int64_t>(s) * s;
        }
    for (size_t ch = 0; ch < Channels; ++ch)
    {
        peak[ch] = std::max(highest[ch], -lowest[ch]);
        squares[ch] = sums[ch];
    }
}
static_assert(SourceBlockReader::kSlackBytes >= 1, "the last sample of a block is loaded as a word");

#if MORAVOX_OVERVIEW_AVX2
// The 14-channel frame in two registers of eight lanes: this loop is the
// overview's whole cost beside the read, about four times fewer instructions
// than one channel at a time, with the same integers out. Every load stays
// inside the frame.
__attribute__((target("avx2"))) void measureRun14Avx2(const std::uint8_t* data, int frames, std::int32_t* peak,
                                                      std::int64_t* squares)
{
    // Four samples of 12 bytes into the top three bytes of each 32-bit lane.
    const __m128i four = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    // Samples 12 and 13 from a load that ends with the frame; the last two lanes stay 0.
    const __m128i two = _mm_setr_epi8(-1, 10, 11, 12, -1, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    // The first register takes channels 0–7: samples 0–3 from bytes 0–11 in the low half, and
    // samples 4–7 from bytes 12–23 in the high half.
    const __m256i spreadFirst = _mm256_inserti128_si256(_mm256_castsi128_si256(four), four, 1);
    // The second register takes channels 8–13. The load at 26 ends on the frame's last byte (41),
    // so its bytes 10–15 are samples 12 and 13, and the two spare lanes read 0.
    const __m256i spreadSecond = _mm256_inserti128_si256(_mm256_castsi128_si256(four), two, 1);
    // Like the scalar form, the extremes start at 0, so the results match it exactly.
    __m256i high0 = _mm256_setzero_si256(), high1 = high0, low0 = high0, low1 = high0;
    __m256i evenSums0 = high0, oddSums0 = high0, evenSums1 = high0, oddSums1 = high0;
    for (int i = 0; i < frames; ++i, data += 42)
    {
        const auto load = [data](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset)); };
        const __m256i first = _mm256_srai_epi32(
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(12), 1), spreadFirst), 8);
        const __m256i second = _mm256_srai_epi32(
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(load(24)), load(26), 1), spreadSecond), 8);
        high0 = _mm256_max_epi32(high0, first);
        low0 = _mm256_min_epi32(low0, first);
        high1 = _mm256_max_epi32(high1, second);
        low1 = _mm256_min_epi32(low1, second);
        // _mm256_mul_epi32 multiplies only the even 32-bit lanes into 64-bit products. The odd
        // lanes are first shifted down by 32 bits, so they get sums of their own.
        evenSums0 = _mm256_add_epi64(evenSums0, _mm256_mul_epi32(first, first));
        const __m256i firstOdd = _mm256_srli_epi64(first, 32);
        oddSums0 = _mm256_add_epi64(oddSums0, _mm256_mul_epi32(firstOdd, firstOdd));
        evenSums1 = _mm256_add_epi64(evenSums1, _mm256_mul_epi32(second, second));
        const __m256i secondOdd = _mm256_srli_epi64(second, 32);
        oddSums1 = _mm256_add_epi64(oddSums1, _mm256_mul_epi32(secondOdd, secondOdd));
    }
    alignas(32) std::int32_t highest[16], lowest[16];
    alignas(32) std::int64_t even[8], odd[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(highest), high0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(highest + 8), high1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lowest), low0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lowest + 8), low1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(even), evenSums0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(even + 4), evenSums1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(odd), oddSums0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(odd + 4), oddSums1);
    for (int ch = 0; ch < 14; ++ch)
    {
        peak[ch] = std::max(highest[ch], -lowest[ch]);
        // even holds channels 0, 2, 4 and 6 from the first register and 8, 10 and 12 from the
        // second (the spare lane sits at 7). odd is laid out the same way, so channel ch is found
        // at index ch / 2.
        squares[ch] = (ch % 2 == 0 ? even : odd)[ch / 2];
    }
}

bool hasAvx2()
{
    // The processor is asked once; later calls reuse the cached answer.
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
}
#endif
} // namespace

namespace OverviewMeasure
{
void measureRun(int channels, const std::uint8_t* data, int frames, std::int32_t* peak, std::int64_t* squares,
                bool allowVector)
{
#if MORAVOX_OVERVIEW_AVX2
    // Only the 14-channel layout has a vector form. The two known layouts use the unrolled
    // template, and any other count takes the generic loop below.
    if (channels == 14 && allowVector && hasAvx2())
        return measureRun14Avx2(data, frames, peak, squares);
#else
    juce::ignoreUnused(allowVector);
#endif
    if (channels == 14)
        return measureRunOf<14>(data, frames, peak, squares);
    if (channels == 2)
        return measureRunOf<2>(data, frames, peak, squares);
    for (int ch = 0; ch < channels; ++ch)
    {
        peak[ch] = 0;
        squares[ch] = 0;
    }
    for (int i = 0; i < frames; ++i, data += 3 * channels)
        for (int ch = 0; ch < channels; ++ch)
        {
            const std::int32_t s = sample24(data + 3 * ch);
            peak[ch] = std::max(peak[ch], std::abs(s));
            squares[ch] += static_cast<std::int64_t>(s) * s;
        }
}
} // namespace OverviewMeasure

void OverviewComputation::addFrames(const std::uint8_t* data, int frames)
{
    const int channels = recording.channels;
    // Fixed room for 32 channels; run returns failed before reading when a recording has more.
    std::int64_t squares[32];
    std::int32_t peak[32];
    OverviewMeasure::measureRun(channels, data, frames, peak, squares);
    for (size_t ch = 0; ch < static_cast<size_t>(channels); ++ch)
    {
        channelPeak[ch] = juce::jmax(channelPeak[ch], peak[ch]);
        // A run's 64-bit squares are added into a double, because a column can span many runs.
        channelSquares[ch] += static_cast<double>(squares[ch]);
    }
}

OverviewComputation::Result OverviewComputation::run(const Control& control)
{
    // No lanes means the export does not know the channel layout.
    if (overview.lanes.empty() || recording.channels > 32)
        return Result::failed;
    // Only files that have a path, a frame count and a start frame all present are walked.
    const int filesCount = juce::jmin(recording.files.size(), static_cast<int>(recording.framesPerFile.size()),
                                      static_cast<int>(recording.startFramePerFile.size()));
    while (! overview.isComplete())
    {
        if (control.shouldStop && control.shouldStop())
        {
            // Let go of the card's file while stopped.
            reader.reset();
            fileIndex = -1;
            return Result::stopped;
        }
        int file = 0;
        // Picks the last file whose start frame is at or before nextFrame.
        while (file + 1 < filesCount && nextFrame >= recording.startFramePerFile[static_cast<size_t>(file + 1)])
            ++file;
        if (file >= filesCount)
            return Result::failed;
        const std::uint64_t fileStart = recording.startFramePerFile[static_cast<size_t>(file)];
        const std::uint64_t fileEnd = fileStart + recording.framesPerFile[static_cast<size_t>(file)];
        // nextFrame lies in a gap after that file's frames, so the frame cannot be found in any
        // file.
        if (nextFrame >= fileEnd)
            return Result::failed;
        // The open reader is kept for later blocks of the same file; a file is opened only when
        // nextFrame moves into another one, or after a stop.
        if (file != fileIndex && ! openFileAt(file, static_cast<std::uint32_t>(nextFrame - fileStart)))
            return Result::failed;

        // A block never crosses a file's end, so the next block picks up the following file.
        const int frames = static_cast<int>(juce::jmin<std::uint64_t>(kBlockFrames, fileEnd - nextFrame));
        if (! reader->readBlock(frames))
            return Result::failed;
        if (control.sourceRead)
            control.sourceRead(static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(reader->getBlockAlign()));

        const int columnsBefore = overview.columnsDone;
        int done = 0;
        while (done < frames)
        {
            const std::uint64_t columnEnd = overview.columnStart(overview.columnsDone + 1);
            // Each run ends at the current column's end or at the block's end. For example, with
            // the column ending at 3000, nextFrame at 2000 and a 4096-frame block, the first run
            // of 1000 frames closes the column and the rest goes to the next columns. Every column
            // holds at least one frame, so run is never 0.
            const int run = static_cast<int>(juce::jmin<std::uint64_t>(static_cast<std::uint64_t>(frames - done),
                                                                       columnEnd - nextFrame));
            addFrames(reader->data() + static_cast<size_t>(done) * static_cast<size_t>(reader->getFrameBytes()), run);
            done += run;
            nextFrame += static_cast<std::uint64_t>(run);
            if (nextFrame == columnEnd)
                finishColumn();
        }
        // Observers hear once per block, and only when that block closed at least one column.
        if (overview.columnsDone != columnsBefore && control.columnsDone)
            control.columnsDone(overview);
    }
    reader.reset();
    fileIndex = -1;
    return Result::complete;
}
