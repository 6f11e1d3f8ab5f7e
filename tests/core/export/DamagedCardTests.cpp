// Card files made to break the reader: each is refused, or read within its
// bounds, quickly and without allocating what its header claims.

#include "ExportTestSupport.h"

#include <sys/stat.h>

#include <chrono>

using namespace ExportTest;

namespace
{
// Little-endian bytes built up piece by piece.
struct Bytes
{
    // The bytes in the order they were appended. Callers take this string as the finished file or
    // chunk body.
    std::string data;

    // Appends exactly four characters, so four-letter names such as "fmt " need their trailing
    // space.
    Bytes& id(const char* text) { data.append(text, 4); return *this; }
    // Takes a 32-bit value but writes only its low two bytes, low byte first. Callers mask values
    // that would not fit.
    Bytes& u16(std::uint32_t v) { for (int i = 0; i < 2; ++i) data.push_back(char(v >> (8 * i))); return *this; }
    Bytes& u32(std::uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back(char(v >> (8 * i))); return *this; }
    Bytes& u64(std::uint64_t v) { for (int i = 0; i < 8; ++i) data.push_back(char(v >> (8 * i))); return *this; }
    Bytes& raw(const std::string& more) { data += more; return *this; }
    Bytes& zeros(size_t count) { data.append(count, '\0'); return *this; }
    // A chunk whose size field says claimed, whatever the body holds.
    Bytes& chunk(const char* name, std::uint32_t claimed, const std::string& body) { return id(name).u32(claimed).raw(body); }
    // The size field counts only the body. An odd-sized body gets a zero pad byte after it, as
    // RIFF requires; the 13-byte labl body below gets one.
    Bytes& chunk(const char* name, const std::string& body)
    {
        chunk(name, static_cast<std::uint32_t>(body.size()), body);
        if (body.size() & 1)
            data.push_back('\0');
        return *this;
    }
};

// PCM format tag 1 at 48000 Hz, with a byte rate of 48000 times blockAlign. fmtBody(2, 6)
// describes stereo 24-bit audio: 6 bytes per frame, 288000 bytes per second.
std::string fmtBody(std::uint32_t channels, std::uint32_t blockAlign, std::uint32_t bits = 24)
{
    return Bytes().u16(1).u16(channels).u32(48000).u32(48000 * blockAlign).u16(blockAlign).u16(bits).data;
}

// An INFO list body holding an ICRD chunk with the fixture's creation text for the given part.
// Different parts give different texts.
std::string creationList(char part = 'A')
{
    CardFixture::Recording r;
    r.part = part;
    const auto text = CardFixture::makeCreationText(r);
    return Bytes().id("INFO").chunk("ICRD", std::string(text.begin(), text.end())).data;
}

// Six bytes per frame, matching fmtBody(2, 6), so 100 frames take 600 bytes. The i*7 pattern keeps
// the samples from being all zero.
std::string stereoFrames(int frames)
{
    std::string data;
    for (int i = 0; i < frames * 6; ++i)
        data.push_back(char(i * 7));
    return data;
}

// The RIFF size field is left at 0 in every case built from this head.
Bytes riffHead() { return Bytes().id("RIFF").u32(0).id("WAVE"); }

// An RF64 head whose "ds64" holds the given sizes.
Bytes rf64Head(std::uint64_t riffSize, std::uint64_t dataSize)
{
    // The ds64 body holds the riff size, the data size, a sample count of 0 and a table length of
    // 0: 28 bytes.
    return Bytes().id("RF64").u32(0xFFFFFFFF).id("WAVE").chunk("ds64", Bytes().u64(riffSize).u64(dataSize).u64(0).u32(0).data);
}

// One hostile file and the expected verdict. The fields after accepted are checked only when it is
// true.
struct Case
{
    const char* name;
    std::string bytes;
    bool accepted;
    std::uint32_t frames;  // when accepted
    bool cutShort;         // when accepted
    size_t markers;        // when accepted
    // Expected to be true only when the reader takes the creation text from an intact LIST chunk.
    bool dated = false;    // the creation text was taken
};

std::vector<Case> hostileCases()
{
    const auto fmt = fmtBody(2, 6);
    const auto list = creationList();
    const auto frames100 = stereoFrames(100);
    // A cue chunk whose count claims 0xFFFFFFFF points, followed by a single 24-byte point (id 0,
    // position 10, in "data", sample offset 10). Expecting one marker shows the count is bounded
    // by the chunk's real size.
    const std::string cueOnePoint = Bytes().u32(0xFFFFFFFF).u32(0).u32(10).id("data").u32(0).u32(0).u32(10).data;
    // Worked numbers: 65535 channels times 3 bytes is 196605, masked to a block align of 65533. A
    // "data" chunk claiming 6000 bytes over 600 real ones yields 100 frames and is cut short. 602
    // bytes under 0xFFFFFFFF yield 100 whole frames. "fmt of 1 KiB" is 16 plus 1008 bytes.
    return {
        { "fmt claims 4 GiB", riffHead().chunk("fmt ", 0xFFFFFFFF, fmt).data, false, 0, false, 0 },
        { "fmt past the end", riffHead().chunk("fmt ", 60000, fmt).data, false, 0, false, 0 },
        { "fmt of 2 bytes", riffHead().chunk("fmt ", std::string("\x01\x00", 2)).chunk("data", frames100).data, false, 0, false, 0 },
        { "fmt of 1 KiB", riffHead().chunk("fmt ", fmt + std::string(1008, '\0')).chunk("data", frames100).data, false, 0, false, 0 },
        { "0 channels", riffHead().chunk("fmt ", fmtBody(0, 0)).chunk("data", frames100).data, false, 0, false, 0 },
        { "65535 channels", riffHead().chunk("fmt ", fmtBody(65535, 65535u * 3u & 0xFFFF)).chunk("data", frames100).data, false, 0, false, 0 },
        { "block align 0", riffHead().chunk("fmt ", fmtBody(2, 0)).chunk("data", frames100).data, false, 0, false, 0 },
        // The scan ends at the damage, so the samples behind it are not found.
        { "junk chunk of 0xFFFFFFFF before the data",
          riffHead().chunk("fmt ", fmt).chunk("JUNK", 0xFFFFFFFF, "").chunk("data", frames100).data, true, 0, false, 0 },
        { "data past the end", riffHead().chunk("fmt ", fmt).chunk("LIST", list).chunk("data", 6000, frames100).data,
          true, 100, true, 0, true },
        { "data of 0xFFFFFFFF", riffHead().chunk("fmt ", fmt).chunk("data", 0xFFFFFFFF, frames100 + "abc").data, true, 100, true, 0 },
        { "odd chunk without its pad at the end",
          riffHead().chunk("fmt ", fmt).chunk("data", frames100).chunk("JUNK", 3, "abc").data, true, 100, false, 0 },
        // "ICRD" ends 4 bytes past its "LIST": its text is not taken.
        { "LIST child overrunning its parent",
          riffHead().chunk("fmt ", fmt).chunk("data", frames100).chunk("LIST", 28, list).data, true, 100, false, 0 },
        { "cue count larger than the chunk",
          riffHead().chunk("fmt ", fmt).chunk("data", frames100).chunk("cue ", cueOnePoint).data, true, 100, false, 1 },
        { "labl without terminator",
          riffHead().chunk("fmt ", fmt).chunk("data", frames100)
                    .chunk("LIST", Bytes().id("adtl").chunk("labl", Bytes().u32(0).raw("01 no end").data).data).data,
          true, 100, false, 0 },
        { "ds64 sizes of 2^63", rf64Head(1ull << 63, 1ull << 63).chunk("fmt ", fmt).chunk("data", 0xFFFFFFFF, frames100).data,
          true, 100, true, 0 },
        { "ds64 claims 4 GiB", Bytes().id("RF64").u32(0xFFFFFFFF).id("WAVE").chunk("ds64", 0xFFFFFFF0, Bytes().u64(1).u64(1).data)
                                   .chunk("fmt ", fmt).chunk("data", 0xFFFFFFFF, frames100).data, false, 0, false, 0 },
        // Found by the riff_discovery fuzzer: a scan for "cue " passing a later
        // "data" took its size, so the listing promised frames the reader never had.
        { "second data chunk past the end",
          riffHead().chunk("fmt ", fmt).chunk("data", frames100).chunk("data", 6000, stereoFrames(20)).data, true, 100, false, 0 },
        { "second data chunk larger than the first",
          riffHead().chunk("fmt ", fmt).chunk("data", stereoFrames(30)).chunk("data", frames100).chunk("cue ", cueOnePoint).data,
          true, 30, false, 1 },
        { "RF64 without ds64 sizes", rf64Head(0, 0).chunk("fmt ", fmt).chunk("data", 0xFFFFFFFF, frames100 + "ab").data,
          true, 100, true, 0 },
    };
}
} // namespace

TEST(DamagedCard, HostileHeadersAreRefusedOrReadWithinTheirBounds)
{
    forgetUserData();
    const auto folder = CardFixture::podcastFolder(TestSupport::makeTempFolder("card-hostile"));
    for (const auto& c : hostileCases())
    {
        SCOPED_TRACE(c.name);
        // Spaces and "^" become underscores, and the ".WAV" extension makes the file look like a
        // card recording.
        const auto file = folder.getChildFile(juce::String(c.name).replaceCharacters(" ^", "__") + ".WAV");
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));

        RecordingInfo info;
        const auto start = std::chrono::steady_clock::now();
        // Timed so that a header claiming gigabytes cannot make the reader allocate or scan that
        // much.
        const bool accepted = RecordingReader::readRecordingInfo(file.getFullPathName(), info);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 250) << "headers only, never what they claim";
        EXPECT_EQ(accepted, c.accepted);
        // A refused file has no info to compare. An unexpected acceptance has already failed
        // above.
        if (! accepted || ! c.accepted)
            continue;
        EXPECT_EQ(info.dateTimeText.isNotEmpty(), c.dated);
        EXPECT_EQ(info.totalFrames, c.frames);
        EXPECT_EQ(info.cutShort, c.cutShort);
        EXPECT_EQ(info.markersPerFile[0].size(), c.markers);
        // The data byte count must never exceed the bytes actually in the file, whatever the
        // headers claim.
        EXPECT_LE(info.dataBytes, static_cast<std::int64_t>(c.bytes.size()));

        // The junk case is accepted with no frames, so there is no sample block to read.
        if (c.frames == 0)
            continue;
        // What the listing promises is what the samples reader delivers.
        SourceBlockReader source;
        // Opened for exactly the listed frame count and read as one block of that size, tying the
        // listing to the samples reader.
        ASSERT_TRUE(source.open(file.getFullPathName(), 0, static_cast<int>(c.frames)));
        EXPECT_TRUE(source.readBlock(static_cast<int>(c.frames)));
    }
}

// A shell, a FIFO and a memory limit: Linux's own.
#if ! JUCE_WINDOWS
TEST(DamagedCard, ListingSkipsFifosAndFoldersAndStaysSmallUnderAMemoryLimit)
{
    const auto exporter = tool("moravox-export", "moravox-export");
    if (! exporter.existsAsFile())
        GTEST_SKIP() << "build the moravox-export target first";
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-hostile-list");
    const auto folder = CardFixture::podcastFolder(root);
    int accepted = 0;
    for (const auto& c : hostileCases())
    {
        // The same hostile files as the previous test. Only the accepted ones should appear in the
        // listing.
        folder.getChildFile(juce::String(c.name).replaceCharacters(" ^", "__") + ".WAV").replaceWithData(c.bytes.data(), c.bytes.size());
        accepted += c.accepted ? 1 : 0;
    }
    // Named like recordings, neither is a file to read: a FIFO would block open() for ever.
    ASSERT_EQ(mkfifo(folder.getChildFile("PIPE0001.WAV").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(folder.getChildFile("DIR00001.WAV").createDirectory());

    // The listing ends, fast, within 512 MiB of address space. The tool gets
    // a settings folder of its own, so its names do not reach other tests.
    const juce::String limit = TestSupport::kSanitized ? "" : "ulimit -v 524288; ";
    juce::String out;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Inside the script, $0 is the exporter, $1 the card and $2 the settings folder. exec replaces
    // the shell, so the limit applies to the tool itself.
    const int exitCode = run({ "sh", "-c", limit + "XDG_CONFIG_HOME=\"$2\" exec \"$0\" list \"$1\"",
                               exporter.getFullPathName(), root.getFullPathName(), root.getChildFile("config").getFullPathName() },
                             &out, 20000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_LT(seconds, 10.0);
    const auto lines = juce::StringArray::fromLines(out.trim());
    // One line per accepted case. The FIFO and the directory add no lines.
    EXPECT_EQ(lines.size(), accepted) << out;
    // The "data past the end" case is the only dated one, and it has 100 frames and is cut short,
    // so it sorts first.
    EXPECT_TRUE(lines[0].endsWith("\t100\t0\tcut-short")) << "the dated one first: " << lines[0];
}
#endif

// Each of three parts claims 2^62 bytes in ds64. Their sum, 3 times 2^62, is beyond the signed
// 64-bit range, yet the totals must come from the bytes actually present.
TEST(DamagedCard, PartsWhoseDs64SizesWouldOverflowASumAreReadAsWhatIsThere)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-ds64-sum");
    const auto folder = CardFixture::podcastFolder(root);
    for (const char part : { 'A', 'B', 'C' })
    {
        // Every part holds 100 real frames under a data size of 0xFFFFFFFF, so each one is cut
        // short.
        const auto bytes = rf64Head(1ull << 62, 1ull << 62).chunk("fmt ", fmtBody(2, 6)).chunk("LIST", creationList(part))
                               .chunk("data", 0xFFFFFFFF, stereoFrames(100)).data;
        // The files share the SUM0001 stem and differ in their part letter. The expected single
        // recording with three files shows they are joined as parts.
        ASSERT_TRUE(folder.getChildFile(juce::String("SUM0001") + part + ".WAV").replaceWithData(bytes.data(), bytes.size()));
    }
    const auto recordings = discover(root);
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].files.size(), 3);
    EXPECT_EQ(recordings[0].totalFrames, 300u);
    // 100 frames of 6 bytes in each part gives 600 bytes, and three parts give 1800. The part
    // start frames follow from the same counts: 0, 100 and 200.
    EXPECT_EQ(recordings[0].dataBytes, 1800);
    EXPECT_TRUE(recordings[0].cutShort);
    EXPECT_EQ(recordings[0].startFramePerFile, (std::vector<std::uint32_t> { 0, 100, 200 }));
}
