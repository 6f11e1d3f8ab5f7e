// Exports that must fail, or say what they did: a recording cut short, an
// empty one, an encoder that refuses a block, an output named like its source.

#include "ExportTestSupport.h"
#include "support/TestPlatform.h"

#include "podcasts/Mp3Output.h"
#include "storage/TransferFileCleanUp.h"


using namespace ExportTest;

namespace
{
// Drives PodcastExport::exportRecording against card-fixture recordings that are damaged or
// arranged to trip it. The cases are: a recording truncated mid-frame in RIFF, RF64 and RF64 with
// zeroed sizes; one holding no frames; one fed to an MP3 encoder whose output buffer is shrunk;
// and one aimed at an output that resolves to the source by name, symbolic link or hard link. Each
// case clears the podcast settings, uses a fresh temp folder and discovers recordings through the
// catalogue. It then checks the boolean result, the ExportResult fields and which files remain in
// the output folder.
constexpr std::uint32_t kFrames = 4800;

// One recording written with the card fixture, then cut to keepBytes bytes of its samples.
RecordingInfo writeCutShort(const juce::File& root, CardFixture::Recording r, std::int64_t keepBytes)
{
    const auto file = CardFixture::podcastFolder(root).getChildFile("REC00001.WAV");
    EXPECT_TRUE(CardFixture::writeRecording(file, r));
    std::int64_t dataStart = 0;
    {
        // The reader lives in its own scope so it is closed before the same file is opened for
        // writing below; dataStart is the file offset of the first sample byte.
        CWaveFile wave(file.getFullPathName());
        EXPECT_TRUE(wave.FindChunk(FourCC::data, true));
        dataStart = wave.GetCurrentChunk()->dataStart();
    }
    {
        juce::FileOutputStream cut(file);
        // Truncation cuts at the stream's current position, so moving it to dataStart + keepBytes
        // drops everything after the kept samples, including any chunk that followed the data.
        EXPECT_TRUE(cut.setPosition(dataStart + keepBytes));
        EXPECT_TRUE(cut.truncate().wasOk());
    }
    // Discovery runs on the damaged file, so the returned info is what the catalogue makes of the
    // cut.
    return discoverOne(root);
}

ExportSettings mp3Settings()
{
    ExportSettings settings;
    settings.format = 2;
    settings.loudnessTarget = 1;
    settings.mp3Bitrate = 128;
    return settings;
}
} // namespace

TEST(ExportSafety, RecordingCutShortListsAndExportsItsWholeFrames)
{
    // The third case also zeroes the 64-bit size fields after truncation, on top of the cut in the
    // 64-bit form.
    struct Case { const char* name; int channels; bool rf64; bool zeroDs64; };
    for (const auto& c : { Case { "riff", 14, false, false }, Case { "rf64", 2, true, false }, Case { "rf64-no-ds64", 14, true, true } })
    {
        SCOPED_TRACE(c.name);
        forgetUserData();
        const auto root = TestSupport::makeTempFolder(juce::String("cut-short-") + c.name);
        CardFixture::Recording r;
        r.channels = c.channels;
        r.rf64 = c.rf64;
        r.frames = kFrames;
        r.markers = { 100 };
        // Samples are packed 24-bit, three bytes per channel: 14 channels give 42-byte frames, 2
        // channels give 6-byte frames.
        const int frameBytes = c.channels * 3;
        const std::uint32_t present = 3001;
        // Power failed inside a frame: the cue chunk never came, and part of frame 3,002 is there.
        const auto file = CardFixture::podcastFolder(root).getChildFile("REC00001.WAV");
        // Keeps 3001 whole frames plus half the next: for 14 channels that is 3001 * 42 + 21 =
        // 126063 data bytes.
        auto recording = writeCutShort(root, r, static_cast<std::int64_t>(present) * frameBytes + frameBytes / 2);
        if (c.zeroDs64)
        {
            // The sizes of the 64-bit form are written last, so a cut-short file has zeros there.
            juce::FileOutputStream patch(file);
            // Offset 20 is past the 12-byte RF64 header and the 8-byte header of the ds64 chunk
            // after it, so the two writes zero its first two 64-bit sizes.
            patch.setPosition(20);
            patch.writeInt64(0);
            patch.writeInt64(0);
            patch.flush();
            // Settings are cleared again so the rediscovery starts from the same state as the
            // first discovery of each case.
            forgetUserData();
            const auto again = discover(root);
            ASSERT_EQ(again.size(), 1u);
            recording = again[0];
        }
        // The half frame is not counted: 126063 bytes on disk still give 3001 frames and 126042
        // data bytes, with the recording flagged as cut short.
        EXPECT_EQ(recording.totalFrames, present);
        EXPECT_EQ(recording.dataBytes, static_cast<std::int64_t>(present) * frameBytes);
        EXPECT_TRUE(recording.cutShort);

        const auto out = root.getChildFile("out");
        out.createDirectory();
        ExportResult result;
        ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "Cut", wavSettings(), {}, result)) << result.message;
        EXPECT_TRUE(result.cutShort);
        EXPECT_EQ(result.framesExported, present);

        juce::MemoryBlock source = fileBytes(file);
        CWaveFile wave(file.getFullPathName());
        ASSERT_TRUE(wave.FindChunk(FourCC::data, true));
        // The expected samples are only the whole frames, read straight from the source bytes at
        // the data chunk's offset.
        juce::MemoryBlock samples(static_cast<const char*>(source.getData()) + wave.GetCurrentChunk()->dataStart(),
                                  static_cast<size_t>(present) * static_cast<size_t>(frameBytes));
        int first = 0;
        // Each track takes the next track.channels channels in layout order, so first advances by
        // that width; each output must hold exactly that slice of every surviving frame.
        for (const auto& track : PodcastExport::trackLayout(c.channels))
        {
            const auto output = out.getChildFile(juce::String("Cut") + track.suffix + ".wav");
            EXPECT_EQ(dataBytes(output), channelBytes(samples, c.channels, first, track.channels)) << track.suffix;
            first += track.channels;
        }
    }
}

TEST(ExportSafety, EmptyRecordingExportsNothingAndSaysSo)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("empty-recording");
    CardFixture::Recording r;
    r.frames = 0;
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC00001.WAV"), r));
    const auto found = discover(root);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].totalFrames, 0u);
    // A zero-length recording is complete, not cut short.
    EXPECT_FALSE(found[0].cutShort);

    const auto out = root.getChildFile("out");
    out.createDirectory();
    // Both output formats must refuse it, set result.empty with a message, and leave no file at
    // all in the output folder.
    for (const auto& settings : { wavSettings(), mp3Settings() })
    {
        ExportResult result;
        EXPECT_FALSE(PodcastExport::exportRecording(out, found[0], "Empty", settings, {}, result));
        EXPECT_TRUE(result.empty);
        EXPECT_TRUE(result.message.isNotEmpty());
        EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0);
    }
}

TEST(ExportSafety, EncoderRefusingABlockFailsTheExportAndRemovesItsFiles)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("mp3-refused");
    CardFixture::Recording r;
    r.channels = 14;
    r.frames = 48000;
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC00001.WAV"), r));
    const auto found = discover(root);
    ASSERT_EQ(found.size(), 1u);
    const auto out = root.getChildFile("out");
    out.createDirectory();

    // Too small for one MP3 frame: LAME answers a block with a negative count.
    Mp3Output::setEncodedBytesForTesting(64);
    // The clean-up list is emptied before the export that is expected to fail.
    TransferFileCleanUp::getInstance()->clear();
    ExportResult result;
    const bool ok = PodcastExport::exportRecording(out, found[0], "Refused", mp3Settings(), {}, result);
    // Restored right after the call, before any expectation, so the second export below uses the
    // encoder's normal buffer.
    Mp3Output::setEncodedBytesForTesting(0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0) << "no truncated MP3 is left to look complete";

    // The same export with LAME's real buffer succeeds.
    EXPECT_TRUE(PodcastExport::exportRecording(out, found[0], "Whole", mp3Settings(), {}, result)) << result.message;
    // Nine files, one per track of the 14-channel layout; the refused export added none.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 9);
}

TEST(ExportSafety, ExportNeverOverwritesTheRecordingItReads)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("export-over-source");
    const auto folder = CardFixture::podcastFolder(root);
    CardFixture::Recording r;
    r.frames = kFrames;
    // Lower-case name: in the first case the base name "rec00001" plus ".wav" gives exactly this
    // path.
    const auto source = folder.getChildFile("rec00001.wav");
    ASSERT_TRUE(CardFixture::writeRecording(source, r));
    const auto original = fileBytes(source);
    const auto found = discover(root);
    ASSERT_EQ(found.size(), 1u);

    // The same folder by another path, and the source's bytes under an output's name.
    const auto linkedFolder = root.getChildFile("linked");
    // The link makes linked/rec00001.wav the source by another path; the hard link below makes
    // elsewhere/Hard.wav the same file under another name.
    ASSERT_TRUE(folder.createSymbolicLink(linkedFolder, true));
    const auto elsewhere = root.getChildFile("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE(TestPlatform::makeHardLink(source, elsewhere.getChildFile("Hard.wav")));

    struct Case { juce::File folder; const char* baseName; ExportSettings settings; };
    auto split = wavSettings();
    split.frameLimit = 1000;
    for (const auto& c : { Case { folder, "rec00001", wavSettings() }, Case { linkedFolder, "rec00001", wavSettings() },
                           Case { elsewhere, "Hard", wavSettings() } })
    {
        SCOPED_TRACE(c.folder.getFullPathName() + " " + c.baseName);
        ExportResult result;
        // Every case would write onto the source, so the export must refuse, name the source in
        // its message, and leave its bytes unchanged.
        EXPECT_FALSE(PodcastExport::exportRecording(c.folder, found[0], c.baseName, c.settings, {}, result));
        EXPECT_TRUE(result.message.contains("rec00001.wav")) << result.message;
        EXPECT_EQ(fileBytes(source), original) << "the recording is untouched";
    }

    // Another name in the same folder is fine, and so is a split export whose part names differ.
    ExportResult result;
    EXPECT_TRUE(PodcastExport::exportRecording(folder, found[0], "rec00001 copy", wavSettings(), {}, result));
    // With frameLimit 1000 the 4800-frame recording goes out in numbered parts, none of them named
    // rec00001.wav, so this export in the source's own folder goes ahead.
    EXPECT_TRUE(PodcastExport::exportRecording(folder, found[0], "rec00001", split, {}, result)) << result.message;
    EXPECT_EQ(fileBytes(source), original);
}
