// Exporting again under the same name: only a whole export replaces the
// earlier one; a cancelled or failed one leaves it byte for byte.

#include "ExportTestSupport.h"

using namespace ExportTest;

namespace
{
// Maps each file name directly in folder, without sub-folders, to its bytes. Comparing two such
// maps with == needs the same names and identical contents, which is how the tests check "byte for
// byte".
std::map<juce::String, juce::MemoryBlock> snapshot(const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        files[file.getFileName()] = fileBytes(file);
    return files;
}

// Only format and loudnessTarget are set; every other field keeps the default ExportSettings gives
// it.
ExportSettings settingsFor(int format, int loudness)
{
    ExportSettings settings;
    settings.format = format;
    settings.loudnessTarget = loudness;
    return settings;
}
} // namespace

TEST(ReExport, ACancelledOrFailedReExportLeavesTheEarlierExportByteForByte)
{
    const auto root = TestSupport::makeTempFolder("re-export");
    const auto folder = CardFixture::podcastFolder(root);
    // The earlier export's recording, and a later one in two parts of unequal
    // length, so that half way lies inside the first part.
    CardFixture::Recording earlier;
    earlier.channels = 14;
    earlier.frames = 9600;
    earlier.day = 1;
    earlier.markers = { 500 };
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("REC0001A.WAV"), earlier));
    CardFixture::Recording later = earlier;
    later.day = 2;
    later.seed = 9;
    const auto parts = CardFixture::writeSplitRecording(folder, "REC0002", later, 20000, 12000, { 100, 15000 });
    ASSERT_EQ(parts.size(), 2);
    forgetUserData();
    const auto found = discover(root);
    ASSERT_EQ(found.size(), 2u);
    // The test relies on discover listing the day-2 recording first. If that order ever changed,
    // the check that found[0] comes in two files would fail.
    const auto& laterRecording = found[0];
    const auto& earlierRecording = found[1];
    ASSERT_EQ(laterRecording.files.size(), 2);

    struct Case { const char* name; ExportSettings settings; };
    // Each case exports into its own folder, so no case sees another's files.
    for (const auto& c : { Case { "WAV", settingsFor(1, 1) }, Case { "normalised WAV", settingsFor(1, -16) },
                           Case { "normalised MP3", settingsFor(2, -16) } })
    {
        SCOPED_TRACE(c.name);
        const auto out = root.getChildFile(juce::String("out ") + c.name);
        out.createDirectory();
        ExportResult result;
        // The empty ExportControl gives no progress or stop callbacks, so this first export runs
        // to the end.
        ASSERT_TRUE(PodcastExport::exportRecording(out, earlierRecording, "Show", c.settings, {}, result)) << result.message;
        const auto before = snapshot(out);
        ASSERT_EQ(before.size(), 9u);

        // Cancel at 50 %.
        float reached = 0.0f;
        // The progress callback records the last percentage reported, and shouldStop reads it. The
        // export is therefore asked to stop at its first check after progress reaches 50.
        ExportControl cancelHalfWay;
        cancelHalfWay.progress = [&reached](float percent) { reached = percent; };
        cancelHalfWay.shouldStop = [&reached] { return reached >= 50.0f; };
        EXPECT_FALSE(PodcastExport::exportRecording(out, laterRecording, "Show", c.settings, cancelHalfWay, result));
        // Progress reaching 50 shows the cancel came part way through, not before anything was
        // written.
        EXPECT_GE(reached, 50.0f);
        EXPECT_TRUE(snapshot(out) == before) << "a cancelled re-export keeps the earlier files";

        // A failure part way: the second part is gone from the card.
        auto broken = laterRecording;
        // Only the second part's path is swapped for a file that does not exist, so the export
        // fails once it reaches that part.
        broken.files.set(1, root.getChildFile("missing.wav").getFullPathName());
        EXPECT_FALSE(PodcastExport::exportRecording(out, broken, "Show", c.settings, {}, result));
        EXPECT_TRUE(snapshot(out) == before) << "a failed re-export keeps the earlier files";

        // A whole re-export replaces them all.
        ASSERT_TRUE(PodcastExport::exportRecording(out, laterRecording, "Show", c.settings, {}, result)) << result.message;
        const auto after = snapshot(out);
        ASSERT_EQ(after.size(), 9u);
        // before.at throws if the new export made a name the earlier one lacked, and googletest
        // reports that as a failure. Every file must also differ, since the later recording has
        // another day and seed.
        for (const auto& [name, bytes] : after)
            EXPECT_FALSE(bytes == before.at(name)) << name << " was replaced";
    }
}

TEST(ExportNames, NamesThatCannotFitAreRefusedAndTemporaryNamesAlwaysFit)
{
    const auto root = TestSupport::makeTempFolder("long-names");
    CardFixture::Recording r;
    r.frames = 4800;
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0001A.WAV"), r));
    r.channels = 14;
    r.day = 2;
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0002A.WAV"), r));
    forgetUserData();
    const auto found = discover(root);
    ASSERT_EQ(found.size(), 2u);
    // The two recordings are picked by channel count, so this test does not depend on discover's
    // order.
    const auto& multitrack = found[0].channels == 14 ? found[0] : found[1];
    const auto& stereo = found[0].channels == 14 ? found[1] : found[0];

    // 255 bytes is the most a name takes; " - Stereo Mix" and ".wav" are 17 of them.
    const auto ascii = [](int bytes) { return juce::String::repeatedString("n", bytes); };
    // Each repeat is two bytes in UTF-8. With 125 characters the name is 250 bytes and fits; 126
    // characters make 252 bytes, one past the 251 limit an ASCII stereo name shows.
    const auto twoByte = [](int characters) { return juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), characters); };
    struct Case { const RecordingInfo* recording; juce::String baseName; bool fits; };
    // Stereo: 251 + 4 for ".wav" = 255 fits, while 252 does not. Multitrack also takes " - Stereo
    // Mix": 238 + 17 = 255 fits, while 239 does not.
    for (const auto& c : { Case { &stereo, ascii(224), true }, Case { &stereo, ascii(251), true },
                           Case { &stereo, ascii(252), false }, Case { &multitrack, ascii(238), true },
                           Case { &multitrack, ascii(239), false }, Case { &stereo, twoByte(125), true },
                           Case { &stereo, twoByte(126), false } })
    {
        SCOPED_TRACE(juce::String(c.recording->channels) + " channels, " + juce::String(c.baseName.getNumBytesAsUTF8()) + " bytes");
        // Every name is tried with three settings. The same limits have to hold for each of them,
        // so anything the export writes along the way needs no longer a name than the final files.
        for (const auto& settings : { settingsFor(1, -16), settingsFor(2, -16), settingsFor(1, 1) })
        {
            const auto out = root.getChildFile("out");
            // The folder is wiped before each run, so the file count below counts only this
            // export.
            out.deleteRecursively();
            out.createDirectory();
            ExportResult result;
            const bool ok = PodcastExport::exportRecording(out, *c.recording, c.baseName, settings, {}, result);
            EXPECT_EQ(ok, c.fits) << result.message;
            if (c.fits)
                EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), c.recording->channels == 2 ? 1 : 9);
            else
                EXPECT_TRUE(result.message.startsWith("The name is too long")) << result.message;
        }
    }
}

TEST(ExportNames, OnlyAnExtensionTheUserTypedIsTakenOff)
{
    struct Case { const char* chosen; const char* baseName; };
    // Only a trailing ".wav" or ".mp3", in either case, is taken off, and only once. ".flac" and a
    // version like "v1.2" stay.
    for (const auto& c : { Case { "Ep. 1", "Ep. 1" }, Case { "Ep. 1.wav", "Ep. 1" }, Case { "Ep. 2.MP3", "Ep. 2" },
                           Case { "Show v1.2", "Show v1.2" }, Case { "Take.5.wav.wav", "Take.5.wav" },
                           Case { "Mix.flac", "Mix.flac" } })
        EXPECT_EQ(PodcastExport::baseNameFromChosenFile(juce::File("/tmp").getChildFile(c.chosen)), c.baseName) << c.chosen;

    // Two dotted names into one folder: two exports, neither replacing the other.
    const auto root = TestSupport::makeTempFolder("dotted");
    CardFixture::Recording r;
    r.frames = 4800;
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0001A.WAV"), r));
    forgetUserData();
    const auto recording = discoverOne(root);
    const auto out = root.getChildFile("out");
    out.createDirectory();
    ExportResult result;
    // If ". 1" and ". 2" were taken as extensions, both exports would be named "Ep" and the second
    // would replace the first. The count of two files guards that.
    for (const auto* chosen : { "Ep. 1", "Ep. 2" })
        ASSERT_TRUE(PodcastExport::exportRecording(out, recording, PodcastExport::baseNameFromChosenFile(out.getChildFile(chosen)),
                                                   settingsFor(1, 1), {}, result));
    EXPECT_TRUE(out.getChildFile("Ep. 1.wav").existsAsFile());
    EXPECT_TRUE(out.getChildFile("Ep. 2.wav").existsAsFile());
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 2);
}
