#include "ExportTestSupport.h"

#include "podcasts/BatchExport.h"

using namespace ExportTest;

namespace
{
// Three stereo recordings a minute apart on one card, newest first as listed.
std::vector<RecordingInfo> threeRecordings(const juce::File& root)
{
    forgetUserData();
    for (int i = 0; i < 3; ++i)
    {
        CardFixture::Recording r;
        r.frames = 4800;
        r.minute = 10 + i;
        r.seed = static_cast<std::uint32_t>(i + 1);
        CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC000" + juce::String(i) + "A.WAV"), r);
    }
    return discover(root);
}

juce::PropertiesFile& settingsFile()
{
    return *Settings::getInstance()->getUserSettings();
}
} // namespace

TEST(BatchExport, EachRecordingGetsANameOfItsOwn)
{
    const struct { std::vector<const char*> names; std::vector<const char*> expected; } cases[] = {
        { { "Show", "Interview" }, { "Show", "Interview" } },
        { { "Show", "Show", "Show" }, { "Show", "Show (2)", "Show (3)" } },
        { { "Show", "show" }, { "Show", "show (2)" } }, // one file on a card or disk that ignores case
        { { "Show (2)", "Show", "Show" }, { "Show (2)", "Show", "Show (3)" } },
        { { "..", "." }, { "Podcast", "Podcast (2)" } },
    };
    for (const auto& c : cases)
    {
        std::vector<RecordingInfo> recordings;
        for (const auto* name : c.names)
        {
            recordings.emplace_back();
            recordings.back().name = name;
        }
        EXPECT_EQ(BatchExport::baseNames(recordings), juce::StringArray(c.expected.data(), int(c.expected.size())))
            << juce::StringArray(c.names.data(), int(c.names.size())).joinIntoString("|");
    }
}

// A recording whose files changed since the list was read is refused and
// named; the others are exported, the progress runs once from 0 to 100.
TEST(BatchExport, OneFailureDoesNotStopTheOthers)
{
    const auto root = TestSupport::makeTempFolder("batch-failure");
    const auto out = root.getChildFile("out");
    ASSERT_TRUE(out.createDirectory().wasOk());
    auto recordings = threeRecordings(root);
    ASSERT_EQ(recordings.size(), 3u);
    recordings[0].name = "First";
    recordings[1].name = "Second";
    recordings[2].name = "Third";
    // Another card with the same names now stands where the second was.
    const juce::File second(recordings[1].files[0]);
    ASSERT_TRUE(second.moveFileTo(second.getSiblingFile("moved.bin")));
    ASSERT_TRUE(second.getSiblingFile("moved.bin").copyFileTo(second));
    // Copied later: Windows' copy would keep the time, and the same bytes at the same time are the same recording.
    ASSERT_TRUE(second.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::hours(1)));

    std::vector<float> progress;
    ExportControl control;
    control.progress = [&progress](float percent) { progress.push_back(percent); };
    juce::StringArray heard;
    const auto outcome = BatchExport::run(out, recordings, wavSettings(), control,
                                          [&heard](const RecordingInfo& r, const ExportResult&) { heard.add(r.name); });
    EXPECT_EQ(outcome.exported, 2);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "Second");
    EXPECT_EQ(outcome.failures[0].why, BatchExport::Failure::cardChanged);
    EXPECT_EQ(heard, juce::StringArray("First", "Third"));
    EXPECT_TRUE(out.getChildFile("First.wav").existsAsFile());
    EXPECT_FALSE(out.getChildFile("Second.wav").exists());
    EXPECT_TRUE(out.getChildFile("Third.wav").existsAsFile());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "one bar for the whole batch";
    EXPECT_FLOAT_EQ(progress.back(), 100.0f);

    // Every existing file is asked about once, before anything is written.
    const auto existing = BatchExport::existingTargets(out, recordings, wavSettings());
    EXPECT_EQ(existing, juce::Array<juce::File>({ out.getChildFile("First.wav"), out.getChildFile("Third.wav") }));
}

// Stopping ends the batch: what was finished stays, the running one leaves
// nothing, the rest never starts.
TEST(BatchExport, StopEndsTheBatch)
{
    const auto root = TestSupport::makeTempFolder("batch-stop");
    const auto out = root.getChildFile("out");
    ASSERT_TRUE(out.createDirectory().wasOk());
    auto recordings = threeRecordings(root);
    ASSERT_EQ(recordings.size(), 3u);
    int finished = 0;
    bool stop = false;
    ExportControl control;
    control.shouldStop = [&stop] { return stop; };
    control.progress = [&finished, &stop](float percent) { stop = finished == 1 && percent > 40.0f; };
    const auto outcome = BatchExport::run(out, recordings, wavSettings(), control,
                                          [&finished](const RecordingInfo&, const ExportResult&) { ++finished; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.exported, 1);
    EXPECT_TRUE(outcome.failures.empty()) << "a stop is not a failure";
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 1);
}

// The record of what was exported follows the card and its recordings, not
// the path it is mounted at, and outlives the application.
TEST(ExportedRecordingsStore, FollowsTheCardAndSurvivesARestart)
{
    settingsFile().removeValue(ExportedRecordings::kSettingsKey);
    settingsFile().saveIfNeeded();
    const auto root = TestSupport::makeTempFolder("exported-store");
    const auto card = root.getChildFile("card");
    auto recordings = threeRecordings(card);
    ASSERT_EQ(recordings.size(), 3u);

    ExportedRecordings store(settingsFile());
    EXPECT_EQ(store.findNew(recordings), (std::vector<size_t> { 0, 1, 2 }));
    const auto when = juce::Time(2026, 11, 13, 21, 30);
    ASSERT_TRUE(store.markExported(recordings[1], root.getChildFile("out"), when));

    // Mounted somewhere else, read by a new run of the application.
    const auto elsewhere = root.getChildFile("mounted elsewhere");
    ASSERT_TRUE(card.moveFileTo(elsewhere));
    const auto remounted = discover(elsewhere);
    ASSERT_EQ(remounted.size(), 3u);
    ASSERT_NE(remounted[1].files[0], recordings[1].files[0]);
    ExportedRecordings restarted(settingsFile());
    EXPECT_EQ(restarted.findNew(remounted), (std::vector<size_t> { 0, 2 }));
    const auto record = restarted.find(remounted[1]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->folder, root.getChildFile("out"));
    EXPECT_EQ(record->when, when);

    // Another recording with the same time on another file is not the one
    // exported, nor the same names and bytes on another card. A FAT driver's
    // inode numbers are made up afresh on every mount, so they count for nothing.
    auto other = remounted[1];
    other.identityPerFile[0].fingerprint += 1;
    EXPECT_FALSE(restarted.wasExported(other));
    auto onAnotherCard = remounted[1];
    onAnotherCard.identityPerFile[0].volumeId = "9A1C-07E2";
    EXPECT_FALSE(restarted.wasExported(onAnotherCard));
    auto renumbered = remounted[1];
    renumbered.identityPerFile[0].inode += 1;
    EXPECT_TRUE(restarted.wasExported(renumbered));
}

TEST(ExportedRecordingsStore, AStoredTextItCannotReadIsKept)
{
    const juce::String damaged = "<Exported><Card id=\"dev1\"><Recording";
    settingsFile().setValue(ExportedRecordings::kSettingsKey, damaged);
    settingsFile().saveIfNeeded();
    const auto root = TestSupport::makeTempFolder("exported-damaged");
    const auto recordings = threeRecordings(root);
    ASSERT_FALSE(recordings.empty());
    ExportedRecordings store(settingsFile());
    EXPECT_FALSE(store.markExported(recordings[0], root));
    settingsFile().reload();
    EXPECT_EQ(settingsFile().getValue(ExportedRecordings::kSettingsKey), damaged);
    settingsFile().removeValue(ExportedRecordings::kSettingsKey);
    settingsFile().saveIfNeeded();
}

// A folder standing where one recording's file goes fails that recording
// alone, says which file it could not replace, and is left as it was.
TEST(BatchExport, AFolderInTheWayFailsThatRecordingAlone)
{
    const auto root = TestSupport::makeTempFolder("batch-blocked");
    const auto out = root.getChildFile("out");
    auto recordings = threeRecordings(root);
    ASSERT_EQ(recordings.size(), 3u);
    const auto blocker = out.getChildFile(recordings[1].name + ".wav");
    ASSERT_TRUE(blocker.getChildFile("keep").create().wasOk());

    const auto outcome = BatchExport::run(out, recordings, wavSettings(), {});
    EXPECT_EQ(outcome.exported, 2);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].why, BatchExport::Failure::failed);
    EXPECT_TRUE(outcome.failures[0].message.contains("cannot replace " + blocker.getFullPathName()))
        << outcome.failures[0].message;
    EXPECT_TRUE(blocker.getChildFile("keep").existsAsFile());
    EXPECT_EQ(out.findChildFiles(juce::File::findFiles, false, ".*").size(), 0) << "no staged file is left";
}

// Reading the records again never drops another setting changed and not yet saved.
TEST(ExportedRecordingsStore, KeepsUnsavedSettings)
{
    const auto root = TestSupport::makeTempFolder("exported-unsaved");
    const auto recordings = threeRecordings(root);
    ASSERT_FALSE(recordings.empty());
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1; // saved only when asked
    juce::PropertiesFile file(root.getChildFile("delayed.settings"), options);
    file.setValue("Small Window Mode", false);
    ASSERT_TRUE(file.saveIfNeeded());
    file.setValue("Small Window Mode", true);
    ASSERT_TRUE(file.needsToBeSaved());

    ExportedRecordings store(file);
    EXPECT_TRUE(file.getBoolValue("Small Window Mode", false));
    ASSERT_TRUE(store.markExported(recordings[0], root));
    EXPECT_TRUE(store.wasExported(recordings[0]));
    juce::PropertiesFile again(root.getChildFile("delayed.settings"), options);
    EXPECT_TRUE(again.getBoolValue("Small Window Mode", false)) << "saved with the record";
    EXPECT_TRUE(ExportedRecordings(again).wasExported(recordings[0]));
}
