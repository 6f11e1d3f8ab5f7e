// The waveform overview: one pass over the card gives every lane; a finished
// overview is kept, so a second look reads nothing; an export always goes first.

#include "OverviewTestSupport.h"

#include "podcasts/CardUse.h"
#include "podcasts/OverviewCache.h"
#include "podcasts/OverviewWorker.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

using namespace OverviewTest;

namespace
{
// The overview worked out sample by sample from what was written.
RecordingOverview expectedOverview(const RecordingInfo& recording, int columns)
{
    // The reference is built from sample() itself, not from the written files, so a fault in
    // writing, reading or lane mapping shows as a difference; emptyFor supplies the lanes and the
    // column boundaries.
    auto expected = RecordingOverview::emptyFor(recording, columns);
    for (int c = 0; c < expected.columns; ++c)
        for (auto& lane : expected.lanes)
        {
            double peak = 0.0, squares = 0.0;
            const auto from = expected.columnStart(c), to = expected.columnStart(c + 1);
            for (auto frame = from; frame < to; ++frame)
                for (int ch = lane.firstChannel; ch < lane.firstChannel + lane.channels; ++ch)
                {
                    // Dividing by 2^23 puts a full-scale negative sample at magnitude exactly 1.
                    const double v = sample(ch, static_cast<std::uint32_t>(frame)) / 8388608.0;
                    // Peak is taken over every channel of the lane together, so a lane gives one
                    // peak, not one per channel.
                    peak = std::max(peak, std::abs(v));
                    squares += v * v;
                }
            lane.peak[static_cast<size_t>(c)] = static_cast<float>(peak);
            // The mean covers frames times channels: a stereo lane over a 50-frame column divides
            // by 100 squares.
            lane.rms[static_cast<size_t>(c)] = static_cast<float>(std::sqrt(squares / (double(to - from) * lane.channels)));
        }
    // Marked finished so it compares equal to a computation that ran to the end.
    expected.columnsDone = expected.columns;
    return expected;
}

void expectSameOverview(const RecordingOverview& got, const RecordingOverview& expected)
{
    // Sizes are asserted first so a mismatch stops the check before the loops index past either
    // overview's lanes or columns.
    ASSERT_EQ(got.columns, expected.columns);
    ASSERT_EQ(got.columnsDone, expected.columnsDone);
    ASSERT_EQ(got.lanes.size(), expected.lanes.size());
    EXPECT_EQ(got.markers, expected.markers);
    for (size_t l = 0; l < got.lanes.size(); ++l)
    {
        EXPECT_EQ(got.lanes[l].name, expected.lanes[l].name);
        for (int c = 0; c < got.columns; ++c)
        {
            // A tolerance of 1e-6 allows for float rounding of values at most 1 in magnitude.
            ASSERT_NEAR(got.lanes[l].peak[size_t(c)], expected.lanes[l].peak[size_t(c)], 1e-6) << "lane " << l << " column " << c;
            ASSERT_NEAR(got.lanes[l].rms[size_t(c)], expected.lanes[l].rms[size_t(c)], 1e-6) << "lane " << l << " column " << c;
        }
    }
}

juce::File cacheFolder()
{
    return TestSupport::makeTempFolder("overview-cache");
}
} // namespace

TEST(Overview, EveryLaneOfASplitRecordingMatchesItsSamples)
{
    struct Case
    {
        const char* what;
        int channels;
        std::uint32_t frames, framesPerPart;
        int columns;
    };
    // Columns that straddle the part boundaries, more columns than frames, stereo and multitrack.
    const Case cases[] = {
        { "14 tracks in three parts", 14, 30001, 10007, 97 },
        { "stereo, one part", 2, 5000, 5000, 64 },
        { "fewer frames than columns", 2, 40, 40, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto root = TestSupport::makeTempFolder("overview-lanes");
        // Markers at frame 10 and at the middle, so the marker list is compared too.
        const auto recording = writeRecording(root, c.channels, c.frames, c.framesPerPart, { 10, c.frames / 2 });
        OverviewComputation computation(recording, c.columns);
        // An empty Control: nothing asks it to stop, so one run must reach the end.
        ASSERT_EQ(computation.run({}), OverviewComputation::Result::complete);
        expectSameOverview(computation.getOverview(), expectedOverview(recording, c.columns));
    }
    const auto root = TestSupport::makeTempFolder("overview-names");
    const auto names = RecordingOverview::emptyFor(writeRecording(root, 14, 100, 100), 10).lanes;
    juce::StringArray laneNames;
    for (const auto& lane : names)
        laneNames.add(lane.name);
    // Fourteen channels become nine lanes, so some lanes hold more than one channel.
    EXPECT_EQ(laneNames.joinIntoString(","), "Stereo Mix,Mic 1,Mic 2,Mic 3,Mic 4,USB,TRRS,Bluetooth,Sounds");
}

TEST(Overview, StoppedBetweenBlocksItGoesOnWhereItStoppedAndEndsTheSame)
{
    const auto root = TestSupport::makeTempFolder("overview-resume");
    // Three whole blocks and 123 frames more, so the last block is partial.
    const auto recording = writeRecording(root, 14, 3 * OverviewComputation::kBlockFrames + 123, 20000);
    OverviewComputation computation(recording, 50);
    int asked = 0;
    std::uint64_t bytes = 0;
    OverviewComputation::Control control;
    // Every second question says stop, so each run gives up a few blocks in, and the loop restarts
    // it until it ends.
    control.shouldStop = [&asked] { return ++asked % 2 == 0; };
    control.sourceRead = [&bytes](std::uint64_t b) { bytes += b; };
    int stops = 0;
    auto result = computation.run(control);
    // The cap of 100 keeps the loop finite if a run keeps stopping without ever completing.
    while (result == OverviewComputation::Result::stopped && stops < 100)
    {
        ++stops;
        result = computation.run(control);
    }
    ASSERT_EQ(result, OverviewComputation::Result::complete);
    EXPECT_GE(stops, 3);
    // The sum of reported reads equals one pass, so a resumed run starts after what it had read,
    // not before.
    EXPECT_EQ(bytes, audioBytes(recording)) << "a stop must not read anything twice";
    expectSameOverview(computation.getOverview(), expectedOverview(recording, 50));
}

TEST(Overview, TheCardIsReadOnceASecondLookReadsNothingAndAChangedFileIsReadAgain)
{
    const auto root = TestSupport::makeTempFolder("overview-once");
    auto recording = writeRecording(root, 14, 40000, 15000, { 5 });
    // A cache of 1 MiB, ample for the overviews stored here.
    OverviewCache cache(cacheFolder(), 1 << 20);

    const auto look = [&](const RecordingInfo& r) {
        auto worker = std::make_unique<OverviewWorker>(r, &cache, 200, nullptr);
        EXPECT_TRUE(worker->waitUntilDone(20000));
        return worker;
    };

    const auto first = look(recording);
    EXPECT_EQ(first->getState(), OverviewWorker::State::complete);
    EXPECT_FALSE(first->cameFromCache());
    EXPECT_EQ(first->getBytesRead(), audioBytes(recording));

    const auto second = look(recording);
    EXPECT_TRUE(second->cameFromCache());
    EXPECT_EQ(second->getBytesRead(), 0u);
    expectSameOverview(second->getOverview(), first->getOverview());

    // Another number of columns is another picture.
    auto other = std::make_unique<OverviewWorker>(recording, &cache, 100, nullptr);
    ASSERT_TRUE(other->waitUntilDone(20000));
    EXPECT_FALSE(other->cameFromCache());

    // The last part written again (as a card swapped for another with the same names).
    const auto lastPart = juce::File(recording.files[recording.files.size() - 1]);
    juce::Thread::sleep(20);
    // Five seconds ahead leaves no doubt that the part's modification time differs from the one
    // stored; the recording is then discovered again so the new time is seen.
    ASSERT_TRUE(lastPart.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5)));
    recording = ExportTest::discoverOne(root);
    const auto third = look(recording);
    EXPECT_FALSE(third->cameFromCache());
    EXPECT_EQ(third->getBytesRead(), audioBytes(recording));
}

TEST(Overview, AnOverviewOfFilesChangedWhileReadIsNotKept)
{
    const auto root = TestSupport::makeTempFolder("overview-changed");
    const auto recording = writeRecording(root, 2, 4000, 4000);
    OverviewComputation computation(recording, 10);
    ASSERT_EQ(computation.run({}), OverviewComputation::Result::complete);
    ASSERT_TRUE(juce::File(recording.files[0]).setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(9)));
    OverviewCache cache(cacheFolder(), 1 << 20);
    // The files changed after the computation, so store refuses the overview and find then finds
    // nothing.
    EXPECT_FALSE(cache.store(recording, computation.getOverview()));
    RecordingOverview found;
    EXPECT_FALSE(cache.find(recording, 10, found));
}

TEST(Overview, BeyondItsSizeTheCacheDropsTheEntriesUsedLongestAgo)
{
    const auto folder = cacheFolder();
    std::vector<RecordingInfo> recordings;
    std::vector<RecordingOverview> overviews;
    for (int i = 0; i < 3; ++i)
    {
        recordings.push_back(writeRecording(TestSupport::makeTempFolder("overview-bound-" + juce::String(i)), 14, 2000, 2000));
        OverviewComputation computation(recordings.back(), 100);
        ASSERT_EQ(computation.run({}), OverviewComputation::Result::complete);
        overviews.push_back(computation.getOverview());
    }
    // Room for two entries, not three.
    OverviewCache probe(folder, 1 << 30);
    ASSERT_TRUE(probe.store(recordings[0], overviews[0]));
    const auto entryBytes = folder.findChildFiles(juce::File::findFiles, false, "*.overview")[0].getSize();
    folder.deleteRecursively();

    // Room for two and a half entries: with entries of 10000 bytes the limit is 25000, so a third
    // entry forces one out.
    OverviewCache cache(folder, entryBytes * 2 + entryBytes / 2);
    RecordingOverview found;
    ASSERT_TRUE(cache.store(recordings[0], overviews[0]));
    // More than a second between uses keeps their order distinct even where times are kept to the
    // second.
    juce::Thread::sleep(1100);
    ASSERT_TRUE(cache.store(recordings[1], overviews[1]));
    juce::Thread::sleep(1100);
    ASSERT_TRUE(cache.find(recordings[0], 100, found)); // used again: now the newest
    juce::Thread::sleep(1100);
    ASSERT_TRUE(cache.store(recordings[2], overviews[2]));

    EXPECT_TRUE(cache.find(recordings[0], 100, found));
    // Recording 1 was used longest ago once recording 0 was looked up again, so it is the one
    // dropped.
    EXPECT_FALSE(cache.find(recordings[1], 100, found));
    EXPECT_TRUE(cache.find(recordings[2], 100, found));
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.overview").size(), 2);
}

TEST(Overview, AnExportStopsTheOverviewAtOnceAndItGoesOnAfterwards)
{
    const auto root = TestSupport::makeTempFolder("overview-yield");
    // One part of 400000 frames over 14 channels, 16800000 bytes, long enough to stop in the
    // middle.
    const auto recording = writeRecording(root, 14, 400000, 400000);
    std::atomic<int> changes { 0 };
    // The export begins at the overview's first report, in the middle of its
    // pass: the pass is far quicker than anything this thread could time.
    std::atomic<bool> exportBegun { false };
    std::unique_ptr<CardUse::ExportScope> exportRunning;
    // The callback creates the ExportScope itself, so the export begins while the pass is still
    // running.
    OverviewWorker worker(recording, nullptr, 300, [&] {
        ++changes;
        if (! exportBegun.load())
        {
            exportRunning = std::make_unique<CardUse::ExportScope>();
            exportBegun = true;
        }
    });
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return exportBegun.load(); }, 10000));

    ASSERT_TRUE(TestSupport::pumpUntil([&] { return worker.getState() == OverviewWorker::State::waitingForExport
                                                 || worker.getState() == OverviewWorker::State::complete; },
                                      10000));
    // The worker must be waiting, not complete: it noticed the export before reading to the end.
    ASSERT_EQ(worker.getState(), OverviewWorker::State::waitingForExport) << "the overview finished while an export ran";
    const auto readWhenStopped = worker.getBytesRead();
    EXPECT_LT(readWhenStopped, audioBytes(recording));
    juce::Thread::sleep(300);
    // Over 300 ms of running export, the byte count must not move.
    EXPECT_EQ(worker.getBytesRead(), readWhenStopped) << "the overview read the card while an export ran";
    // Ending the scope lets the worker resume, and the total must still be one pass over the card.
    exportRunning.reset();

    ASSERT_TRUE(worker.waitUntilDone(20000));
    EXPECT_EQ(worker.getState(), OverviewWorker::State::complete);
    EXPECT_EQ(worker.getBytesRead(), audioBytes(recording));
}

TEST(Overview, AnExportHoldsTheCardWhileItRuns)
{
    const auto root = TestSupport::makeTempFolder("overview-export-scope");
    const auto recording = writeRecording(root, 2, 20000, 20000);
    ExportControl control;
    // Starts true and is ANDed at every progress report, so a single report made without the
    // export flag set leaves it false.
    bool seenRunning = true;
    control.progress = [&seenRunning](float) { seenRunning = seenRunning && CardUse::isExportRunning(); };
    EXPECT_FALSE(CardUse::isExportRunning());
    ASSERT_TRUE(PodcastExport::exportRecording(TestSupport::makeTempFolder("overview-export-out"), recording, "Take",
                                               ExportTest::wavSettings(), control));
    EXPECT_TRUE(seenRunning);
    // The export clears the flag when it returns.
    EXPECT_FALSE(CardUse::isExportRunning());
}

// The measure of a run of frames gives the same integers whichever loop the
// processor runs: full scale both ways, silence, one frame, long runs.
TEST(Overview, TheMeasureOfARunIsTheSameInTheVectorAndThePlainLoop)
{
    constexpr int kChannels = 14;
    struct Case
    {
        const char* what;
        int frames;
        std::function<std::int32_t(int frame, int channel)> value;
    };
    // Each case covers a value pattern at its edges: both full-scale signs, all zeros, a single
    // frame, hashed samples scaled per channel, and values spread over the whole 24-bit range.
    const Case cases[] = {
        { "full scale, both signs", 300, [](int f, int ch) { return (f + ch) % 2 == 0 ? -8388608 : 8388607; } },
        { "silence", 64, [](int, int) { return 0; } },
        { "one frame", 1, [](int, int ch) { return -1000 * (ch + 1); } },
        { "a block of hashed samples", 4096, [](int f, int ch) { return OverviewTest::sample(ch, std::uint32_t(f)) * (ch + 1); } },
        { "the longest run", 16384, [](int f, int ch) { return (f * 7919 + ch * 104729) % 16777216 - 8388608; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Exactly the frames: a load past the last one would be caught by the sanitizer builds.
        std::vector<std::uint8_t> bytes(static_cast<size_t>(c.frames * kChannels * 3) + SourceBlockReader::kSlackBytes);
        for (int f = 0; f < c.frames; ++f)
            for (int ch = 0; ch < kChannels; ++ch)
            {
                // The cast keeps the two's-complement bits; the low three bytes go little-endian,
                // so -1000 is stored as 18 FC FF.
                const auto v = static_cast<std::uint32_t>(c.value(f, ch));
                auto* p = bytes.data() + 3 * (f * kChannels + ch);
                p[0] = std::uint8_t(v);
                p[1] = std::uint8_t(v >> 8);
                p[2] = std::uint8_t(v >> 16);
            }
        std::int32_t peak[kChannels], plainPeak[kChannels];
        std::int64_t squares[kChannels], plainSquares[kChannels];
        // The same bytes are measured twice, once by the default loop and once with the last
        // argument false, and every peak and sum of squares must agree as integers.
        OverviewMeasure::measureRun(kChannels, bytes.data(), c.frames, peak, squares);
        OverviewMeasure::measureRun(kChannels, bytes.data(), c.frames, plainPeak, plainSquares, false);
        for (int ch = 0; ch < kChannels; ++ch)
        {
            EXPECT_EQ(peak[ch], plainPeak[ch]) << "channel " << ch;
            EXPECT_EQ(squares[ch], plainSquares[ch]) << "channel " << ch;
        }
        if (c.frames == 300)
        {
            // -8388608 has magnitude 8388608, one more than 8388607, so it must be the peak of
            // channel 0.
            EXPECT_EQ(plainPeak[0], 8388608) << "a full-scale negative sample is the largest magnitude";
        }
    }
}
