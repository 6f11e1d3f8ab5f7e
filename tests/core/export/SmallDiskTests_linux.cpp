// Exports onto a disk too small for them, swept over the free space: every
// run either succeeds with whole files or fails, says the disk is full and
// leaves nothing behind; a re-export that runs out of room leaves the
// earlier export as it was.

#include "FuseCardSupport.h"

#include <sys/statvfs.h>

#include <iostream>

using namespace ExportTest;

namespace
{
constexpr std::uint32_t kFrames = 4800; // 0.1 s: a few hundred KiB for 14 channels
constexpr int kImageKiB = 640;
constexpr int kSweepSteps = 24;

constexpr const char* kFillerName = "filler.bin";

// A fresh FAT image of a few hundred KiB (2 KiB clusters: with smaller ones
// fusefat reports no free space at all), mounted through fusefat; a filler file sets how much of it is free. Outputs go to
// its root: fusefat mixes up the clusters of a sub-folder that grows while
// files in it are written, which no real card does.
class SmallDisk
{
public:
    explicit SmallDisk(const juce::File& work)
    {
        static int disks = 0;
        const auto name = "disk" + juce::String(++disks);
        image = work.getChildFile(name + ".img");
        if (run({ "mkfs.vfat", "-C", image.getFullPathName(), juce::String(kImageKiB) }) == 0)
            mount = std::make_unique<FuseMount>(image, work.getChildFile(name), false);
    }

    ~SmallDisk()
    {
        mount.reset();
        image.deleteFile();
    }

    bool mounted() const { return mount != nullptr && mount->mounted; }
    const juce::File& root() const { return mount->point; }

    std::int64_t freeBytes() const
    {
        struct statvfs info {};
        statvfs(root().getFullPathName().toRawUTF8(), &info);
        return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    }

    // Grows the filler until only about bytes are free.
    bool leaveFree(std::int64_t bytes)
    {
        const auto filler = root().getChildFile(kFillerName);
        filler.deleteFile();
        const auto surplus = freeBytes() - bytes;
        if (surplus <= 0)
            return true;
        juce::FileOutputStream out(filler);
        if (! out.openedOk())
            return false;
        const juce::MemoryBlock zeros(64 * 1024, true);
        for (std::int64_t left = surplus; left > 0;)
        {
            const auto n = std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.getSize()));
            if (! out.write(zeros.getData(), static_cast<size_t>(n)))
                return false;
            left -= n;
        }
        out.flush();
        return out.getStatus().wasOk();
    }

private:
    juce::File image;
    std::unique_ptr<FuseMount> mount;
};

// Every file in folder but the filler, hidden ones included.
juce::Array<juce::File> everyFile(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    files.removeIf([](const juce::File& f) { return f.getFileName() == kFillerName; });
    return files;
}

std::map<juce::String, juce::MemoryBlock> snapshot(const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : everyFile(folder))
        files[file.getFileName()] = fileBytes(file);
    return files;
}

// The frames ffmpeg decodes from every output, per track, summed over split parts.
void expectWholeOutputs(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                        const ExportSettings& settings)
{
    const auto planned = PodcastExport::plannedOutputFiles(folder, recording, baseName, settings);
    juce::StringArray expectedNames, names;
    for (const auto& file : planned)
        expectedNames.add(file.getFileName());
    for (const auto& file : everyFile(folder))
        names.add(file.getFileName());
    expectedNames.sort(false);
    names.sort(false);
    EXPECT_EQ(names, expectedNames) << "exactly the outputs, no temporary file";

    const auto tracks = PodcastExport::trackLayout(recording.channels);
    std::vector<std::int64_t> frames(tracks.size(), 0);
    std::vector<size_t> cues(tracks.size(), 0);
    for (int i = 0; i < planned.size(); ++i)
    {
        const auto t = static_cast<size_t>(i) % tracks.size();
        const auto& file = planned[i];
        // The chapters and label files after the audio: whole when they parse.
        if (file.getFileName().endsWith(".chapters.json"))
        {
            EXPECT_TRUE(juce::JSON::parse(file.loadFileAsString())["chapters"].isArray()) << file.getFileName();
            continue;
        }
        if (file.getFileName().endsWith(".labels.txt"))
        {
            EXPECT_EQ(juce::StringArray::fromLines(file.loadFileAsString().trimEnd()).size(), recording.getTotalMarkers());
            continue;
        }
        if (settings.format == 2)
        {
            frames[t] += ffmpegDecodedFrames(file, tracks[t].channels);
            continue;
        }
        auto values = probe(file);
        EXPECT_EQ(values["channels"].getIntValue(), tracks[t].channels) << file.getFileName();
        frames[t] += values["duration_ts"].getLargeIntValue();
        cues[t] += readCue(file).positions.size();
    }
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        EXPECT_EQ(frames[t], static_cast<std::int64_t>(recording.totalFrames)) << "track" << tracks[t].suffix;
        if (settings.format != 2)
        {
            EXPECT_EQ(cues[t], static_cast<size_t>(recording.getTotalMarkers())) << "track" << tracks[t].suffix;
        }
    }
}

struct Sweep
{
    const char* name;
    int channels;
    ExportSettings settings;
};

ExportSettings makeSettings(int format, int loudness, bool rf64, std::uint32_t frameLimit)
{
    ExportSettings settings;
    settings.format = format;
    settings.loudnessTarget = loudness;
    settings.save64Bit = rf64;
    settings.frameLimit = frameLimit;
    return settings;
}

RecordingInfo writeRecording(const juce::File& card, int channels, std::uint32_t frames, std::uint32_t seed)
{
    CardFixture::Recording r;
    r.channels = channels;
    r.frames = frames;
    r.seed = seed;
    r.markers = { 1000, 3000 };
    card.deleteRecursively();
    EXPECT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(card).getChildFile("REC0001A.WAV"), r));
    forgetUserData();
    return discoverOne(card);
}
} // namespace

TEST(SmallDisk, EveryExportEitherSucceedsWholeOrFailsLeavingNothing)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "small-disk tests skipped: " << reason;
    const auto work = TestSupport::makeTempFolder("small-disk");
    if (! SmallDisk(work).mounted())
        GTEST_SKIP() << "small-disk tests skipped: fusefat could not mount here";

    const Sweep sweeps[] = {
        { "normalised WAV", 14, makeSettings(1, -16, false, 0) },
        { "split WAV", 2, makeSettings(1, 1, false, 1700) },
        { "RF64", 14, makeSettings(1, 1, true, 0) },
        { "normalised MP3", 14, makeSettings(2, -16, false, 0) },
    };
    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE(sweep.name);
        const auto recording = writeRecording(work.getChildFile("card"), sweep.channels, kFrames, 1);

        // With room to spare: whole files, and what they take.
        std::int64_t needed = 0;
        ExportResult result;
        {
            SmallDisk disk(work);
            ASSERT_TRUE(disk.mounted());
            const auto freeBefore = disk.freeBytes();
            ASSERT_TRUE(PodcastExport::exportRecording(disk.root(), recording, "Sweep", sweep.settings, {}, result))
                << result.message;
            expectWholeOutputs(disk.root(), recording, "Sweep", sweep.settings);
            needed = freeBefore - disk.freeBytes();
        }

        int succeeded = 0, failed = 0;
        // From a full disk to a quarter more than the finished files take,
        // which leaves room for a normalised export's mix copy too.
        for (int step = 0; step <= kSweepSteps + kSweepSteps / 4; ++step)
        {
            const auto room = needed * step / kSweepSteps;
            SCOPED_TRACE("free bytes " + juce::String(room));
            SmallDisk disk(work);
            ASSERT_TRUE(disk.mounted());
            ASSERT_TRUE(disk.leaveFree(room));
            if (PodcastExport::exportRecording(disk.root(), recording, "Sweep", sweep.settings, {}, result))
            {
                ++succeeded;
                expectWholeOutputs(disk.root(), recording, "Sweep", sweep.settings);
            }
            else
            {
                ++failed;
                EXPECT_TRUE(result.message.contains("the disk is full")) << result.message;
                const auto left = everyFile(disk.root());
                EXPECT_TRUE(left.isEmpty()) << left[0].getFileName() << " left behind";
            }
        }
        EXPECT_GT(failed, kSweepSteps / 2) << "the sweep reached disks too small for the export";
        std::cout << sweep.name << ": " << succeeded << " whole, " << failed << " refused of " << succeeded + failed
                  << " (" << needed << " bytes needed)" << std::endl;
    }
}

TEST(SmallDisk, AReExportThatRunsOutOfRoomLeavesTheEarlierExportByteForByte)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "small-disk tests skipped: " << reason;
    const auto work = TestSupport::makeTempFolder("small-disk-again");

    for (const auto& settings : { makeSettings(1, 1, false, 0), makeSettings(2, -16, false, 0) })
    {
        SCOPED_TRACE(settings.format == 1 ? "WAV" : "MP3");
        SmallDisk disk(work);
        if (! disk.mounted())
            GTEST_SKIP() << "small-disk tests skipped: fusefat could not mount here";
        const auto earlier = writeRecording(work.getChildFile("card"), 14, kFrames / 2, 1);
        ExportResult result;
        ASSERT_TRUE(PodcastExport::exportRecording(disk.root(), earlier, "Show", settings, {}, result)) << result.message;
        const auto before = snapshot(disk.root());
        // Nine tracks, the chapters file and, beside WAV, the label file.
        ASSERT_EQ(before.size(), settings.format == 1 ? 11u : 10u);

        const auto longer = writeRecording(work.getChildFile("card"), 14, kFrames, 2);
        ASSERT_TRUE(disk.leaveFree(8 * 1024));
        EXPECT_FALSE(PodcastExport::exportRecording(disk.root(), longer, "Show", settings, {}, result));
        EXPECT_TRUE(result.message.contains("the disk is full")) << result.message;
        EXPECT_TRUE(snapshot(disk.root()) == before) << "the earlier export is untouched";
    }
}

TEST(SmallDisk, TheCommandLineSaysTheDiskIsFull)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "small-disk tests skipped: " << reason;
    const auto work = TestSupport::makeTempFolder("small-disk-cli");
    SmallDisk disk(work);
    if (! disk.mounted())
        GTEST_SKIP() << "small-disk tests skipped: fusefat could not mount here";

    const auto card = work.getChildFile("card");
    writeRecording(card, 14, kFrames, 1);
    ASSERT_TRUE(disk.leaveFree(16 * 1024));
    juce::String output;
    const int code = run({ tool("moravox-export", "moravox-export").getFullPathName(), "export", card.getFullPathName(), "0",
                           disk.root().getFullPathName(), "Full" },
                         &output);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains("the disk is full")) << output;
    EXPECT_TRUE(everyFile(disk.root()).isEmpty());
}

// Reading the card once keeps a local copy of the mix in the user's cache.
// A cache on a disk without room for it makes the export read the card
// twice instead of failing when the copy fills the disk.
TEST(SmallDisk, ACacheWithoutRoomForTheMixCopyMakesTheExportReadTheCardTwice)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "small-disk tests skipped: " << reason;
    const auto work = TestSupport::makeTempFolder("small-cache");
    SmallDisk cache(work);
    if (! cache.mounted())
        GTEST_SKIP() << "small-disk tests skipped: fusefat could not mount here";

    const auto recording = writeRecording(work.getChildFile("card"), 14, kFrames, 3);
    const auto out = work.getChildFile("out");
    ASSERT_TRUE(out.createDirectory());
    const juce::String previous = getenv("XDG_CACHE_HOME") != nullptr ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", cache.root().getFullPathName().toRawUTF8(), 1);
    ExportResult result;
    const bool exported = PodcastExport::exportRecording(out, recording, "Ep", makeSettings(2, -16, false, 0), {}, result);
    if (previous.isEmpty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", previous.toRawUTF8(), 1);

    ASSERT_TRUE(exported) << result.message;
    EXPECT_GE(result.cardBytesRead, 2 * static_cast<std::uint64_t>(recording.dataBytes)) << "the card was read twice";
    expectWholeOutputs(out, recording, "Ep", makeSettings(2, -16, false, 0));
    for (const auto& file : cache.root().findChildFiles(juce::File::findFiles, true, "*"))
        ADD_FAILURE() << "left in the cache: " << file.getFullPathName();
}
