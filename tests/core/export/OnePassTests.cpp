// A normalised export that reads the card once must write exactly what the
// measuring pass followed by the writing pass writes.

#include "ExportTestSupport.h"
#include "support/TestPlatform.h"

#include "podcasts/Mp3Output.h"
#include "storage/TransferFileCleanUp.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>

using namespace ExportTest;

namespace
{
// One synthetic card recording: frames is the total length, framesPerPart is how many frames each
// card file holds before the recording continues in the next, markers are frame positions, and
// expectLimiter is what both exports must report as limiterUsed.
struct Source
{
    const char* name;
    int channels;
    bool floatSamples;
    double levelDb;
    CardFixture::Signal signal;
    std::uint32_t frames;
    std::uint32_t framesPerPart;
    std::vector<std::uint32_t> markers;
    bool expectLimiter;
};

// Clears user data first so that nothing from an earlier case carries over, writes the recording
// as 24-bit integer or 32-bit float parts into the card's podcast folder under "REC", then returns
// the single recording that discovery finds there.
RecordingInfo writeSource(const juce::File& root, const Source& s)
{
    forgetUserData();
    CardFixture::Recording r;
    r.channels = s.channels;
    r.floatSamples = s.floatSamples;
    r.bitsPerSample = s.floatSamples ? 32 : 24;
    r.levelDb = s.levelDb;
    r.signal = s.signal;
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(root), "REC", r, s.frames, s.framesPerPart, s.markers);
    return discoverOne(root);
}

// Format 1 is the WAV export and format 2 the MP3 export, as the format table and the folder
// naming below use them. The bitrate is fixed so that both runs of a pair encode with identical
// settings.
ExportSettings normalised(int format, int target)
{
    ExportSettings settings;
    settings.format = format;
    settings.loudnessTarget = target;
    settings.mp3Bitrate = 128;
    return settings;
}

// Lists only the folder's direct files and sorts them, so the one-pass and two-pass listings can
// be compared index by index.
juce::Array<juce::File> filesIn(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    files.sort();
    return files;
}

// Reads the rchar counter from Linux's /proc/self/io, which is the total number of bytes this
// process has read so far. Only the difference between two calls is meaningful.
juce::int64 bytesReadSoFar()
{
    const auto text = juce::File("/proc/self/io").loadFileAsString();
    return text.fromFirstOccurrenceOf("rchar:", false, false).trim().getLargeIntValue();
}
} // namespace

TEST(OnePassExport, FilesAreByteIdenticalToTheTwoPassExport)
{
    // Besides plain stereo, float and near-silent input, the multitrack case puts markers at 39999
    // and 40000, on both sides of the boundary between its first and second 40,000-frame card
    // parts. The limiter case uses a quieter level with peaks, and it is the only case that
    // expects the limiter.
    const std::vector<Source> sources = {
        { "stereo", 2, false, -20.0, CardFixture::Signal::sine, 96000, 96000, { 4000, 50000 }, false },
        { "multitrack in parts", 14, false, -20.0, CardFixture::Signal::sine, 96000, 40000, { 100, 39999, 40000, 90000 }, false },
        { "float", 2, true, -18.0, CardFixture::Signal::pattern, 72000, 72000, {}, false },
        { "silent mix", 14, false, -400.0, CardFixture::Signal::sine, 48000, 48000, { 10 }, false },
        { "limiter engaged", 14, false, -30.0, CardFixture::Signal::sinePeaks, 72000, 30000, { 20000 }, true },
    };
    struct Format { const char* name; ExportSettings settings; };
    auto split64 = normalised(1, -14);
    // With this limit, a 96,000-frame source spans four parts: three of 25,000 frames and one of
    // 21,000.
    split64.frameLimit = 25000; // parts of 25,000 frames
    auto rf64 = normalised(1, -16);
    rf64.save64Bit = true;
    const std::vector<Format> formats = { { "wav", normalised(1, -14) }, { "mp3", normalised(2, -16) },
                                          { "wav split", split64 }, { "wav rf64", rf64 } };

    // Each source gets its own temporary folder, so one recording's card files never mix with
    // another's.
    for (const auto& source : sources)
    {
        const auto root = TestSupport::makeTempFolder(juce::String("one-pass-") + source.name);
        const auto recording = writeSource(root, source);
        for (const auto& format : formats)
        {
            SCOPED_TRACE(juce::String(source.name) + ", " + format.name);
            const auto oneFolder = root.getChildFile(juce::String("one ") + format.name);
            const auto twoFolder = root.getChildFile(juce::String("two ") + format.name);
            oneFolder.createDirectory();
            twoFolder.createDirectory();
            // The first export uses the settings as built. The copy forces singleCardPass off, so
            // it takes the measuring pass followed by the writing pass.
            auto two = format.settings;
            two.singleCardPass = false;
            ExportResult oneResult, twoResult;
            ASSERT_TRUE(PodcastExport::exportRecording(oneFolder, recording, "Ep", format.settings, {}, oneResult)) << oneResult.message;
            ASSERT_TRUE(PodcastExport::exportRecording(twoFolder, recording, "Ep", two, {}, twoResult)) << twoResult.message;

            // The comparison is exact, not approximate, because both paths must arrive at
            // identical loudness figures for the files to match byte for byte.
            EXPECT_EQ(oneResult.loudness.integratedLoudness, twoResult.loudness.integratedLoudness);
            EXPECT_EQ(oneResult.loudness.peak, twoResult.loudness.peak);
            EXPECT_EQ(oneResult.loudness.gain, twoResult.loudness.gain);
            EXPECT_EQ(oneResult.loudness.limiterUsed, source.expectLimiter);
            EXPECT_EQ(twoResult.loudness.limiterUsed, source.expectLimiter);

            const auto oneFiles = filesIn(oneFolder);
            const auto twoFiles = filesIn(twoFolder);
            // Because the counts must match, a local copy left behind in the one-pass folder would
            // be caught here.
            ASSERT_EQ(oneFiles.size(), twoFiles.size()) << "no local copy is left behind";
            ASSERT_GT(oneFiles.size(), 0);
            // Both listings are sorted, so each one-pass file must pair with the two-pass file of
            // the same name and have the same bytes.
            for (int i = 0; i < oneFiles.size(); ++i)
            {
                EXPECT_EQ(oneFiles[i].getFileName(), twoFiles[i].getFileName());
                EXPECT_TRUE(fileBytes(oneFiles[i]) == fileBytes(twoFiles[i])) << oneFiles[i].getFileName();
            }
        }
    }
}

TEST(OnePassExport, ReadsTheCardOnceWithOneProgressBarAndCleansUpOnCancel)
{
    const auto root = TestSupport::makeTempFolder("one-pass-reads");
    const Source source { "multitrack", 14, false, -20.0, CardFixture::Signal::sine, 240000, 100000, { 1000 }, false };
    const auto recording = writeSource(root, source);
    // This is the total size of the recording's card files, the amount that one full read of the
    // card amounts to.
    std::int64_t cardBytes = 0;
    for (const auto& path : recording.files)
        cardBytes += juce::File(path).getSize();

    for (const auto& settings : { normalised(1, -14), normalised(2, -16) })
    {
        const auto out = root.getChildFile(settings.format == 1 ? "wav" : "mp3");
        out.createDirectory();
        std::vector<float> progress;
        ExportControl control;
        control.progress = [&progress](float percent) { progress.push_back(percent); };
        // The counter covers every read the process makes, so this difference also includes the
        // export reading its own local copy back.
        const auto before = bytesReadSoFar();
        ExportResult result;
        ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "Ep", settings, control, result)) << result.message;
        const auto read = bytesReadSoFar() - before;
        // The process also reads the local copy back; the card's share is what counts.
        const auto fromCard = static_cast<double>(result.cardBytesRead);
        // A single pass over the card reads between 99% and 115% of the card's size. A measuring
        // pass plus a writing pass would read about twice that amount.
        EXPECT_LE(fromCard, 1.15 * static_cast<double>(cardBytes)) << "bytes read from the card: " << fromCard;
        EXPECT_GE(fromCard, 0.99 * static_cast<double>(cardBytes));
        // The process-wide counter must be at least the export's own count, so that count cannot
        // overstate what was actually read.
        EXPECT_GE(static_cast<double>(read), fromCard) << "the process read less than was counted";

        ASSERT_FALSE(progress.empty());
        // std::is_sorted checks for a non-decreasing order, so a repeated value is allowed but a
        // step back is not.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "one bar, never going back";
        EXPECT_FLOAT_EQ(progress.back(), 100.0f);
    }

    // Cancelled in the mix pass (the card pass ends at 14/16 of the bar): nothing is left.
    const auto out = root.getChildFile("cancel");
    out.createDirectory();
    // The clean-up list is shared, so it is emptied first. That way only the files registered by
    // this export are inspected.
    auto* cleanUp = TransferFileCleanUp::getInstance();
    cleanUp->clear();
    float last = 0.0f;
    ExportControl control;
    control.progress = [&last](float percent) { last = percent; };
    // 14/16 of the bar is 87.5%. Stopping once progress passes 90% therefore cancels the export
    // only after the card pass has finished, during the mix pass.
    control.shouldStop = [&last] { return last > 90.0f; };
    EXPECT_FALSE(PodcastExport::exportRecording(out, recording, "Ep", normalised(1, -14), control));
    EXPECT_GT(last, 87.5f);
    bool sawLocalCopy = false;
    // The export registers its ".partial" local copy on the clean-up list before it writes to it.
    // The list still holds that entry after the cancel.
    for (const auto& file : cleanUp->getFiles())
        sawLocalCopy = sawLocalCopy || file.getFileName().endsWith(".partial");
    EXPECT_TRUE(sawLocalCopy) << "the local copy was on the clean-up list while it existed";
    cleanUp->deleteAll(); // what a cancelled job does when it completes
    // The first count skips hidden files and the second does not, so the dot-prefixed local copy
    // is covered as well.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0) << "nor the hidden local copy";
}

// Encoding is an MP3 export's work: after the card pass, the mix is not
// encoded alone, or one core would idle through it. The last output (stereo,
// as the mix is) is kept in the local copy and encoded beside the mix.
TEST(OnePassExport, AnMp3ExportEncodesTheLastOutputBesideTheMixAfterTheCardPass)
{
    const auto root = TestSupport::makeTempFolder("one-pass-balance");
    // One 144,000-frame part with 14 channels. The names below are the mix, the first mic and two
    // other outputs, the last of which is expected to be encoded with the mix.
    const Source source { "multitrack", 14, false, -20.0, CardFixture::Signal::sine, 144000, 144000, {}, false };
    const auto recording = writeSource(root, source);
    const auto out = root.getChildFile("out");
    out.createDirectory();

    // The sizes of the files being written, at every step of the bar.
    const juce::StringArray names { "Ep - Stereo Mix.mp3", "Ep - Mic 1.mp3", "Ep - Bluetooth.mp3", "Ep - Sounds.mp3" };
    std::vector<std::vector<juce::int64>> sizes(static_cast<size_t>(names.size()));
    ExportControl control;
    // At each progress report, this records the current size of every in-progress output. An
    // output is written as "." + its final name + "." + something + ".partial".
    control.progress = [&](float)
    {
        for (const auto& file : out.findChildFiles(juce::File::findFiles, false, "*.partial"))
            for (int i = 0; i < names.size(); ++i)
                if (file.getFileName().startsWith("." + names[i] + "."))
                    sizes[static_cast<size_t>(i)].push_back(file.getSize());
    };
    ExportResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "Ep", normalised(2, -16), control, result)) << result.message;

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const auto finalSize = out.getChildFile(names[i]).getSize();
        ASSERT_GT(finalSize, 0);
        const auto& seen = sizes[static_cast<size_t>(i)];
        ASSERT_FALSE(seen.empty());
        // If the final size shows up among the sizes seen while the file was still in progress,
        // the file was complete during the export. The outputs finished in the card pass meet
        // this, while the mix and the last output keep growing until the end.
        const bool finishedEarly = std::find(seen.begin(), seen.end(), finalSize) != seen.end();
        // Index 0 is the stereo mix and the last index is the output that is kept back to be
        // encoded beside it.
        const bool inMixPass = i == 0 || i == names.size() - 1;
        EXPECT_EQ(finishedEarly, ! inMixPass) << (inMixPass ? "finished with the card pass" : "still written after it");
    }
}

// The local mix copy goes to the user's cache folder: a link planted there
// under a foreseeable name must not be followed.
TEST(OnePassExport, TheLocalCopyInTheCacheFolderIsCreatedAfreshUnderANameNobodyCanPlant)
{
    const auto root = TestSupport::makeTempFolder("one-pass-cache");
    const Source source { "stereo", 2, false, -20.0, CardFixture::Signal::sine, 48000, 48000, {}, false };
    const auto recording = writeSource(root, source);
    const auto cache = root.getChildFile("cache");
    const auto copies = cache.getChildFile("Tarvik/MORAVOX");
    ASSERT_TRUE(copies.createDirectory());
    const auto victim = root.getChildFile("victim");
    // Each link sits at a name the copy might take and points at "victim", which does not exist.
    // An export that opened one of these links for writing would create "victim".
    for (const auto* planted : { ".Ep - mix.partial", ".Ep - mix(2).partial" })
        ASSERT_TRUE(victim.createSymbolicLink(copies.getChildFile(planted), false));

    // The variable is held in an optional so that it can be restored straight after the export,
    // before the checks run.
    std::optional<TestPlatform::ScopedVariable> cacheHome(std::in_place, TestPlatform::kCacheHomeVariable, cache.getFullPathName());
    EXPECT_EQ(PodcastExport::mixCopyFolder(), copies);
    const auto out = root.getChildFile("out");
    out.createDirectory();
    auto* cleanUp = TransferFileCleanUp::getInstance();
    cleanUp->clear();
    ExportResult result;
    const bool exported = PodcastExport::exportRecording(out, recording, "Ep", normalised(1, -14), {}, result);
    cacheHome.reset();

    EXPECT_TRUE(exported) << result.message;
    bool copyInCache = false;
    for (const auto& file : cleanUp->getFiles())
        copyInCache = copyInCache || file.getParentDirectory() == copies;
    EXPECT_TRUE(copyInCache) << "the mix copy was kept in the cache folder";
    EXPECT_FALSE(victim.exists()) << "the mix was written through a planted link";
    const std::filesystem::path copiesPath(copies.getFullPathName().toStdString());
    // After the export the folder holds exactly two entries, the planted links. The mix copy, kept
    // under a different name, is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copiesPath), {}), 2) << "only the planted links are left";
    EXPECT_EQ(filesIn(out).size(), 1);
}

TEST(OnePassExport, Id3TagsAndChaptersFromTheStartReadBackInFfprobeAndMutagen)
{
    if (! haveProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    const auto root = TestSupport::makeTempFolder("one-pass-chapters");
    // Markers at 0.5 s in part A and at 1.5 s and 2.25 s in part B.
    const Source source { "chapters", 14, false, -20.0, CardFixture::Signal::sine, 144000, 60000, { 24000, 72000, 108000 }, false };
    const auto recording = writeSource(root, source);
    ASSERT_EQ(recording.files.size(), 3);
    ASSERT_TRUE(recording.name.isNotEmpty());
    const auto out = root.getChildFile("out");
    out.createDirectory();
    ExportResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "Ch", normalised(2, -16), {}, result)) << result.message;
    EXPECT_TRUE(out.getChildFile("Ch.chapters.json").existsAsFile());
    EXPECT_FALSE(out.getChildFile("Ch.labels.txt").exists()) << "the label file goes beside WAV exports only";

    const auto made = recording.creationTime;
    // JUCE counts months from 0, hence the +1. The string matches how ffprobe shows the date tag.
    const auto date = juce::String::formatted("%04d-%02d-%02dT%02d:%02d:%02d", made.getYear(), made.getMonth() + 1,
                                              made.getDayOfMonth(), made.getHours(), made.getMinutes(), made.getSeconds());
    const auto encoder = juce::String(MORAVOX_APP_NAME) + " " + MORAVOX_APP_VERSION;
    // Uses /usr/bin/python3 when it exists and otherwise looks python3 up on PATH. The same
    // interpreter is then used to check for mutagen and to run the tag reader.
    const juce::String mutagenPython = juce::File("/usr/bin/python3").existsAsFile() ? "/usr/bin/python3" : "python3";
    const auto tagReader = juce::File(MORAVOX_SOURCE_DIR).getChildFile("tests/core/export/read_mp3_tags.py");
    const bool haveMutagen = run({ mutagenPython, "-c", "import mutagen" }) == 0;
    // The first chapter runs from 0 to the first marker and is titled "Start". Each marker chapter
    // runs to the next marker, and the last runs to the end of the recording.
    const struct { double start, end; const char* title; } chapters[] = {
        { 0.0, 0.5, "Start" }, { 0.5, 1.5, "Marker 1" }, { 1.5, 2.25, "Marker 2" }, { 2.25, 3.0, "Marker 3" }
    };

    for (const auto* suffix : { " - Stereo Mix", " - Mic 2" })
    {
        SCOPED_TRACE(suffix);
        const auto file = out.getChildFile(juce::String("Ch") + suffix + ".mp3");
        const auto title = recording.name + suffix;

        juce::String text;
        runStdOut({ "ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", file.getFullPathName() }, text);
        const auto lines = juce::StringArray::fromLines(text.trim());
        ASSERT_EQ(lines.size(), 4) << text;
        for (int i = 0; i < 4; ++i)
        {
            // id,time_base,start,start_time,end,end_time,title
            const auto fields = juce::StringArray::fromTokens(lines[i], ",", "");
            ASSERT_EQ(fields.size(), 7) << lines[i];
            // Field 3 is start_time and field 5 is end_time, both in seconds.
            EXPECT_DOUBLE_EQ(fields[3].getDoubleValue(), chapters[i].start) << lines[i];
            EXPECT_DOUBLE_EQ(fields[5].getDoubleValue(), chapters[i].end) << lines[i];
            EXPECT_EQ(fields[6], chapters[i].title) << lines[i];
        }
        text.clear();
        // With nw=1, ffprobe prints each tag as a bare "TAG:key=value" line, and the checks below
        // match whole lines.
        runStdOut({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title,date,encoder", "-of", "default=nw=1",
                    file.getFullPathName() }, text);
        EXPECT_TRUE(text.contains("TAG:title=" + title + "\n")) << text;
        EXPECT_TRUE(text.contains("TAG:date=" + date + "\n")) << text;
        EXPECT_TRUE(text.contains("TAG:encoder=" + encoder + "\n")) << text;

        // One ID3v2.4 tag at the start, the LAME/Xing frame right after it.
        const auto bytes = fileBytes(file);
        const auto* b = static_cast<const std::uint8_t*>(bytes.getData());
        ASSERT_GT(bytes.getSize(), 200u);
        ASSERT_EQ(juce::String(reinterpret_cast<const char*>(b), 3), "ID3");
        EXPECT_EQ(b[3], 4) << "ID3v2.4";
        // The tag size is stored in four bytes of 7 bits each, to which the 10-byte header is
        // added. For example, size bytes 0,0,2,1 give 2<<7 | 1 = 257, so tagBytes is 267.
        const size_t tagBytes = 10 + (size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | size_t(b[9]));
        ASSERT_LT(tagBytes + 64, bytes.getSize());
        // An MPEG frame starts with 11 set sync bits: 0xFF, then the top three bits of the next
        // byte.
        EXPECT_EQ(b[tagBytes], 0xFF);
        EXPECT_EQ(b[tagBytes + 1] & 0xE0, 0xE0) << "an MPEG frame right after the tag";
        const std::string frameHead(reinterpret_cast<const char*>(b + tagBytes), 64);
        EXPECT_TRUE(frameHead.find("Info") != std::string::npos || frameHead.find("Xing") != std::string::npos)
            << "the first frame is the LAME/Xing frame";
        // The LAME/Xing frame still works: the decoder trims to the recording's length.
        EXPECT_EQ(ffmpegDecodedFrames(file, juce::String(suffix) == " - Stereo Mix" ? 2 : 1), 144000);

        // A missing mutagen is reported as a failure rather than a skip. The ffprobe checks above
        // have already run for this file.
        if (! haveMutagen)
        {
            ADD_FAILURE() << "python3-mutagen is needed (scripts/install-deps.sh installs it)";
            continue;
        }
        text.clear();
        ASSERT_EQ(runStdOut({ mutagenPython, tagReader.getFullPathName(), file.getFullPathName() }, text), 0) << text;
        const auto facts = juce::StringArray::fromLines(text.trim());
        EXPECT_EQ(facts[0], "version\t2.4.0");
        // The size mutagen reports must equal tagBytes from the header, so mutagen reads one tag
        // that covers the whole region.
        EXPECT_EQ(facts[1], "size\t" + juce::String(static_cast<int>(tagBytes))) << "mutagen reads one tag, all of it";
        EXPECT_EQ(facts[2], "title\t" + title);
        EXPECT_EQ(facts[3], "date\t" + date.replace("T", " ")) << "mutagen writes the time after a space";
        EXPECT_EQ(facts[4], "encoder\t" + encoder);
        ASSERT_EQ(facts.size(), 5 + 4) << text;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(facts[5 + i], "chapter\t" + juce::String(juce::roundToInt(chapters[i].start * 1000)) + "\t"
                                        + juce::String(juce::roundToInt(chapters[i].end * 1000)) + "\t" + chapters[i].title);
    }

    // Without markers: the same tag without chapters, and no chapters file.
    const auto plainRoot = TestSupport::makeTempFolder("one-pass-no-markers");
    const Source plain { "plain", 2, false, -20.0, CardFixture::Signal::sine, 48000, 48000, {}, false };
    const auto plainRecording = writeSource(plainRoot, plain);
    // This export reuses the earlier output folder. A two-channel source yields only "Plain.mp3",
    // with no suffix.
    ASSERT_TRUE(PodcastExport::exportRecording(out, plainRecording, "Plain", normalised(2, -16), {}, result)) << result.message;
    EXPECT_FALSE(out.getChildFile("Plain.chapters.json").exists());
    juce::String text;
    runStdOut({ "ffprobe", "-v", "error", "-show_chapters", "-show_entries", "format_tags=title,encoder", "-of",
                "default=nw=1", out.getChildFile("Plain.mp3").getFullPathName() }, text);
    // The exact match allows no chapter lines: with the default writer, ffprobe would print
    // chapter blocks if there were any.
    EXPECT_EQ(text.trim(), "TAG:title=" + plainRecording.name + "\nTAG:encoder=" + encoder);
}

// One table of contents lists at most 255 entries: a recording with more
// markers gets tables of tables, and a reader walking them finds every
// chapter in order. 255 exactly still fits one table.
TEST(OnePassExport, MoreThan255ChaptersAreAllListedThroughNestedTablesOfContents)
{
    const juce::String mutagenPython = juce::File("/usr/bin/python3").existsAsFile() ? "/usr/bin/python3" : "python3";
    if (run({ mutagenPython, "-c", "import mutagen" }) != 0)
        GTEST_SKIP() << "python3-mutagen is needed (scripts/install-deps.sh installs it)";
    const auto tagReader = juce::File(MORAVOX_SOURCE_DIR).getChildFile("tests/core/export/read_mp3_tags.py");
    const auto folder = TestSupport::makeTempFolder("nested-toc");
    for (const std::uint32_t count : { 255u, 256u, 600u })
    {
        SCOPED_TRACE(juce::String(static_cast<int>(count)) + " chapters");
        // Builds the tag alone through makeTag, without an export. Each chapter lasts 1000 ms and
        // is named by its index.
        Mp3Output::Parameters parameters;
        parameters.title = "Long show";
        for (std::uint32_t i = 0; i < count; ++i)
            parameters.chapters.push_back({ i * 1000, (i + 1) * 1000, "Marker " + juce::String(static_cast<int>(i)) });
        const auto tag = Mp3Output::makeTag(parameters);
        const auto file = folder.getChildFile(juce::String(static_cast<int>(count)) + ".id3");
        // The file holds only the tag bytes, with no audio, and mutagen reads the tag from it
        // directly.
        ASSERT_TRUE(file.replaceWithData(tag.data(), tag.size()));

        juce::String text;
        ASSERT_EQ(runStdOut({ mutagenPython, tagReader.getFullPathName(), file.getFullPathName() }, text), 0) << text;
        juce::StringArray chapters;
        for (const auto& line : juce::StringArray::fromLines(text.trim()))
            if (line.startsWith("chapter\t"))
                chapters.add(line);
        ASSERT_EQ(chapters.size(), static_cast<int>(count));
        // Checks every 97th chapter. For 600 that is 0, 97, …, 582 (seven checks), and for 255 it
        // is 0, 97 and 194. The last chapter is checked separately below.
        for (std::uint32_t i = 0; i < count; i += 97)
            EXPECT_EQ(chapters[static_cast<int>(i)], "chapter\t" + juce::String(static_cast<int>(i * 1000)) + "\t"
                                                         + juce::String(static_cast<int>((i + 1) * 1000)) + "\tMarker "
                                                         + juce::String(static_cast<int>(i)));
        EXPECT_EQ(chapters[chapters.size() - 1].fromLastOccurrenceOf("\t", false, false),
                  "Marker " + juce::String(static_cast<int>(count - 1)));
    }
}
