/*
 * Tests how recordings on memory cards are found, joined from their part files, named, stored in
 * user data and rescanned, plus how the Linux mount table is read and watched. Most tests write a
 * card with CardFixture into a temporary folder, then read it through discover or a
 * RecordingsCatalogue built on a volume source. The stored names and colours live in the shared
 * Settings singleton, so each test that depends on them starts with forgetUserData. The date texts
 * depend on a process-wide locale, which is pinned to "C" at load time and restored to "C" after
 * any test that changes it.
 */
#include "ExportTestSupport.h"

#include <algorithm>
#include <limits>

using namespace ExportTest;

namespace
{
// The date texts follow the user's locale; these tests pin it to "C" before
// anything reads it, so the texts can be written out in full.
const bool cLocale = RecordingReader::setDateLocale("C");

// A volume source whose list the test sets by hand; getVolumes hands back a copy of the field on
// every call, so changes made between refreshes are seen by the next one.
class NamedVolumes : public MountedVolumeSource
{
public:
    // Each entry is a name, a root folder and a flag; the test below expects the recording on the
    // entry flagged true to come back with readOnlyVolume set.
    std::vector<MountedVolume> volumes;
    std::vector<MountedVolume> getVolumes() override { return volumes; }
};

// A fixture recording that differs from the fixture's defaults only in its length, day and hour;
// recordings on different days never fall in the same minute, so they never join as parts of one
// recording.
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
    // The list comes newest first, so the multitrack recording, which is expected to be "Podcast
    // 4", leads.
    ASSERT_EQ(recordings.size(), 4u) << "16-bit, 44.1 kHz and non-RIFF are left out";

    const auto& multi = recordings[0];
    EXPECT_EQ(multi.channels, 14);
    EXPECT_EQ(multi.name, "Podcast 4");
    ASSERT_EQ(multi.files.size(), 3);
    // With 48000 frames split into three files: part = 16001, so the files hold 16001, 16001 and
    // 15998 frames and start at 0, 16001 and 32002.
    const std::uint32_t part = frames / 3 + 1;
    EXPECT_EQ(multi.framesPerFile, (std::vector<std::uint32_t> { part, part, frames - 2 * part }));
    EXPECT_EQ(multi.startFramePerFile, (std::vector<std::uint32_t> { 0, part, 2 * part }));
    EXPECT_EQ(multi.totalFrames, frames);
    EXPECT_EQ(multi.getTotalMarkers(), 3);
    // Marker positions are relative to their own file: the marker at 24000 lies in the second
    // file, which starts at 16001, so it is stored as 7999.
    EXPECT_EQ(multi.markersPerFile[1], (std::vector<std::uint32_t> { frames / 2 - part }));
    // 42 bytes per frame are 3 bytes for each of the 14 channels.
    EXPECT_EQ(multi.dataBytes, static_cast<std::int64_t>(frames) * 42);

    EXPECT_EQ(recordings[1].formatTag, 3);
    EXPECT_EQ(recordings[1].bitsPerSample, 32);
    EXPECT_EQ(recordings[1].name, "Podcast 3");
    EXPECT_EQ(recordings[2].formatTag, 1);
    EXPECT_EQ(recordings[2].name, "Podcast 2");
    EXPECT_EQ(recordings[2].durationSeconds, 1u);
    // Markers at 12000 and 24000, a quarter and a half of the way through.
    EXPECT_EQ(recordings[2].markersPerFile[0], (std::vector<std::uint32_t> { frames / 4, frames / 2 }));
    EXPECT_TRUE(recordings[2].creationTime > juce::Time());
    EXPECT_FALSE(recordings[2].readOnlyVolume);

    const auto& orphan = recordings[3];
    EXPECT_EQ(orphan.partIndex, 1) << "a part B without its part A lists on its own, from part B";
    EXPECT_EQ(orphan.files, juce::StringArray { CardFixture::podcastFolder(root).getChildFile("ORPHAN0B.WAV").getFullPathName() });
    EXPECT_EQ(orphan.totalFrames, 4800u);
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
    // A part letter gives its index counted from 'A' ('C' is 2), and a seconds byte outside 0 to
    // 59 is clamped into that range (75 gives 59, -3 gives 0).
    struct Case { int secondsByte; char part; int seconds; int partIndex; };
    for (const auto& c : { Case { 42, 'A', 42, 0 }, Case { 75, 'C', 59, 2 }, Case { -3, 'B', 0, 1 } })
    {
        r.second = c.secondsByte;
        r.part = c.part;
        const auto text = CardFixture::makeCreationText(r);
        // The same info is reused across cases; each new text overwrites the fixed-size
        // creationText before it is parsed again.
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
    // The "C" locale's short date, then the 24-hour time. The user-data key
    // is the creation time in one form for every locale; the old key was the
    // locale's text without separators.
    ASSERT_TRUE(cLocale);
    // juce::Time counts months from 0, and the final true makes this a local time, so the texts
    // below do not shift with the time zone.
    const juce::Time time(2025, 0, 31, 23, 59, 42, 0, true);
    EXPECT_EQ(RecordingReader::makeDateTimeText(time), "01/31/25 23:59:42");
    EXPECT_EQ(RecordingReader::makeDisplayDate(time), "01/31/25, 23:59");
    // Month 11 is December; hours, minutes and seconds below 10 are padded to two digits.
    EXPECT_EQ(RecordingReader::makeDateTimeText(juce::Time(2026, 11, 1, 7, 5, 9, 0, true)), "12/01/26 07:05:09");
    r.second = 42;
    r.part = 'A';
    const auto text = CardFixture::makeCreationText(r);
    std::copy(text.begin(), text.end(), info.creationText.begin());
    RecordingReader::parseCreationText(info);
    info.dateTimeText = RecordingReader::makeDateTimeText(time);
    // The key is the creation time as T, then year, month and day, an underscore, then hours,
    // minutes and seconds.
    EXPECT_EQ(info.getUserDataKey(), "T20250131_235942");
    // The locale key is the locale's date text with each separator turned into an underscore:
    // "01/31/25 23:59:42" gives "T01_31_25_23_59_42".
    EXPECT_EQ(info.getLocaleUserDataKey(), "T01_31_25_23_59_42");
    info.partIndex = 1;
    EXPECT_EQ(info.getUserDataKey(), "T20250131_235942_B") << "a recording from part B on is another record";
}

TEST(Discovery, PartsJoinOnlyInOrderAndSameMinute)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-parts");
    const auto folder = CardFixture::podcastFolder(root);
    // a, b and c share day and hour; b follows a as part B in the same minute, and c is part C one
    // minute later.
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
    // A lower-case extension is still found.
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("R2B.wav"), lone));

    const auto recordings = discover(root);
    // The list is newest first: R2B on day 6, then R1C one minute after R1A, then the joined R1A
    // and R1B.
    ASSERT_EQ(recordings.size(), 3u) << "parts that follow no listed part list on their own";
    const auto& joined = recordings[2];
    EXPECT_EQ(joined.files.size(), 2);
    // Two files of 4800 frames each.
    EXPECT_EQ(joined.totalFrames, 9600u);
    EXPECT_EQ(joined.identityPerFile.size(), 2u);
    EXPECT_EQ(recordings[0].files, juce::StringArray { folder.getChildFile("R2B.wav").getFullPathName() });
    EXPECT_EQ(recordings[0].partIndex, 1);
    EXPECT_EQ(recordings[1].files, juce::StringArray { folder.getChildFile("R1C.WAV").getFullPathName() });
    EXPECT_EQ(recordings[1].partIndex, 2);
}

TEST(Discovery, APartNeverJoinsAnotherRecordingAcrossAnUnreadableFile)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-crossjoin");
    const auto folder = CardFixture::podcastFolder(root);
    // Two shows started in the same minute; the second's first file is damaged.
    auto first = stereoAt(5, 10, 96000);
    auto second = first;
    second.seed = 9;
    second.frames = 192000;
    second.part = 'B';
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("REC0001A.WAV"), first));
    // The file starts as a RIFF file but has no readable header, so the second show's part A is
    // dropped; its part B sits next in name order after REC0001A and must still not join it.
    ASSERT_TRUE(folder.getChildFile("REC0002A.WAV").replaceWithText("RIFF, but the header is gone"));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("REC0002B.WAV"), second));

    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    auto& recordings = catalogue.getRecordings();
    ASSERT_EQ(recordings.size(), 2u);
    const auto show = std::find_if(recordings.begin(), recordings.end(), [](const RecordingInfo& r) { return r.partIndex == 0; });
    const auto rest = std::find_if(recordings.begin(), recordings.end(), [](const RecordingInfo& r) { return r.partIndex == 1; });
    ASSERT_NE(show, recordings.end());
    ASSERT_NE(rest, recordings.end());
    EXPECT_EQ(show->files, juce::StringArray { folder.getChildFile("REC0001A.WAV").getFullPathName() });
    EXPECT_EQ(show->durationSeconds, 2u) << "the 2 s show keeps its own length";
    EXPECT_EQ(rest->files, juce::StringArray { folder.getChildFile("REC0002B.WAV").getFullPathName() });
    EXPECT_EQ(rest->durationSeconds, 4u);
    // Both start in the same minute, so only the "_B" suffix of the part-B recording keeps the two
    // keys apart.
    EXPECT_NE(show->getUserDataKey(), rest->getUserDataKey());

    // Deleting the first show leaves the other show's part alone.
    const auto target = *show;
    EXPECT_EQ(catalogue.deleteRecording(target), RecordingsCatalogue::DeleteResult::deleted);
    EXPECT_FALSE(folder.getChildFile("REC0001A.WAV").exists());
    EXPECT_TRUE(folder.getChildFile("REC0002B.WAV").existsAsFile());
}

TEST(Discovery, FolderNamesInAnyCaseAndTheSystemDriveSkipped)
{
    forgetUserData();
    const auto lower = TestSupport::makeTempFolder("card-lower");
    // Both folder names are lower case here.
    ASSERT_TRUE(CardFixture::writeRecording(lower.getChildFile("tarvik/podcasts/rec.wav"), stereoAt(7, 9)));
    const auto system = TestSupport::makeTempFolder("card-system");
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(system).getChildFile("SYS.WAV"), stereoAt(8, 9)));

    auto volumes = std::make_shared<NamedVolumes>();
    // The recording on the volume named "C:" is expected to be left out; only the day-7 recording
    // on "E:" remains.
    volumes->volumes = { { "C:", system, false }, { "E:", lower, true } };
    RecordingsCatalogue catalogue(volumes, *Settings::getInstance());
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
        // This catalogue is destroyed at the end of the block, after its data is saved, so the
        // second catalogue starts from what was stored.
        RecordingsCatalogue catalogue(volumes, *Settings::getInstance());
        catalogue.refresh();
        auto& recordings = catalogue.getRecordings();
        ASSERT_EQ(recordings.size(), 4u);
        EXPECT_EQ(recordings[0].name, "Podcast 4");
        EXPECT_EQ(recordings[3].name, "Podcast 1");
        // recordings[1] is the day-3 recording.
        recordings[1].name = "Interview";
        recordings[1].colour = 0xff3081d4;
        Settings::getInstance()->savePodcastData(recordings);
    }

    // Two new recordings, the older on day 10.
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("D10A.WAV"), stereoAt(10, 8)));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("D11A.WAV"), stereoAt(11, 8)));
    RecordingsCatalogue catalogue(volumes, *Settings::getInstance());
    catalogue.refresh();
    const auto& recordings = catalogue.getRecordings();
    // Newest first: days 11, 10, 4, 3, 2 and 1; the two new recordings take the next numbers, 6
    // and 5, in order of age, and the day-3 entry is now at index 3.
    ASSERT_EQ(recordings.size(), 6u);
    EXPECT_EQ(recordings[0].name, "Podcast 6");
    EXPECT_EQ(recordings[1].name, "Podcast 5");
    EXPECT_EQ(recordings[3].name, "Interview") << "a user's name survives the card coming back";
    EXPECT_EQ(recordings[3].colour, 0xff3081d4u);
    // The day-4 recording was never given a colour.
    EXPECT_EQ(recordings[2].colour, RecordingInfo::kNoColour);

    const auto stored = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::podcasts);
    EXPECT_TRUE(stored.contains("<MVXData>"));
    // The colour is stored as eight hex digits without a prefix.
    EXPECT_TRUE(stored.contains("Colour=\"ff3081d4\""));
}

TEST(Discovery, ChangeChecksRescanOnlyWhenPathsDiffer)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-changes");
    const auto folder = CardFixture::podcastFolder(root);
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("A1A.WAV"), stereoAt(1, 1)));
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    // Right after a refresh the list matches the card.
    EXPECT_TRUE(catalogue.isListCurrent());

    // timerCallback's result tells whether the list was rebuilt: false with nothing new, true once
    // A2A.WAV has appeared.
    EXPECT_FALSE(catalogue.timerCallback());
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("A2A.WAV"), stereoAt(2, 1)));
    catalogue.refresh();
    EXPECT_EQ(catalogue.getRecordings().size(), 1u) << "a current list is not rescanned";
    EXPECT_TRUE(catalogue.timerCallback());
    EXPECT_EQ(catalogue.getRecordings().size(), 2u);

    // Checked with only a folder volume source in place.
    EXPECT_TRUE(catalogue.mountedVolumeListChanged()) << "with or without a console";

    const auto first = catalogue.getRecordings()[0];
    EXPECT_EQ(catalogue.deleteRecording(first), RecordingsCatalogue::DeleteResult::deleted);
    EXPECT_EQ(catalogue.getRecordings().size(), 1u);
    // Deleting removes the files from disk as well as the entry from the list.
    EXPECT_FALSE(juce::File(first.files[0]).exists());
}

TEST(Discovery, DeletingRemovesTheEntryOfThoseFilesWhenNamesRepeat)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("card-samename");
    const auto folder = CardFixture::podcastFolder(root);
    for (int day = 1; day <= 3; ++day)
        ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("S" + juce::String(day) + "A.WAV"), stereoAt(day, 9)));
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    auto& recordings = catalogue.getRecordings();
    ASSERT_EQ(recordings.size(), 3u);
    // Every entry gets the same name, so only the files can tell the entries apart.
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

    // false asks only for the list of paths; true also reads the recordings, as the adopted scan
    // below does.
    auto listOnly = RecordingsCatalogue::readCards(*volumes, false);
    EXPECT_FALSE(listOnly.paths.isEmpty());
    EXPECT_TRUE(listOnly.recordings.empty()) << "listing alone reads no file";

    RecordingsCatalogue direct(volumes, *Settings::getInstance());
    direct.refresh();
    // Clearing user data here lets the adopted scan name its recordings from the same empty start
    // the direct one had, so the names can be compared.
    forgetUserData();
    RecordingsCatalogue adopted(volumes, *Settings::getInstance());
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

namespace
{
// Card A's or card B's contents, written under a folder of their own, so the
// test can put either where "the card" is mounted.
juce::File writeCard(const juce::String& name, const std::vector<CardFixture::Recording>& recordings)
{
    // Files are numbered REC0001A.WAV onwards, so two cards written this way share file names.
    const auto root = TestSupport::makeTempFolder(name);
    const auto folder = CardFixture::podcastFolder(root);
    int number = 1;
    for (const auto& r : recordings)
        EXPECT_TRUE(CardFixture::writeRecording(folder.getChildFile(juce::String::formatted("REC%04dA.WAV", number++)), r));
    return root;
}

void putCardIn(const juce::File& card, const juce::File& slot)
{
    // The slot must be empty, so moving a whole card folder into it stands for mounting that card
    // at the same path.
    ASSERT_FALSE(slot.exists());
    ASSERT_TRUE(card.moveFileTo(slot));
}
} // namespace

TEST(Discovery, AnotherCardWithTheSameNamesIsSeenAndItsRecordingsAreNotDeletedForTheFirst)
{
    forgetUserData();
    // Card A's two recordings and card B's two differ in length, and B's first in channel count,
    // so the test can tell whose recording it is looking at.
    auto a1 = stereoAt(1, 9, 4800);
    auto a2 = stereoAt(2, 9, 9600);
    auto b1 = stereoAt(3, 9, 14400);
    b1.channels = 14;
    auto b2 = stereoAt(4, 9, 19200);
    const auto cardA = writeCard("swap-card-a", { a1, a2 });
    const auto cardB = writeCard("swap-card-b", { b1, b2 });
    const auto slot = cardA.getSiblingFile("swap-slot");
    // Removes a slot left from an earlier run, which would fail putCardIn's check.
    slot.deleteRecursively();
    putCardIn(cardA, slot);

    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { slot }),
                                  *Settings::getInstance());
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 2u);
    // Newest first, so index 1 is card A's day-1 recording of 4800 frames.
    const auto podcast1OfA = catalogue.getRecordings()[1];
    EXPECT_EQ(podcast1OfA.totalFrames, 4800u);

    // Card A out, card B in at the same place: the same file names.
    const auto parked = cardA.getSiblingFile("swap-card-a-out");
    parked.deleteRecursively();
    ASSERT_TRUE(slot.moveFileTo(parked));
    putCardIn(cardB, slot);

    // The file at that path now belongs to card B, so nothing is deleted and the result reports
    // the change.
    EXPECT_EQ(catalogue.deleteRecording(podcast1OfA), RecordingsCatalogue::DeleteResult::changed);
    const auto bFile = CardFixture::podcastFolder(slot).getChildFile("REC0001A.WAV");
    EXPECT_TRUE(bFile.existsAsFile()) << "card B's recording of the same name is not deleted";
    EXPECT_FALSE(podcast1OfA.isUnchangedOnDisk());

    EXPECT_TRUE(catalogue.timerCallback()) << "the 1-second check sees the other card though the paths are the same";
    ASSERT_EQ(catalogue.getRecordings().size(), 2u);
    // Card B newest first: its day-4 recording of 19200 frames, then its 14-channel day-3
    // recording.
    EXPECT_EQ(catalogue.getRecordings()[0].totalFrames, 19200u);
    EXPECT_EQ(catalogue.getRecordings()[1].channels, 14);
    EXPECT_FALSE(catalogue.timerCallback()) << "and is quiet again once it has";
    EXPECT_TRUE(catalogue.getRecordings()[1].isUnchangedOnDisk());
}

namespace
{
// The date texts made in locale for the life of the scope, then "C" again.
struct DateLocaleScope
{
    // made records whether the locale could be set; the destructor returns to "C" either way,
    // which the file-scope setting and the other tests rely on.
    explicit DateLocaleScope(const char* name) : made(RecordingReader::setDateLocale(name)) {}
    ~DateLocaleScope() { RecordingReader::setDateLocale("C"); }
    const bool made;
};

std::vector<RecordingInfo> discoverIn(const juce::File& root)
{
    return discover(root);
}
} // namespace

TEST(Discovery, NamesAndColoursAreKeptInChineseJapaneseAndKoreanAndAcrossALocaleChange)
{
    const auto root = TestSupport::makeTempFolder("card-cjk");
    const auto folder = CardFixture::podcastFolder(root);
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("REC0001A.WAV"), stereoAt(12, 13)));
    ASSERT_TRUE(CardFixture::writeRecording(folder.getChildFile("REC0002A.WAV"), stereoAt(13, 13)));
    const juce::String name = juce::String::fromUTF8("访谈 · インタビュー · 인터뷰");

    juce::String cLocaleText;
    {
        DateLocaleScope scope("C");
        // The "C" text of the newest recording, to show below that each locale writes a different
        // text.
        cLocaleText = RecordingReader::makeDateTimeText(discoverIn(root)[0].creationTime);
    }
    for (const char* localeName : { "zh_CN.UTF-8", "ja_JP.UTF-8", "ko_KR.UTF-8" })
    {
        SCOPED_TRACE(localeName);
        // Each locale starts from empty user data, so its name and colour are saved under that
        // locale alone.
        forgetUserData();
        DateLocaleScope scope(localeName);
        ASSERT_TRUE(scope.made) << "the system lacks " << localeName << " (scripts/install-deps.sh generates it)";
        {
            RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                          *Settings::getInstance());
            catalogue.refresh();
            auto& recordings = catalogue.getRecordings();
            ASSERT_EQ(recordings.size(), 2u);
            EXPECT_NE(recordings[0].dateTimeText, cLocaleText) << "a date text of the locale";
            recordings[1].name = name;
            recordings[1].colour = 0xff388e3c;
            EXPECT_TRUE(Settings::getInstance()->savePodcastData(recordings));
        }
        const auto stored = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::podcasts);
        // The stored text, CJK name included, must still parse as XML.
        EXPECT_NE(juce::parseXML(stored), nullptr) << "JUCE reads the stored tree back:\n" << stored;
        const auto again = discoverIn(root);
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[1].name, name);
        EXPECT_EQ(again[1].colour, 0xff388e3cu);
        // The unnamed recording keeps its numbered default.
        EXPECT_EQ(again[0].name, "Podcast 2");
    }

    // Stored under Korean, read under Japanese and under "C".
    for (const char* localeName : { "ja_JP.UTF-8", "C" })
    {
        SCOPED_TRACE(localeName);
        DateLocaleScope scope(localeName);
        const auto later = discoverIn(root);
        ASSERT_EQ(later.size(), 2u);
        EXPECT_EQ(later[1].name, name) << "the stored tree survives a change of locale";
        EXPECT_EQ(later[1].colour, 0xff388e3cu);
    }
}

TEST(Discovery, AnEarlierVersionsLocaleKeyIsFoundAndMoved)
{
    const auto root = TestSupport::makeTempFolder("card-oldkey");
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0001A.WAV"), stereoAt(12, 13)));
    // The records as earlier versions wrote them: the "C" locale's key, and the
    // Japanese and Korean ones that made the whole tree unreadable then.
    struct Case
    {
        const char* locale;
        const char* oldKey; // UTF-8
    };
    // The key as the "C" locale's text; with the fixture's other defaults the same time gives the
    // new key T20261212_134507.
    std::vector<Case> cases { { "C", "T12_12_26_13_45_07" } };
#if ! JUCE_WINDOWS
    // Earlier versions ran on Linux only: these are glibc's texts.
    cases.push_back({ "ja_JP.UTF-8", "T2026年12月12日_13_45_07" });
    cases.push_back({ "ko_KR.UTF-8", "T2026년_12월_12일_13_45_07" });
#endif
    // Each case stores a tree holding one old-form record for the card's recording and one record
    // for no recording on the card, then scans.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        DateLocaleScope scope(c.locale);
        ASSERT_TRUE(scope.made);
        const auto oldKey = juce::String::fromUTF8(c.oldKey);
        auto* file = Settings::getInstance()->getUserSettings();
        // The second record matches no recording on the card and must come through the move
        // untouched.
        file->setValue(SettingsKeys::podcasts, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MVXData>\r\n  <"
                                               + oldKey + " Colour=\"ff3081d4\" FileDesc=\"Old name\"/>\r\n"
                                               "  <T01_01_26_10_00_00 Colour=\"ffffff\" FileDesc=\"Podcast 7\"/>\r\n</MVXData>\r\n");
        file->saveIfNeeded();

        const auto found = discover(root);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "Old name");
        EXPECT_EQ(found[0].colour, 0xff3081d4u);
        const auto stored = file->getValue(SettingsKeys::podcasts);
        EXPECT_TRUE(stored.contains("<T20261212_134507 ")) << stored;
        // The old key must be gone from the tree once the record is under its new key.
        EXPECT_FALSE(stored.contains("T12_12_26") || stored.contains("T2026x")) << "moved, not copied: " << stored;
        EXPECT_TRUE(stored.contains("Podcast 7")) << "the other record stays";
        EXPECT_NE(juce::parseXML(stored), nullptr);
    }
    forgetUserData();
}

TEST(Discovery, AStoredTreeThatCannotBeReadIsNeverReplaced)
{
    const auto root = TestSupport::makeTempFolder("card-unreadable");
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0001A.WAV"), stereoAt(12, 13)));
    auto* file = Settings::getInstance()->getUserSettings();
    // The text breaks off inside an element, so it cannot be parsed.
    const juce::String damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MVXData>\r\n"
                                 "  <T20261101_090000 Colour=\"ff3081d4\" FileDesc=\"Kept\"/>\r\n  <T2026";
    file->setValue(SettingsKeys::podcasts, damaged);
    file->saveIfNeeded();

    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    ASSERT_EQ(catalogue.getRecordings().size(), 1u);
    // With the stored names unreadable, the recording keeps its numbered default.
    EXPECT_EQ(catalogue.getRecordings()[0].name, "Podcast 1");
    catalogue.getRecordings()[0].name = "New name";
    // Saving refuses, leaving the stored text as it was, so the record that could not be read is
    // not lost.
    EXPECT_FALSE(Settings::getInstance()->savePodcastData(catalogue.getRecordings()));
    EXPECT_EQ(file->getValue(SettingsKeys::podcasts), damaged) << "the stored text is kept as it was";
    forgetUserData();
}

TEST(MountInfo, ParsesEscapesAndKeepsRemovableMounts)
{
    // Seven lines in the form of /proc/self/mountinfo, the last one malformed.
    const juce::String text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:5 / /proc rw - proc proc rw\n"
        "41 22 8:17 / /media/user/MY\\040CARD rw,nosuid shared:7 - vfat /dev/sdb1 rw,fmask=0022\n"
        "42 22 0:44 / /home/user/card ro,nosuid - fuse.fusefat /dev/loop0 ro\n"
        "43 22 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n"
        "44 22 8:49 / /srv/data rw - xfs /dev/sdd1 rw\n"
        "broken line\n";
    const auto entries = LinuxMountedVolumes::parseMountInfo(text);
    // The malformed line is dropped; the six others give one entry each.
    ASSERT_EQ(entries.size(), 6u);
    // \040 is the octal escape for a space.
    EXPECT_EQ(entries[2].mountPoint, "/media/user/MY CARD");
    EXPECT_EQ(entries[3].fileSystemType, "fuse.fusefat");
    EXPECT_TRUE(entries[3].readOnlyOption);

    // In order: / on ext4, /proc, the vfat card under /media, the fuse.fusefat mount under /home,
    // ext4 under /mnt, xfs under /srv.
    const bool expected[] = { false, false, true, true, true, false };
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(LinuxMountedVolumes::isRemovableMount(entries[i]), expected[i]) << entries[i].mountPoint;

    // Octal escapes: \011 a tab, \134 a backslash, \012 a newline.
    EXPECT_EQ(LinuxMountedVolumes::unescapeMountField("a\\011b\\134c\\012"), juce::String("a\tb\\c\n"));
}

// The watcher sleeps until the mount table changes, and still ends at once
// when it is let go.
TEST(MountWatcher, SleepsWhileNothingIsMountedAndStopsAtOnce)
{
    auto watcher = std::make_unique<MountedVolumeWatcher>([] {});
    // Gives the watcher thread time to start before its wake-ups are counted.
    TestSupport::pumpFor(300);
    // A test beside this one may mount a card, which rightly wakes the
    // watcher: a watcher on a clock wakes in every second, so one quiet
    // second of three tells them apart.
    juce::int64 fewest = std::numeric_limits<juce::int64>::max();
    // Counts wake-ups for up to three one-second windows, stopping at the first window with at
    // most one.
    for (int second = 0; second < 3 && fewest > 1; ++second)
    {
        const auto before = TestSupport::threadWakeUps("Mounted Volume Watcher");
        // A negative count means no thread of that name was found.
        ASSERT_GE(before, 0) << "no watcher thread";
        TestSupport::pumpFor(1000);
        fewest = std::min(fewest, TestSupport::threadWakeUps("Mounted Volume Watcher") - before);
    }
    EXPECT_LE(fewest, 1) << "the watcher looks at the table on a clock";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    watcher.reset();
    // Destroying the watcher must return within 100 ms.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 100.0) << "stopping waited for a poll to run out";
}
