#include "ExportTestSupport.h"

using namespace ExportTest;

namespace
{
// The date texts follow the user's locale; these tests pin it to "C" before
// anything reads it, so the texts can be written out in full.
const bool cLocale = setenv("LC_ALL", "C", 1) == 0;

class NamedVolumes : public MountedVolumeSource
{
public:
    std::vector<MountedVolume> volumes;
    std::vector<MountedVolume> getVolumes() override { return volumes; }
};

CardFixture::Recording stereoAt(int day, int hour, std::uint32_t frames = 4800)
{
    CardFixture::Recording r;
    r.frames = frames;
    r.day = day;
    r.hour = hour;
    return r;
}
} // namespace

TEST(Discovery, StandardCardJoinsPartsAndRefusesTheRest)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-standard");
    const std::uint32_t frames = 48000;
    ASSERT_TRUE(CardFixture::writeStandardCard(root, frames));

    const auto recordings = discover(root);
    ASSERT_EQ(recordings.size(), 3u) << "16-bit, 44.1 kHz, part B alone and non-RIFF are left out";

    const auto& multi = recordings[0];
    EXPECT_EQ(multi.channels, 14);
    EXPECT_EQ(multi.name, "Podcast 3");
    ASSERT_EQ(multi.files.size(), 3);
    const std::uint32_t part = frames / 3 + 1;
    EXPECT_EQ(multi.framesPerFile, (std::vector<std::uint32_t> { part, part, frames - 2 * part }));
    EXPECT_EQ(multi.startFramePerFile, (std::vector<std::uint32_t> { 0, part, 2 * part }));
    EXPECT_EQ(multi.totalFrames, frames);
    EXPECT_EQ(multi.getTotalMarkers(), 3);
    EXPECT_EQ(multi.markersPerFile[1], (std::vector<std::uint32_t> { frames / 2 - part }));
    EXPECT_EQ(multi.dataBytes, static_cast<std::int64_t>(frames) * 42);

    EXPECT_EQ(recordings[1].formatTag, 3);
    EXPECT_EQ(recordings[1].bitsPerSample, 32);
    EXPECT_EQ(recordings[1].name, "Podcast 2");
    EXPECT_EQ(recordings[2].formatTag, 1);
    EXPECT_EQ(recordings[2].name, "Podcast 1");
    EXPECT_EQ(recordings[2].durationSeconds, 1u);
    EXPECT_EQ(recordings[2].markersPerFile[0], (std::vector<std::uint32_t> { frames / 4, frames / 2 }));
    EXPECT_TRUE(recordings[2].creationTime > juce::Time());
    EXPECT_FALSE(recordings[2].readOnlyVolume);
}

TEST(Discovery, CreationTextFields)
{
    CardFixture::Recording r;
    r.year = 2025;
    r.month = 1;
    r.day = 31;
    r.hour = 23;
    r.minute = 59;
    RecordingInfo info;
    struct Case { int secondsByte; char part; int seconds; int partIndex; };
    for (const auto& c : { Case { 42, 'A', 42, 0 }, Case { 75, 'C', 59, 2 }, Case { -3, 'B', 0, 1 } })
    {
        r.second = c.secondsByte;
        r.part = c.part;
        const auto text = CardFixture::makeCreationText(r);
        std::copy(text.begin(), text.end(), info.creationText.begin());
        RecordingReader::parseCreationText(info);
        EXPECT_EQ(info.creationTime.getYear(), 2025);
        EXPECT_EQ(info.creationTime.getMonth(), 0) << "months count from 0";
        EXPECT_EQ(info.creationTime.getDayOfMonth(), 31);
        EXPECT_EQ(info.creationTime.getHours(), 23);
        EXPECT_EQ(info.creationTime.getMinutes(), 59);
        EXPECT_EQ(info.creationTime.getSeconds(), c.seconds);
        EXPECT_EQ(info.partIndex, c.partIndex);
    }
    // The "C" locale's short date, then the 24-hour time; the key without separators.
    ASSERT_TRUE(cLocale);
    const juce::Time time(2025, 0, 31, 23, 59, 42, 0, true);
    EXPECT_EQ(RecordingReader::makeDateTimeText(time), "01/31/25 23:59:42");
    EXPECT_EQ(RecordingReader::makeDisplayDate(time), "01/31/25, 23:59");
    EXPECT_EQ(RecordingReader::makeDateTimeText(juce::Time(2026, 11, 1, 7, 5, 9, 0, true)), "12/01/26 07:05:09");
    info.dateTimeText = RecordingReader::makeDateTimeText(time);
    EXPECT_EQ(info.getUserDataKey(), "T01_31_25_23_59_42");
}

TEST(Discovery, PartsJoinOnlyInOrderAndSameMinute)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-parts");
    const auto folder = CardFixture::podcastFolder(root);
    auto a = stereoAt(5, 10);
    auto b = a;
    b.part = 'B';
    auto c = a;
    c.part = 'C';
    c.minute = a.minute + 1; // a different minute is a different recording
    auto lone = stereoAt(6, 10);
    lone.part = 'B';
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("R1A.WAV"), a));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("R1B.WAV"), b));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("R1C.WAV"), c));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("R2B.wav"), lone));

    const auto recordings = discover(root);
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].files.size(), 2);
    EXPECT_EQ(recordings[0].totalFrames, 9600u);
}

TEST(Discovery, FolderNamesInAnyCaseAndTheSystemDriveSkipped)
{
    forgetUserData();
    const auto lower = TestSupport::makeTempFolder("card-lower");
    ASSERT_TRUE(CardFixture::writeRecording(lower.getChildFile("tarvik/podcasts/rec.wav"), stereoAt(7, 9)));
    const auto system = TestSupport::makeTempFolder("card-system");
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(system).getChildFile("SYS.WAV"), stereoAt(8, 9)));

    auto volumes = std::make_shared<NamedVolumes>();
    volumes->volumes = { { "C:", system, false }, { "E:", lower, true } };
    RecordingsCatalogue catalogue(volumes);
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    EXPECT_EQ(catalogue.getRecordings()[0].creationTime.getDayOfMonth(), 7);
    EXPECT_TRUE(catalogue.getRecordings()[0].readOnlyVolume);
}

TEST(Discovery, UserDataNumbersNewRecordingsAndKeepsNames)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-userdata");
    const auto folder = CardFixture::podcastFolder(root);
    for (int day = 1; day <= 4; ++day)
        ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("D" + juce::String(day) + "A.WAV"), stereoAt(day, 8)));

    auto volumes = std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root });
    {
        RecordingsCatalogue catalogue(volumes);
        catalogue.refresh();
        auto& recordings = catalogue.getRecordings();
        ASSERT_EQ(recordings.size(), 4u);
        EXPECT_EQ(recordings[0].name, "Podcast 4");
        EXPECT_EQ(recordings[3].name, "Podcast 1");
        recordings[1].name = "Interview";
        recordings[1].colour = 0xff3081d4;
        Settings::getInstance()->savePodcastData(recordings);
    }

    // Two new recordings, the older on day 10.
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("D10A.WAV"), stereoAt(10, 8)));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("D11A.WAV"), stereoAt(11, 8)));
    RecordingsCatalogue catalogue(volumes);
    catalogue.refresh();
    const auto& recordings = catalogue.getRecordings();
    ASSERT_EQ(recordings.size(), 6u);
    EXPECT_EQ(recordings[0].name, "Podcast 6");
    EXPECT_EQ(recordings[1].name, "Podcast 5");
    EXPECT_EQ(recordings[3].name, "Interview") << "a user's name survives the card coming back";
    EXPECT_EQ(recordings[3].colour, 0xff3081d4u);
    EXPECT_EQ(recordings[2].colour, RecordingInfo::kNoColour);

    const auto stored = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::podcasts);
    EXPECT_TRUE(stored.contains("<MVXData>"));
    EXPECT_TRUE(stored.contains("Colour=\"ff3081d4\""));
}

TEST(Discovery, ChangeChecksRescanOnlyWhenPathsDiffer)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-changes");
    const auto folder = CardFixture::podcastFolder(root);
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("A1A.WAV"), stereoAt(1, 1)));
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }));
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    EXPECT_TRUE(catalogue.isListCurrent());

    EXPECT_FALSE(catalogue.timerCallback());
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("A2A.WAV"), stereoAt(2, 1)));
    catalogue.refresh();
    EXPECT_EQ(catalogue.getRecordings().size(), 1u) << "a current list is not rescanned";
    EXPECT_TRUE(catalogue.timerCallback());
    EXPECT_EQ(catalogue.getRecordings().size(), 2u);

    EXPECT_FALSE(catalogue.mountedVolumeListChanged(false)) << "ignored while device polling is paused";
    EXPECT_TRUE(catalogue.mountedVolumeListChanged(true));

    const auto first = catalogue.getRecordings()[0];
    EXPECT_EQ(catalogue.deleteRecording(first), RecordingsCatalogue::DeleteResult::deleted);
    EXPECT_EQ(catalogue.getRecordings().size(), 1u);
    EXPECT_FALSE(juce::File(first.files[0]).exists());
}

TEST(Discovery, DeletingRemovesTheEntryOfThoseFilesWhenNamesRepeat)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-samename");
    const auto folder = CardFixture::podcastFolder(root);
    for (int day = 1; day <= 3; ++day)
        ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("S" + juce::String(day) + "A.WAV"), stereoAt(day, 9)));
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }));
    catalogue.refresh();
    auto& recordings = catalogue.getRecordings();
    ASSERT_EQ(recordings.size(), 3u);
    for (auto& r : recordings)
        r.name = "Weekly show";

    const auto middle = recordings[1];
    const auto keptFirst = recordings[0].files;
    const auto keptLast = recordings[2].files;
    EXPECT_EQ(catalogue.deleteRecording(middle), RecordingsCatalogue::DeleteResult::deleted);
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_EQ(recordings[0].files, keptFirst) << "the newest recording, same name, stays";
    EXPECT_EQ(recordings[1].files, keptLast);
    EXPECT_FALSE(juce::File(middle.files[0]).exists());
}

TEST(Discovery, ACardScanMadeElsewhereListsAsRefreshDoes)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-offthread");
    ASSERT_TRUE(CardFixture::writeStandardCard(root, 4800));
    auto volumes = std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root });

    auto listOnly = RecordingsCatalogue::readCards(*volumes, false);
    EXPECT_FALSE(listOnly.paths.isEmpty());
    EXPECT_TRUE(listOnly.recordings.empty()) << "listing alone reads no file";

    RecordingsCatalogue direct(volumes);
    direct.refresh();
    forgetUserData();
    RecordingsCatalogue adopted(volumes);
    adopted.adoptScan(RecordingsCatalogue::readCards(*volumes, true));
    EXPECT_TRUE(adopted.isListCurrent());
    EXPECT_EQ(adopted.getScannedPaths(), direct.getScannedPaths());
    ASSERT_EQ(adopted.getRecordings().size(), direct.getRecordings().size());
    for (size_t i = 0; i < direct.getRecordings().size(); ++i)
    {
        EXPECT_EQ(adopted.getRecordings()[i].files, direct.getRecordings()[i].files);
        EXPECT_EQ(adopted.getRecordings()[i].name, direct.getRecordings()[i].name);
    }
}

TEST(MountInfo, ParsesEscapesAndKeepsRemovableMounts)
{
    const juce::String text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:5 / /proc rw - proc proc rw\n"
        "41 22 8:17 / /media/user/MY\\040CARD rw,nosuid shared:7 - vfat /dev/sdb1 rw,fmask=0022\n"
        "42 22 0:44 / /home/user/card ro,nosuid - fuse.fusefat /dev/loop0 ro\n"
        "43 22 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n"
        "44 22 8:49 / /srv/data rw - xfs /dev/sdd1 rw\n"
        "broken line\n";
    const auto entries = LinuxMountedVolumes::parseMountInfo(text);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[2].mountPoint, "/media/user/MY CARD");
    EXPECT_EQ(entries[3].fileSystemType, "fuse.fusefat");
    EXPECT_TRUE(entries[3].readOnlyOption);

    const bool expected[] = { false, false, true, true, true, false };
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(LinuxMountedVolumes::isRemovableMount(entries[i]), expected[i]) << entries[i].mountPoint;

    EXPECT_EQ(LinuxMountedVolumes::unescapeMountField("a\\011b\\134c\\012"), juce::String("a\tb\\c\n"));
}
