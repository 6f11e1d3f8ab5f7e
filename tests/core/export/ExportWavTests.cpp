/*
 * Exports discovered card recordings to WAV and checks the results byte for byte against the
 * joined source data. The cases are the nine-track split of a 14-channel recording, stereo
 * pass-through with name sanitising, and float-to-24-bit conversion with clipping and rounding.
 * Others cover splitting at a frame limit versus 64-bit output, chapters and label side files, and
 * cancellation or failure leaving no file. makeCard writes a recording across card files and
 * discovers it, joinedSourceData concatenates their data chunks, and channelBytes slices that into
 * expected per-track bytes. ffprobe, sndfile-info and soxi add checks only when installed.
 */
#include "ExportTestSupport.h"

#include "storage/TransferFileCleanUp.h"

#include <cstdlib>

using namespace ExportTest;

namespace
{
// One temp card: its root, an out folder for exports, and the recording found under it, left
// default-constructed unless exactly one was found.
struct Card
{
    juce::File root;
    juce::File out;
    RecordingInfo recording;
};

Card makeCard(const juce::String& name, CardFixture::Recording r, std::uint32_t totalFrames, std::uint32_t framesPerPart,
              const std::vector<std::uint32_t>& markers)
{
    forgetUserData();
    Card card;
    card.root = TestSupport::makeTempFolder(name);
    card.out = card.root.getChildFile("out");
    card.out.createDirectory();
    // Frames are spread over files of framesPerPart each: 12001 at 7000 gives a 7000-frame file
    // and a 5001-frame file. Markers are positions in the whole recording.
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(card.root), "REC", r, totalFrames, framesPerPart, markers);
    const auto found = discover(card.root);
    if (found.size() == 1)
        card.recording = found[0];
    return card;
}

CardFixture::Recording multitrack()
{
    CardFixture::Recording r;
    r.channels = 14;
    return r;
}

juce::MemoryBlock joinedSourceData(const RecordingInfo& recording)
{
    juce::MemoryBlock all;
    // Concatenated in the order of recording.files, which the byte comparisons treat as recording
    // order.
    for (const auto& path : recording.files)
        all.append(dataBytes(juce::File(path)).getData(), dataBytes(juce::File(path)).getSize());
    return all;
}
} // namespace

TEST(ExportWav, MultitrackGivesNineBitExactFilesWithMarkers)
{
    // Two card files: markers of the second are shifted by the first's frames.
    auto card = makeCard("export-multi", multitrack(), 12001, 7000, { 10, 6999, 7000, 9000 });
    ASSERT_EQ(card.recording.files.size(), 2);
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "Show", wavSettings(), {}));

    const auto source = joinedSourceData(card.recording);
    const auto tracks = PodcastExport::trackLayout(14);
    ASSERT_EQ(tracks.size(), 9u);
    int firstChannel = 0;
    for (const auto& track : tracks)
    {
        const auto file = card.out.getChildFile(juce::String("Show") + track.suffix + ".wav");
        ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
        EXPECT_TRUE(dataBytes(file) == channelBytes(source, 14, firstChannel, track.channels)) << track.suffix;
        firstChannel += track.channels;

        CWaveFile wave(file.getFullPathName());
        // Block align is three bytes per channel of the track, matching the 24-bit source.
        EXPECT_EQ(wave.GetBlockAlign(), track.channels * 3);
        const auto cue = readCue(file);
        // Every track carries all four cues at whole-recording positions, including 7000, the
        // first frame of the second card file.
        EXPECT_EQ(cue.positions, (std::vector<std::uint32_t> { 10, 6999, 7000, 9000 }));
        // Labels are the eight-byte markerLabel texts; readCue stops at their NUL padding, leaving
        // two digits and four spaces.
        EXPECT_EQ(cue.labels, juce::StringArray({ "01    ", "02    ", "03    ", "04    " }));

        if (haveProgram("ffprobe"))
        {
            auto info = probe(file);
            EXPECT_EQ(info["codec_name"], "pcm_s24le");
            EXPECT_EQ(info["channels"], juce::String(track.channels));
            EXPECT_EQ(info["sample_rate"], "48000");
            EXPECT_EQ(info["duration_ts"], "12001");
        }
    }
    if (haveProgram("sndfile-info"))
    {
        juce::String out;
        run({ "sndfile-info", card.out.getChildFile("Show - Mic 1.wav").getFullPathName() }, &out);
        EXPECT_TRUE(out.contains("Frames      : 12001")) << out;
        // The fourth marker, at 9000, carries cue ID 3, so IDs count from zero.
        EXPECT_TRUE(out.contains("Cue ID :  3  Pos :  9000")) << out;
    }
    if (haveProgram("sox"))
    {
        juce::String out;
        run({ "soxi", "-s", card.out.getChildFile("Show - Mic 1.wav").getFullPathName() }, &out);
        // 12001 mono 24-bit frames are 36003 bytes, an odd size followed by a pad byte.
        EXPECT_EQ(out.trim(), "12001") << "odd mono data with its pad byte still reads right";
    }
}

// What a podcast host and an audio editor import: the chapters file checked
// against the format's required fields, the label file read as an editor
// reads it (three tab-separated columns, seconds).
TEST(ExportWav, MarkersGoBesideTheExportAsChaptersAndLabels)
{
    // Two card files; the first marker is after the start.
    const std::vector<std::uint64_t> markers { 10, 6999, 7000, 9000 };
    // Same shape as the multitrack test; markers repeats the list as 64-bit values for computing
    // expected times.
    auto card = makeCard("export-marker-files", multitrack(), 12001, 7000, { 10, 6999, 7000, 9000 });
    ASSERT_EQ(card.recording.files.size(), 2);
    const juce::String base = "Show: ep. 1";
    // Asked before exporting, the plan must already list the side files that exist only because
    // there are markers.
    const auto planned = PodcastExport::plannedOutputFiles(card.out, card.recording, base, wavSettings());
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, base, wavSettings(), {}));
    // ':' in the base name becomes '_' in the side files' names, as for the audio files.
    const auto chaptersFile = card.out.getChildFile("Show_ ep. 1.chapters.json");
    const auto labelsFile = card.out.getChildFile("Show_ ep. 1.labels.txt");
    EXPECT_TRUE(planned.contains(chaptersFile) && planned.contains(labelsFile)) << "asked about when they exist";
    // Nine track files plus the chapters and labels files.
    EXPECT_EQ(card.out.getNumberOfChildFiles(juce::File::findFiles), 11);
    const double rate = card.recording.sampleRate;

    const auto json = juce::JSON::parse(chaptersFile.loadFileAsString());
    ASSERT_TRUE(json.isObject()) << chaptersFile.loadFileAsString();
    EXPECT_TRUE(json["version"].isString());
    EXPECT_EQ(json["version"].toString(), "1.2.0");
    const auto* chapters = json["chapters"].getArray();
    ASSERT_NE(chapters, nullptr);
    ASSERT_EQ(chapters->size(), 5) << "a chapter from the start, then one per marker";
    for (int i = 0; i < chapters->size(); ++i)
    {
        const auto& chapter = chapters->getReference(i);
        ASSERT_TRUE(chapter.isObject());
        ASSERT_TRUE(chapter["startTime"].isDouble() || chapter["startTime"].isInt() || chapter["startTime"].isInt64());
        ASSERT_TRUE(chapter["title"].isString());
        // Chapter 0 starts at zero and chapter i at marker i - 1 in seconds, such as 10 / 48000 s,
        // within half a sample.
        const double expected = i == 0 ? 0.0 : static_cast<double>(markers[static_cast<size_t>(i - 1)]) / rate;
        EXPECT_NEAR(static_cast<double>(chapter["startTime"]), expected, 0.5 / rate) << i;
        EXPECT_EQ(chapter["title"].toString(), i == 0 ? juce::String("Start") : "Marker " + juce::String(i));
    }

    // trimEnd drops the final newline so the line count equals the marker count.
    const auto lines = juce::StringArray::fromLines(labelsFile.loadFileAsString().trimEnd());
    ASSERT_EQ(lines.size(), static_cast<int>(markers.size())) << labelsFile.loadFileAsString();
    for (size_t i = 0; i < markers.size(); ++i)
    {
        const auto columns = juce::StringArray::fromTokens(lines[static_cast<int>(i)], "\t", "");
        ASSERT_EQ(columns.size(), 3) << lines[static_cast<int>(i)];
        for (int c = 0; c < 2; ++c)
        {
            // Start and end columns both have six decimals and both match the marker, each within
            // one sample.
            EXPECT_EQ(columns[c].fromFirstOccurrenceOf(".", false, false).length(), 6) << "six decimals: " << columns[c];
            EXPECT_NEAR(std::strtod(columns[c].toRawUTF8(), nullptr) * rate, static_cast<double>(markers[i]), 1.0)
                << "within one sample: " << columns[c];
        }
        EXPECT_EQ(columns[2], "Marker " + juce::String(static_cast<int>(i + 1)));
    }
}

TEST(ExportWav, StereoPassThroughNamesAndEmptyMarkerChunks)
{
    CardFixture::Recording r;
    // 3001 stereo frames in a single card file, with no markers.
    auto card = makeCard("export-stereo", r, 3001, 3001, {});
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "ep.1: what? ", wavSettings(), {}));
    const auto file = card.out.getChildFile("ep.1_ what_ .wav");
    ASSERT_TRUE(file.existsAsFile()) << "a dot is kept, ':' and '?' become underscores";
    EXPECT_EQ(card.out.getNumberOfChildFiles(juce::File::findFiles), 1) << "no chapters or labels without markers";
    EXPECT_TRUE(dataBytes(file) == joinedSourceData(card.recording));

    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    const auto* b = static_cast<const char*>(bytes.getData());
    // A 44-byte header (RIFF 12, fmt 24, data header 8) plus 3001 * 6 = 18006 data bytes puts the
    // cue chunk at byte 18050. That size is even, so no pad byte comes between them.
    const size_t cueAt = 44 + 3001 * 6;
    EXPECT_EQ(juce::String(b + cueAt, 4), "cue ");
    // The empty cue chunk has size 4 and holds a zero count; the LIST after it holds only its
    // "adtl" type, so the file ends 24 bytes past cueAt.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(b + cueAt + 4), 4u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(b + cueAt + 8), 0u);
    EXPECT_EQ(juce::String(b + cueAt + 12, 4), "LIST");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(b + cueAt + 16), 4u);
    EXPECT_EQ(juce::String(b + cueAt + 20, 4), "adtl");
    EXPECT_EQ(bytes.getSize(), cueAt + 24);
}

TEST(ExportWav, FloatRecordingBecomesRounded24BitPcm)
{
    CardFixture::Recording r;
    r.floatSamples = true;
    r.bitsPerSample = 32;
    r.levelDb = 3.0; // past full scale: clipping is part of the conversion
    auto card = makeCard("export-float", r, 2000, 2000, { 5 });
    // Format tag 3 is IEEE float in WAV; the export must write tag 1, integer PCM.
    ASSERT_EQ(card.recording.formatTag, 3);
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "F", wavSettings(), {}));
    const auto file = card.out.getChildFile("F.wav");
    CWaveFile wave(file.getFullPathName());
    EXPECT_EQ(wave.GetFormatTag(), 1);
    EXPECT_EQ(wave.GetBitsPerSample(), 24);

    const auto data = dataBytes(file);
    ASSERT_EQ(data.getSize(), 2000u * 6u);
    const auto* p = static_cast<const std::uint8_t*>(data.getData());
    // Every 97th frame, both channels, is compared with floatTo24 applied to the fixture's own
    // sample value.
    for (std::uint32_t frame = 0; frame < 2000; frame += 97)
        for (int c = 0; c < 2; ++c)
        {
            const auto expected = SourceBlockReader::floatTo24(static_cast<float>(CardFixture::sampleValue(r, c, frame)));
            const auto* s = p + (frame * 2 + static_cast<std::uint32_t>(c)) * 3;
            // The three little-endian bytes fill the top of a 32-bit word, and a shift back down
            // by 8 sign-extends them, so FF FF FF gives -1.
            const std::int32_t got = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8
                                                               | static_cast<std::uint32_t>(s[1]) << 16
                                                               | static_cast<std::uint32_t>(s[2]) << 24) >> 8;
            EXPECT_EQ(got, expected);
        }
    // 1.5 clips to the largest 24-bit value, while -1.0 maps exactly to the smallest.
    EXPECT_EQ(SourceBlockReader::floatTo24(1.5f), 8388607);
    EXPECT_EQ(SourceBlockReader::floatTo24(-1.0f), -8388608);
    EXPECT_EQ(SourceBlockReader::floatTo24(0.5f / 8388608.0f), 0) << "ties round to even";
}

TEST(ExportWav, SplitAtTheFrameLimitNumbersPartsAndCarriesMarkerNumbers)
{
    EXPECT_EQ(PodcastExport::kMaxFramesPerFile32, 691200000u);
    // 691200000 * 6 + 44 = 4147200044 bytes, so a stereo 24-bit part at the limit still fits a
    // 32-bit RIFF size.
    EXPECT_LT(static_cast<std::uint64_t>(PodcastExport::kMaxFramesPerFile32) * 6u + 44u, 0xFFFFFFFFull);

    // The same shape as 700,000,000 frames with the limit at 691,200,000, scaled down.
    auto card = makeCard("export-split", multitrack(), 1500, 900, { 100, 1100 });
    auto settings = wavSettings();
    settings.frameLimit = 1000;
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "Long", settings, {}));

    const auto source = joinedSourceData(card.recording);
    for (int part = 1; part <= 2; ++part)
    {
        const auto file = card.out.getChildFile("Long - Stereo Mix - " + juce::String(part) + ".wav");
        ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
        const auto data = dataBytes(file);
        const auto expected = channelBytes(source, 14, 0, 2);
        const size_t from = part == 1 ? 0 : 1000 * 6;
        const size_t size = part == 1 ? 1000 * 6 : 500 * 6;
        ASSERT_EQ(data.getSize(), size);
        EXPECT_EQ(std::memcmp(data.getData(), static_cast<const char*>(expected.getData()) + from, size), 0);
        const auto cue = readCue(file);
        // Each part has one cue at 100: marker 1100 becomes 100 in part 2 yet keeps its label 02.
        EXPECT_EQ(cue.positions, std::vector<std::uint32_t> { 100 });
        EXPECT_EQ(cue.labels, juce::StringArray(part == 1 ? "01    " : "02    "));
    }
    EXPECT_TRUE(card.out.getChildFile("Long - Sounds - 2.wav").existsAsFile());
    // Two parts of nine tracks, and one chapters and one label file for the whole recording.
    EXPECT_EQ(card.out.getNumberOfChildFiles(juce::File::findFiles), 20);
    // 100 / 48000 = 0.0020833 s, written with six decimals as both start and end of the first
    // label.
    EXPECT_TRUE(card.out.getChildFile("Long.labels.txt").loadFileAsString().startsWith("0.002083\t0.002083\tMarker 1\n"));

    // 64-bit files are never split.
    const auto out64 = card.root.getChildFile("out64");
    out64.createDirectory();
    // Same frame limit with save64Bit on: one RF64 file per track holds all 1500 frames (9000
    // bytes) and both cues.
    settings.save64Bit = true;
    ASSERT_TRUE(PodcastExport::exportRecording(out64, card.recording, "Long", settings, {}));
    const auto rf64 = out64.getChildFile("Long - Stereo Mix.wav");
    CWaveFile wave(rf64.getFullPathName());
    EXPECT_EQ(wave.GetFormType(), FourCC::rf64);
    EXPECT_EQ(wave.GetDataSize(), 1500 * 6);
    EXPECT_EQ(readCue(rf64).positions, (std::vector<std::uint32_t> { 100, 1100 }));
    if (haveProgram("ffprobe"))
    {
        auto info = probe(rf64);
        EXPECT_EQ(info["format_name"], "wav");
        EXPECT_EQ(info["channels"], "2");
        EXPECT_EQ(info["duration_ts"], "1500");
    }
    if (haveProgram("sox"))
    {
        juce::String out;
        run({ "soxi", "-s", out64.getChildFile("Long - Mic 3.wav").getFullPathName() }, &out);
        EXPECT_EQ(out.trim(), "1500");
    }
}

TEST(ExportWav, CancelAndFailureLeaveNoFile)
{
    auto card = makeCard("export-cancel", multitrack(), 20000, 20000, {});
    auto* cleanUp = TransferFileCleanUp::getInstance();

    cleanUp->clear();
    // progress calls are counted, and shouldStop turns true once three have been made.
    int blocks = 0;
    ExportControl control;
    control.progress = [&blocks](float) { ++blocks; };
    control.shouldStop = [&blocks] { return blocks >= 3; };
    EXPECT_FALSE(PodcastExport::exportRecording(card.out, card.recording, "C", wavSettings(), control));
    EXPECT_EQ(cleanUp->getFiles().size(), 9) << "each output was on the clean-up list while it existed";
    EXPECT_EQ(card.out.getNumberOfChildFiles(juce::File::findFiles), 0);

    // A source that vanished after discovery: failure, and nothing half written is left.
    juce::File(card.recording.files[0]).deleteFile();
    cleanUp->clear();
    EXPECT_FALSE(PodcastExport::exportRecording(card.out, card.recording, "C", wavSettings(), {}));
    EXPECT_EQ(card.out.getNumberOfChildFiles(juce::File::findFiles), 0);

    // Neither a channel count other than 2 or 14.
    auto odd = card.recording;
    odd.channels = 4;
    EXPECT_FALSE(PodcastExport::exportRecording(card.out, odd, "D", wavSettings(), {}));
}

TEST(ExportWav, MarkerLabels)
{
    // markerLabel gives at least two digits, then four spaces, cut or NUL-padded to eight bytes.
    // So 1 gets two NULs, 100 one NUL, and 12345 keeps only three spaces.
    const struct { int number; const char* text; } cases[] = { { 1, "01    " }, { 99, "99    " }, { 100, "100    " }, { 12345, "12345   " } };
    for (const auto& c : cases)
    {
        const auto label = PodcastExport::markerLabel(c.number);
        std::string expected(c.text);
        // The expectation is padded with NULs to eight bytes so the whole label is compared.
        expected.resize(8, '\0');
        EXPECT_EQ(std::string(label.data(), 8), expected);
    }
}
