// The export job behind the progress panel: a finished export keeps its
// files, a cancelled one leaves none.

#include "core/export/ExportTestSupport.h"
#include "exportjob/DeinterleavePodcastThread.h"
#include "podcasts/CardFixtureWriter.h"
#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingsCatalogue.h"
#include "settings/Settings.h"
#include "storage/TransferFileCleanUp.h"
#include "threadwithprogress/ProgressComponent.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include <unistd.h>

namespace
{
// Writes a 14-channel recording with one marker at frame 1000 into the card's podcast folder, then
// builds a catalogue over that one folder and refreshes it. The test expects exactly one recording
// to be found. If none is found it returns a default RecordingInfo, so the calling test still runs
// and fails on its own checks.
RecordingInfo writeAndFind(const juce::File& card, std::uint32_t frames)
{
    CardFixture::Recording recording;
    recording.channels = 14;
    recording.frames = frames;
    recording.markers = { 1000 };
    EXPECT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(card).getChildFile("REC0001A.WAV"), recording));

    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                  *Settings::getInstance());
    catalogue.refresh();
    EXPECT_EQ(catalogue.getRecordings().size(), 1u);
    // The empty check keeps front() from being called on an empty list when the count check above
    // has already failed.
    return catalogue.getRecordings().empty() ? RecordingInfo {} : catalogue.getRecordings().front();
}

// Lists only plain files directly inside the folder, not inside subfolders. The tests count and
// compare this list as "what the export left behind".
juce::Array<juce::File> exported(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFiles, false, "*");
}
} // namespace

TEST(ExportJob, AFinishedExportKeepsEveryTrack)
{
    const auto card = TestSupport::makeTempFolder("card");
    const auto out = TestSupport::makeTempFolder("out");
    const auto recording = writeAndFind(card, 48000);

    AudioUtils::DeinterleavePodcastThread job(out, recording, "Episode 7");
    EXPECT_TRUE(job.runThread());
    EXPECT_TRUE(job.succeeded());
    EXPECT_EQ(exported(out).size(), 10) << "nine outputs of a 14-channel recording and its chapters";
    EXPECT_TRUE(out.getChildFile("Episode 7.chapters.json").existsAsFile());
    // A successful run is expected to leave nothing registered with TransferFileCleanUp. A later
    // clean-up therefore has no record of the finished files to delete.
    EXPECT_TRUE(TransferFileCleanUp::getInstance()->getFiles().isEmpty());
    // Lets messages the job posted to the message thread be delivered before the shared progress
    // panel is destroyed.
    TestSupport::pumpFor(200);
    ProgressComponent::deleteSharedInstance();
}

TEST(ExportJob, CancellingDeletesWhatWasWritten)
{
    const auto card = TestSupport::makeTempFolder("card");
    const auto out = TestSupport::makeTempFolder("out");
    // Sixty seconds of audio, so the export is still running when the first output file appears
    // and can be cancelled part way.
    const auto recording = writeAndFind(card, 48000 * 60);

    AudioUtils::DeinterleavePodcastThread job(out, recording, "Long Episode");
    job.launchThread();
    // The loop stops at the first written file or at the thread's end, whichever comes first,
    // within 20 s. The check below tells the two apart.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return exported(out).size() > 0 || ! job.isThreadRunning(); }, 20000));
    // If the thread had already finished, there would be nothing left to cancel and the test would
    // prove nothing.
    ASSERT_TRUE(job.isThreadRunning()) << "the export should still be running";

    auto* panel = ProgressComponent::getSharedInstance();
    ASSERT_NE(panel, nullptr);
    // Escape on the shared progress panel stands in for the user's Cancel.
    panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // Requires both the thread's end and the cancelled flag, so a run that simply finished does
    // not pass as a cancel.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.isThreadRunning() && job.wasCancelled(); }, 10000));
    TestSupport::pumpFor(200);

    EXPECT_FALSE(job.succeeded());
    EXPECT_TRUE(exported(out).isEmpty()) << "every file the export created is gone";
    ProgressComponent::deleteSharedInstance();
}

TEST(ExportJob, ARecordingCutShortIsExportedAndTheJobSaysSo)
{
    const auto card = TestSupport::makeTempFolder("card");
    const auto out = TestSupport::makeTempFolder("out");
    writeAndFind(card, 48000);
    // Power failed 1.5 s in: the samples stop inside a frame and the cue chunk never came.
    const auto file = CardFixture::podcastFolder(card).getChildFile("REC0001A.WAV");
    // Arithmetic: cutAt is the file size less 12000 × 42 + 30 = 504030 bytes. Since 30 is not a
    // multiple of 42, the new end does not fall on a 42-byte boundary.
    const auto cutAt = file.getSize() - (48000 - 36000) * 42 - 30;
    ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), cutAt), 0);
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                  *Settings::getInstance());
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    const auto recording = catalogue.getRecordings().front();
    // The catalogue must recognise the shortened file as cut short before the export is tried.
    EXPECT_TRUE(recording.cutShort);

    AudioUtils::DeinterleavePodcastThread job(out, recording, "Short");
    EXPECT_TRUE(job.runThread());
    EXPECT_TRUE(job.succeeded());
    EXPECT_TRUE(job.getResult().cutShort);
    EXPECT_EQ(job.getResult().framesExported, recording.totalFrames);
    // One file fewer than the ten a complete 48000-frame recording produces in the first test.
    EXPECT_EQ(exported(out).size(), 9);
    TestSupport::pumpFor(200);
    ProgressComponent::deleteSharedInstance();
}

TEST(ExportJob, CancellingAReExportKeepsTheEarlierExportByteForByte)
{
    const auto card = TestSupport::makeTempFolder("card");
    const auto out = TestSupport::makeTempFolder("out");
    const auto shortRecording = writeAndFind(card, 48000);
    {
        AudioUtils::DeinterleavePodcastThread job(out, shortRecording, "Episode 8");
        ASSERT_TRUE(job.runThread());
        ASSERT_TRUE(job.succeeded());
    }
    TestSupport::pumpFor(200);
    // Records each earlier file's bytes by file name, so the state after the cancel can be
    // compared exactly.
    std::map<juce::String, juce::MemoryBlock> before;
    for (const auto& file : exported(out))
        file.loadFileAsData(before[file.getFileName()]);
    ASSERT_EQ(before.size(), 10u) << "nine tracks and the chapters file";

    // A separate card folder, so the longer 20 s recording is catalogued on its own. The same
    // episode name makes the new export write files with the earlier names.
    const auto longRecording = writeAndFind(TestSupport::makeTempFolder("card-long"), 48000 * 20);
    AudioUtils::DeinterleavePodcastThread job(out, longRecording, "Episode 8");
    job.launchThread();
    // The new files appear beside the earlier ones while the export runs.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return exported(out).size() > 10 || ! job.isThreadRunning(); }, 20000));
    ASSERT_TRUE(job.isThreadRunning()) << "the export should still be running";
    auto* panel = ProgressComponent::getSharedInstance();
    ASSERT_NE(panel, nullptr);
    panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.isThreadRunning() && job.wasCancelled(); }, 10000));
    TestSupport::pumpFor(200);

    std::map<juce::String, juce::MemoryBlock> after;
    for (const auto& file : exported(out))
        file.loadFileAsData(after[file.getFileName()]);
    // Map equality compares both the names and the bytes. Any leftover file from the cancelled
    // run, or any earlier file changed or removed, fails the check.
    EXPECT_TRUE(after == before) << "the earlier export is as it was, and nothing else is left";
    ProgressComponent::deleteSharedInstance();
}

TEST(ExportJob, TheThreadFormStopsOnTheThreadsExitFlag)
{
    ExportTest::forgetUserData();
    const auto root = TestSupport::makeTempFolder("export-thread");
    const auto out = root.getChildFile("out");
    out.createDirectory();
    CardFixture::Recording multitrack;
    multitrack.channels = 14;
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(root), "REC", multitrack, 20000, 20000, {});
    const auto found = ExportTest::discover(root);
    // Falls back to an empty RecordingInfo when discovery does not find exactly one recording.
    const auto recording = found.size() == 1 ? found[0] : RecordingInfo();

    struct Job : juce::Thread
    {
        Job(const juce::File& folder, const RecordingInfo& r) : juce::Thread("Export Test Job"), out(folder), recording(r) {}
        void run() override
        {
            // Runs the export body directly on this thread. The callback cancels at the first
            // progress report, so the test shows the export checks the thread's exit flag rather
            // than running to the end.
            result = AudioUtils::DeinterleavePodcastThread::exportOnThread(*this, out, recording, "T", [this](float percent)
            {
                lastPercent = percent;
                signalThreadShouldExit(); // what the progress panel's Cancel does
            });
            finished = true;
        }
        const juce::File out;
        const RecordingInfo recording;
        // These fields are atomic because they are written on the job thread and read from the
        // message thread in the test body.
        std::atomic<bool> result { true }, finished { false };
        std::atomic<float> lastPercent { -1.0f };
    } job(out, recording);

    auto& options = Settings::getInstance()->exportOptions;
    // A copy of the export options, restored at the end so the platform chosen here does not carry
    // over into later tests.
    const auto saved = options;
    options.currentPlatformIndex = options.findPlatformIndex("SoundCloud"); // WAV at -16 LUFS

    job.startThread();
    ASSERT_TRUE(TestSupport::pumpUntil([&job] { return job.finished.load(); }, 10000));
    // stopThread is called only after run() has set finished, so it only waits for a thread that
    // is already ending.
    job.stopThread(1000);
    EXPECT_FALSE(job.result.load());
    // A value strictly between 0 and 100 shows progress was reported at least once and the export
    // stopped before completing.
    EXPECT_GT(job.lastPercent.load(), 0.0f);
    EXPECT_LT(job.lastPercent.load(), 100.0f);
    options = saved;
}
