#pragma once

#include "podcasts/RecordingInfo.h"
#include "podcasts/SourceBlockReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The picture of a recording: peak and RMS per column, for the mix and for
// each further track the export writes. Columns are even slices of the
// recording's frames; a view scales them to its width.
struct RecordingOverview
{
    static constexpr int kDefaultColumns = 1200;

    struct Lane
    {
        juce::String name; // as the export names the track: "Stereo Mix", "Mic 1"...
        int firstChannel = 0;
        int channels = 0;
        std::vector<float> peak; // 0..1, largest magnitude over the lane's channels
        std::vector<float> rms;  // 0..1, over the lane's channels
    };

    std::uint32_t totalFrames = 0;
    std::uint32_t sampleRate = 0;
    int columns = 0;
    int columnsDone = 0; // columns [0, columnsDone) hold their final values
    std::vector<Lane> lanes;
    std::vector<std::uint64_t> markers; // absolute frames over all files

    bool isComplete() const { return columns > 0 && columnsDone == columns; }
    // The first frame of column c (c == columns gives totalFrames).
    std::uint64_t columnStart(int c) const;
    // The empty lanes of a recording, named as the export names its outputs;
    // no lanes for a layout the export does not know.
    static RecordingOverview emptyFor(const RecordingInfo& recording, int columns);
};

// The 14-channel measure has an AVX2 form where GCC or Clang build it; the
// processor is asked at run time whether it can run it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && ! defined(_WIN32)
#define MORAVOX_OVERVIEW_AVX2 1
#else
#define MORAVOX_OVERVIEW_AVX2 0
#endif

namespace OverviewMeasure
{
// Largest magnitude and sum of squares of each channel's 24-bit samples over
// a run of interleaved frames (at most 2^14). allowVector false takes the
// plain loop, which tests hold the vector form to.
void measureRun(int channels, const std::uint8_t* data, int frames, std::int32_t* peak, std::int64_t* squares,
                bool allowVector = true);
} // namespace OverviewMeasure

// Builds an overview by one pass over the recording's files. The file is
// interleaved, so each block read gives every lane at once. The pass can be
// stopped between blocks and taken up again where it stopped.
class OverviewComputation
{
public:
    // Small enough that a block read is still in the cache when it is
    // measured; at most 2^14 frames, so a run's squares fit 64 bits.
    static constexpr int kBlockFrames = 4096;

    struct Control
    {
        std::function<bool()> shouldStop;               // asked between blocks
        std::function<void(std::uint64_t)> sourceRead;   // bytes read from the card
        std::function<void(const RecordingOverview&)> columnsDone; // after each batch of columns
    };

    enum class Result
    {
        complete,
        stopped, // run again to go on from here
        failed   // a file could not be read
    };

    OverviewComputation(const RecordingInfo& recording, int columns);

    Result run(const Control& control);
    const RecordingOverview& getOverview() const { return overview; }

private:
    bool openFileAt(int file, std::uint32_t frameInFile);
    void addFrames(const std::uint8_t* data, int frames);
    void finishColumn();

    RecordingInfo recording;
    RecordingOverview overview;
    std::vector<int> laneOfChannel;
    std::uint64_t nextFrame = 0; // the next frame to read, over all files
    int fileIndex = -1;          // the file open in reader, -1 when none
    std::unique_ptr<SourceBlockReader> reader;
    // The column being filled, per channel: 24-bit magnitudes and squares.
    std::vector<std::int32_t> channelPeak;
    std::vector<double> channelSquares;
};
