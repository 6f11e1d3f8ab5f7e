// A FAT card image mounted through fusefat, the way a card reader shows up.
// Needs /dev/fuse, fusefat, mkfs.vfat and mtools; skipped where any is missing.

#include "FuseCardSupport.h"

#include <csignal>
#include <fstream>
#include <future>

using namespace ExportTest;

namespace
{
// Builds a FAT image holding TARVIK/PODCASTS with one recording, or two
// recorded a day apart.
bool makeCardImage(const juce::File& image, const juce::File& work, int recordings = 1)
{
    // mkfs.vfat -C creates the image file with 4096 blocks of 1 KiB; mmd then makes the folders
    // inside it through mtools' "::" drive, which -i points at the image. The first command that
    // fails ends the build with false, and later steps do not run.
    const auto path = image.getFullPathName();
    if (run({ "mkfs.vfat", "-C", path, "4096" }) != 0 || run({ "mmd", "-i", path, "::TARVIK" }) != 0
        || run({ "mmd", "-i", path, "::TARVIK/PODCASTS" }) != 0)
        return false;
    // Recording i is named REC000iA.WAV, so the name keeps its 8.3 form only while i is a single
    // digit.
    for (int i = 1; i <= recordings; ++i)
    {
        const auto name = "REC000" + juce::String(i) + "A.WAV";
        const auto wav = work.getChildFile(name);
        CardFixture::Recording r;
        // Each later recording is longer and a day newer: with two recordings, the first has 9600
        // frames on day 11 and the second 19200 frames on day 12.
        r.frames = 9600 * static_cast<std::uint32_t>(i);
        r.day = 10 + i;
        r.markers = { 100 };
        if (! CardFixture::writeRecording(wav, r)
            || run({ "mcopy", "-i", path, wav.getFullPathName(), "::TARVIK/PODCASTS/" + name }) != 0)
            return false;
    }
    return true;
}

// A card whose file system carries serial (8 hex digits), holding
// TARVIK/PODCASTS/REC0001A.WAV copied from wav with its modification time, so
// two cards made from one file differ in nothing but their serials.
bool makeCardWithSerial(const juce::File& image, const juce::File& wav, const juce::String& serial)
{
    // mkfs.vfat -i sets the volume serial, and mcopy -m keeps the source file's modification time.
    // Two images made from one wav therefore differ only in the serial passed here.
    const auto path = image.getFullPathName();
    return run({ "mkfs.vfat", "-i", serial, "-C", path, "4096" }) == 0 && run({ "mmd", "-i", path, "::TARVIK" }) == 0
        && run({ "mmd", "-i", path, "::TARVIK/PODCASTS" }) == 0
        && run({ "mcopy", "-m", "-i", path, wav.getFullPathName(), "::TARVIK/PODCASTS/REC0001A.WAV" }) == 0;
}

// The fusefat process serving point, found by its command line.
pid_t fuseDriverFor(const juce::File& point)
{
    // Only the top level of /proc is read. Non-numeric entries such as "self" are skipped because
    // they are not processes.
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName();
        if (! pid.containsOnly("0123456789"))
            continue;
        // cmdline holds the arguments separated by NUL bytes, so getline with '\0' splits them. A
        // process that ends meanwhile gives an empty stream, leaves arguments empty and is passed
        // over.
        std::ifstream in(entry.getFile().getChildFile("cmdline").getFullPathName().toStdString(), std::ios::binary);
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(in, argument, '\0');)
            arguments.push_back(argument);
        // The mount point must appear as a whole argument, exactly as FuseMount passes it to
        // fusefat. The first match wins, and -1 means no driver was found.
        if (! arguments.empty() && juce::String(arguments[0]).endsWith("fusefat")
            && std::find(arguments.begin(), arguments.end(), point.getFullPathName().toStdString()) != arguments.end())
            return static_cast<pid_t>(pid.getIntValue());
    }
    return -1;
}

// Every file under folder with its bytes.
std::map<juce::String, juce::MemoryBlock> snapshot(const juce::File& folder)
{
    // Keys are paths relative to folder. Two snapshots are equal only when they hold the same
    // files with the same bytes.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        files[file.getRelativePathFrom(folder)] = fileBytes(file);
    return files;
}
} // namespace

TEST(FuseCard, DiscoveryFindsReadWriteAndReadOnlyCardsAndSeesMountChanges)
{
    // Each FUSE test first asks fuseUnavailableReason and skips with its text, so a machine
    // without /dev/fuse or one of the tools reports a skip instead of a failure.
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    const auto work = TestSupport::makeTempFolder("fuse-card");
    const auto image = work.getChildFile("card.img");
    ASSERT_TRUE(makeCardImage(image, work));
    const auto imageRo = work.getChildFile("card-ro.img");
    // The read-only card gets its own copy of the image, so the two mounts do not share one file.
    ASSERT_TRUE(image.copyFileTo(imageRo));

    int changes = 0;
    // The callback only counts. The test later checks that the count grows once after mounting and
    // again after unmounting.
    MountedVolumeWatcher watcher([&changes] { ++changes; });
    TestSupport::pumpFor(300);

    FuseMount rw(image, work.getChildFile("mnt-rw"), false);
    // The checks above can pass while fusefat still fails to mount, so the first mount's failure
    // is a skip. The second mount, made once one has worked, is asserted.
    if (! rw.mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";
    EXPECT_TRUE(TestSupport::pumpUntil([&changes] { return changes > 0; }, 5000)) << "mounting fires the callback";

    FuseMount ro(imageRo, work.getChildFile("mnt-ro"), true);
    ASSERT_TRUE(ro.mounted);

    // This reads what the system has mounted. The loop picks out the two cards by matching each
    // volume's root to a mount point, and everything else is ignored.
    LinuxMountedVolumes system;
    const auto volumes = system.getVolumes();
    const MountedVolume* rwVolume = nullptr;
    const MountedVolume* roVolume = nullptr;
    for (const auto& v : volumes)
    {
        if (v.root == rw.point)
            rwVolume = &v;
        if (v.root == ro.point)
            roVolume = &v;
    }
    ASSERT_NE(rwVolume, nullptr) << "a FUSE FAT mount counts as removable";
    ASSERT_NE(roVolume, nullptr);
    EXPECT_FALSE(rwVolume->readOnly);
    EXPECT_TRUE(roVolume->readOnly);

    // Only the two cards, whatever else the machine has mounted.
    auto cards = std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { rw.point, ro.point });
    RecordingsCatalogue catalogue(cards, *Settings::getInstance());
    forgetUserData();
    catalogue.refresh();
    // Each image holds one 9600-frame recording, so the two cards give two entries. Exactly one of
    // them lies on the read-only mount.
    ASSERT_EQ(catalogue.getRecordings().size(), 2u) << "8.3 capitals found";
    int readOnlyCount = 0;
    for (const auto& recording : catalogue.getRecordings())
    {
        EXPECT_EQ(recording.totalFrames, 9600u);
        readOnlyCount += recording.readOnlyVolume ? 1 : 0;
    }
    EXPECT_EQ(readOnlyCount, 1);

    // Deleting from the read-only card must be refused as writeProtected, and the file must still
    // be there afterwards.
    for (const auto& recording : catalogue.getRecordings())
        if (recording.readOnlyVolume)
        {
            EXPECT_EQ(catalogue.deleteRecording(recording), RecordingsCatalogue::DeleteResult::writeProtected);
            EXPECT_TRUE(juce::File(recording.files[0]).existsAsFile());
        }
    EXPECT_EQ(catalogue.getRecordings().size(), 2u) << "the entry stays after a refused delete";

    // The count is taken just before unmounting, so only a callback fired by this unmount passes.
    const int before = changes;
    ro.unmount();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return changes > before; }, 5000)) << "unmounting fires the callback";
}

TEST(FuseCard, ExportIntoTheCardNeverOverwritesItsRecordingWhateverTheCase)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    const auto work = TestSupport::makeTempFolder("fuse-card-export");
    const auto image = work.getChildFile("card.img");
    ASSERT_TRUE(makeCardImage(image, work));
    FuseMount card(image, work.getChildFile("mnt"), false);
    if (! card.mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";

    forgetUserData();
    const auto recordings = discover(card.point);
    ASSERT_EQ(recordings.size(), 1u);
    const juce::File source(recordings[0].files[0]);
    ASSERT_EQ(source.getFileName(), "REC0001A.WAV");
    juce::MemoryBlock original;
    ASSERT_TRUE(source.loadFileAsData(original));

    // FAT ignores case: "rec0001a.wav" is the recording itself.
    const auto folder = source.getParentDirectory();
    // On FAT all three spellings name the same file. Each export must fail, name the card's
    // REC0001A.WAV in its message, and leave that file's bytes as they were.
    for (const auto* baseName : { "REC0001A", "rec0001a", "Rec0001A" })
    {
        SCOPED_TRACE(baseName);
        ExportResult result;
        EXPECT_FALSE(PodcastExport::exportRecording(folder, recordings[0], baseName, wavSettings(), {}, result));
        EXPECT_TRUE(result.message.contains("REC0001A.WAV")) << result.message;
        juce::MemoryBlock now;
        ASSERT_TRUE(source.loadFileAsData(now));
        EXPECT_TRUE(now == original) << "the recording is untouched";
    }
    ExportResult result;
    // A name that clashes with nothing exports into the same folder. This shows the refusals above
    // came from the name alone.
    EXPECT_TRUE(PodcastExport::exportRecording(folder, recordings[0], "Episode", wavSettings(), {}, result)) << result.message;
}

TEST(FuseCard, ExportIntoTheCardUnderAnotherRecordingsNameIsRefusedAndTheCardUnchanged)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    const auto work = TestSupport::makeTempFolder("fuse-card-other");
    const auto image = work.getChildFile("card.img");
    ASSERT_TRUE(makeCardImage(image, work, 2));
    FuseMount card(image, work.getChildFile("mnt"), false);
    if (! card.mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";

    forgetUserData();
    auto recordings = discover(card.point);
    ASSERT_EQ(recordings.size(), 2u);
    // Newest first: the second file's recording.
    const auto& second = recordings[0];
    ASSERT_TRUE(second.files[0].endsWith("REC0002A.WAV"));
    const auto folder = juce::File(second.files[0]).getParentDirectory();
    // The whole card is captured, so any file an export creates, changes or leaves behind shows up
    // in the comparisons below.
    const auto before = snapshot(card.point);

    // There are two names times two settings, the plain WAV settings and a copy built in place
    // with a -16 loudness target, giving four refused attempts. After each one the card must be
    // byte-for-byte unchanged and still list two recordings.
    for (const auto* baseName : { "REC0001A", "rec0001a" })
        for (const auto& settings : { wavSettings(), [] { auto s = wavSettings(); s.loudnessTarget = -16; return s; }() })
        {
            SCOPED_TRACE(juce::String(baseName) + " loudness " + juce::String(settings.loudnessTarget));
            ExportResult result;
            EXPECT_FALSE(PodcastExport::exportRecording(folder, second, baseName, settings, {}, result));
            EXPECT_TRUE(result.message.contains("REC0001A.WAV")) << result.message;
            EXPECT_TRUE(snapshot(card.point) == before) << "the card is unchanged";
            EXPECT_EQ(discover(card.point).size(), 2u);
        }
}

// FAT drivers number files afresh and a card mounted again may get another
// device number: the card's own serial and what the file holds say it is
// the same recording. Another card with the same names is still refused.
TEST(FuseCard, ARecordingOnACardMountedAgainExportsAndDeletesWhileAnotherCardIsRefused)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    const auto work = TestSupport::makeTempFolder("fuse-card-again");
    // This single file is copied onto both images with its modification time, so the two cards
    // hold identical names and bytes.
    const auto wav = work.getChildFile("REC0001A.WAV");
    CardFixture::Recording r;
    r.frames = 9600;
    r.markers = { 100 };
    ASSERT_TRUE(CardFixture::writeRecording(wav, r));
    const auto imageA = work.getChildFile("a.img");
    const auto imageB = work.getChildFile("b.img");
    ASSERT_TRUE(makeCardWithSerial(imageA, wav, "1a2b3c4d"));
    ASSERT_TRUE(makeCardWithSerial(imageB, wav, "5e6f7a8b"));
    // Both cards are mounted at this one slot in turn, so a recording's path is the same whichever
    // card is in.
    const auto slot = work.getChildFile("slot");

    auto cards = std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { slot });
    RecordingsCatalogue catalogue(cards, *Settings::getInstance());
    forgetUserData();
    // The mount is held by pointer so that reset can unmount card A partway through the test.
    auto cardA = std::make_unique<FuseMount>(imageA, slot, false);
    if (! cardA->mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    const auto listed = catalogue.getRecordings()[0];
    ASSERT_EQ(listed.identityPerFile.size(), 1u);
    // The serial "1a2b3c4d" given to mkfs.vfat is listed in capitals with a hyphen after the
    // fourth digit.
    EXPECT_EQ(listed.identityPerFile[0].volumeId, "1A2B-3C4D");
    cardA.reset();

    {
        SCOPED_TRACE("card B in the slot: same names, same bytes, another card");
        // Card B in the slot has the same path and the same bytes but another serial. The listed
        // recording must therefore count as changed, and a fresh catalogue must refuse to delete
        // it as changed.
        FuseMount cardB(imageB, slot, false);
        ASSERT_TRUE(cardB.mounted);
        const juce::File onB(listed.files[0]);
        ASSERT_TRUE(onB.existsAsFile());
        EXPECT_FALSE(listed.isUnchangedOnDisk());
        RecordingsCatalogue seenWithB(cards, *Settings::getInstance());
        EXPECT_EQ(seenWithB.deleteRecording(listed), RecordingsCatalogue::DeleteResult::changed);
        EXPECT_TRUE(onB.existsAsFile()) << "card B's recording is untouched";
    }

    // Something else mounted meanwhile takes the device number card A had.
    FuseMount other(imageB, work.getChildFile("other"), true);
    ASSERT_TRUE(other.mounted);
    // Card A goes back into the same slot, after another mount was made in between.
    FuseMount again(imageA, slot, false);
    ASSERT_TRUE(again.mounted);
    // The catalogue from before card A was removed must report no change after it is mounted
    // again.
    EXPECT_FALSE(catalogue.timerCallback()) << "the same card mounted again is no change: an open menu stays";
    EXPECT_TRUE(listed.isUnchangedOnDisk()) << "the card's own recording is recognised: listed as "
                                             << listed.identityPerFile[0].toKey() << ", now "
                                             << FileIdentity::of(listed.files[0]).toKey();
    const auto outFolder = work.getChildFile("out");
    ASSERT_TRUE(outFolder.createDirectory().wasOk());
    ExportResult result;
    // The export goes to a folder off the card, then the recording is deleted from the card
    // itself.
    EXPECT_TRUE(PodcastExport::exportRecording(outFolder, listed, "Episode", wavSettings(), {}, result)) << result.message;
    EXPECT_TRUE(outFolder.getChildFile("Episode.wav").existsAsFile());
    EXPECT_EQ(catalogue.deleteRecording(listed), RecordingsCatalogue::DeleteResult::deleted);
    EXPECT_FALSE(juce::File(listed.files[0]).existsAsFile());
}

// A card whose driver hangs (stopped here; a stalled reader or network share
// does the same) never holds up the scan: it is named as not responding, the
// other cards are read, and it is listed again once it answers.
TEST(FuseCard, AHungCardIsListedAsNotRespondingAndHoldsUpNoScan)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    const auto work = TestSupport::makeTempFolder("fuse-card-hung");
    const auto image = work.getChildFile("card.img");
    ASSERT_TRUE(makeCardImage(image, work));
    FuseMount card(image, work.getChildFile("hung"), false);
    if (! card.mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";
    const auto other = work.getChildFile("othercard");
    CardFixture::Recording r;
    r.frames = 4800;
    // The second card is a plain folder, not a FUSE mount, so it keeps answering while the driver
    // is stopped.
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(other).getChildFile("REC0001A.WAV"), r));
    const auto mountInfo = work.getChildFile("mountinfo");
    // The scan reads this handwritten mountinfo instead of the live one. It has two lines: a
    // fuse.fusefat mount at the hung card's point and a vfat mount at the plain folder.
    ASSERT_TRUE(mountInfo.replaceWithText("90 1 0:90 / " + card.point.getFullPathName() + " rw - fuse.fusefat fusefat rw\n"
                                          + "91 1 8:97 / " + other.getFullPathName() + " rw - vfat /dev/sdz1 rw\n"));
    const auto volumes = std::make_shared<LinuxMountedVolumes>(mountInfo.getFullPathName(), 300);
    forgetUserData();

    // SIGSTOP freezes the fusefat driver, so any access to its mount blocks until SIGCONT.
    const pid_t driver = fuseDriverFor(card.point);
    ASSERT_GT(driver, 0);
    ASSERT_EQ(kill(driver, SIGSTOP), 0);
    // The scan runs on its own thread so this thread can stop waiting for it after a bounded time.
    auto scan = std::async(std::launch::async, [volumes] { return RecordingsCatalogue::readCards(*volumes, true); });
    // Declared after the scan, so a scan that hangs is released before its end is awaited.
    struct Resume
    {
        pid_t pid;
        // This runs on any return, including a failed ASSERT, so the stopped driver is resumed.
        ~Resume() { kill(pid, SIGCONT); }
    } resume { driver };
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the hung card held up the scan";
    const auto result = scan.get();
    // Exactly the hung mount is reported, and only the plain folder's one recording is read.
    ASSERT_EQ(result.notResponding.size(), 1);
    EXPECT_EQ(result.notResponding[0], card.point);
    EXPECT_EQ(result.recordings.size(), 1u) << "the other card is read";

    // The card is still stopped here. A second scan must report it again within 250 ms rather than
    // wait on it.
    const auto asked = juce::Time::getMillisecondCounter();
    EXPECT_EQ(RecordingsCatalogue::readCards(*volumes, false).notResponding.size(), 1);
    EXPECT_LT(juce::Time::getMillisecondCounter() - asked, 250u) << "a card still hung is not waited for again";

    // Once resumed, the card should drop out of notResponding within 5 s, and a full scan then
    // reads both cards' recordings.
    ASSERT_EQ(kill(driver, SIGCONT), 0);
    EXPECT_TRUE(TestSupport::pumpUntil([&volumes] { return RecordingsCatalogue::readCards(*volumes, false).notResponding.isEmpty(); },
                                       5000))
        << "listed again once it answers";
    EXPECT_EQ(RecordingsCatalogue::readCards(*volumes, true).recordings.size(), 2u);
}
