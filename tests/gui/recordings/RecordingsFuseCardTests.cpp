// The page over a FAT card image mounted through fusefat, the way a card
// reader shows up. Needs /dev/fuse, fusefat, mkfs.vfat and mtools; skipped
// where any is missing.

#include "RecordingsTestSupport.h"

#include "core/export/ExportTestSupport.h"

#include <unistd.h>

using namespace RecordingsTest;

namespace
{
// Empty when everything is present. Otherwise it gives the first missing item, checking /dev/fuse
// first and then the programs in the order listed.
juce::String fuseUnavailableReason()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse missing or not accessible";
    for (const char* program : { "fusefat", "mkfs.vfat", "mcopy", "mmd", "fusermount3" })
        if (! ExportTest::haveProgram(program))
            return juce::String(program) + " not installed";
    return {};
}

// Mounts the image with fusefat on construction and unmounts on destruction. The mounted flag
// records whether the mount took.
class FuseMount
{
public:
    // Creates the mount point first. A failed mount leaves mounted false instead of throwing.
    FuseMount(const juce::File& cardImage, const juce::File& mountPoint, bool readOnly)
        : image(cardImage), point(mountPoint), readOnlyMount(readOnly)
    {
        point.createDirectory();
        mount();
    }
    ~FuseMount() { unmount(); }

    bool mount()
    {
        // Does nothing when already mounted. It is true only if fusefat exits with 0 and the mount
        // shows up within 5 s. Read-only mounts use "ro" and writable ones use "rw+".
        if (! mounted)
            mounted = ExportTest::run({ "fusefat", "-o", readOnlyMount ? "ro" : "rw+", image.getFullPathName(),
                                        point.getFullPathName() }) == 0
                   && TestSupport::pumpUntil([this] { return isMounted(); }, 5000);
        return mounted;
    }

    void unmount()
    {
        // Calls fusermount3 only when mounted. The flag is cleared whatever the unmount returns.
        if (mounted)
            ExportTest::run({ "fusermount3", "-u", point.getFullPathName() });
        mounted = false;
    }

    bool isMounted() const
    {
        // Spaces on both sides make the mount point match a whole field, so a path that is merely
        // a prefix of another mount point does not count.
        return juce::File("/proc/self/mounts").loadFileAsString().contains(" " + point.getFullPathName() + " ");
    }

    juce::File image, point;
    bool readOnlyMount;
    bool mounted = false;
};

// A card image with four recordings: 59 s, 1 marker, 2 markers, and a short multitrack one.
bool makeCard(const juce::File& image, const juce::File& work)
{
    const auto path = image.getFullPathName();
    // mkfs.vfat -C makes a new image of 32768 blocks of 1 KiB, then the two card folders are made
    // inside it with mmd. Any tool that fails makes the whole card fail.
    if (ExportTest::run({ "mkfs.vfat", "-C", path, "32768" }) != 0
        || ExportTest::run({ "mmd", "-i", path, "::TARVIK" }) != 0
        || ExportTest::run({ "mmd", "-i", path, "::TARVIK/PODCASTS" }) != 0)
        return false;

    auto fiftyNine = recordingOn(1, 10, 48000 * 59);
    // 4800 frames is 0.1 s, which the info text shows as 0s.
    auto oneMarker = recordingOn(2, 10, 4800);
    oneMarker.markers = { 100 };
    auto twoMarkers = recordingOn(3, 10, 4800);
    twoMarkers.markers = { 100, 200 };
    auto multitrack = recordingOn(4, 10, 48000, 14);
    const std::pair<const char*, CardFixture::Recording> files[] = {
        { "REC0001A.WAV", fiftyNine }, { "REC0002A.WAV", oneMarker }, { "REC0003A.WAV", twoMarkers },
        { "REC0004A.WAV", multitrack }
    };
    // Each recording is written to the work folder and then copied into the image. The first
    // failure stops the loop and returns false.
    for (const auto& [name, recording] : files)
    {
        const auto local = work.getChildFile(name);
        if (! CardFixture::writeRecording(local, recording)
            || ExportTest::run({ "mcopy", "-i", path, local.getFullPathName(), juce::String("::TARVIK/PODCASTS/") + name }) != 0)
            return false;
    }
    return true;
}

// Matches on the file name of the first file. The pointer is into the list's current entries, so
// it is good only until the next scan.
const RecordingInfo* findByFile(RecordingsList& list, const juce::String& fileName)
{
    for (const auto& r : list.getRecordings())
        if (juce::File(r.files[0]).getFileName() == fileName)
            return &r;
    return nullptr;
}
} // namespace

TEST(RecordingsFuseCard, ListsRenamesDeletesAndExportsFromAMountedCard)
{
    const auto reason = fuseUnavailableReason();
    if (reason.isNotEmpty())
        GTEST_SKIP() << "FUSE card tests skipped: " << reason;

    useFreshSettings("recordings-fuse");
    const auto work = TestSupport::makeTempFolder("fuse-page");
    const auto image = work.getChildFile("card.img");
    ASSERT_TRUE(makeCard(image, work));
    // The copy is taken before any writable mount, so the read-only card keeps the untouched
    // contents.
    const auto imageRo = work.getChildFile("card-ro.img");
    ASSERT_TRUE(image.copyFileTo(imageRo));

    FuseMount rw(image, work.getChildFile("mnt-rw"), false);
    if (! rw.mounted)
        GTEST_SKIP() << "FUSE card tests skipped: fusefat could not mount here";

    auto fake = std::make_unique<FakeDialogs>();
    auto* dialogs = fake.get();
    // Only this test's card, whatever else the machine has mounted.
    RecordingsPage page(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { rw.point }), std::move(fake));
    TestWindow window(page, 312, 642);
    page.startRescanning();
    auto& list = page.getList();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 4 && ! list.isScanPending(); }, 3000));

    // Names, info texts and colours.
    const auto* first = findByFile(list, "REC0001A.WAV");
    ASSERT_NE(first, nullptr) << "the 8.3 capitals of a FAT card are found";
    EXPECT_EQ(first->name, "Podcast 1");
    // 48000 × 59 frames gives "59s". The 0.1 s recordings give "0s" followed by their marker
    // count.
    EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(*first), "Stereo, 59s");
    EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(*findByFile(list, "REC0002A.WAV")), "Stereo, 0s, 1 Marker");
    EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(*findByFile(list, "REC0003A.WAV")), "Stereo, 0s, 2 Markers");
    EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(*findByFile(list, "REC0004A.WAV")), "Multi-channel, 1s");
    EXPECT_FALSE(first->readOnlyVolume);

    // Rename and colour the oldest (the last row), then take the card out and put it back.
    auto* oldestRow = list.getRow(3);
    ASSERT_NE(oldestRow, nullptr);
    oldestRow->setName("Pilot episode");
    oldestRow->setColour(0xff9c27b0, true);
    TestSupport::pumpFor(100);

    // Taking the card out must empty and hide the list. Mounting it again must bring back all four
    // within 2 s.
    rw.unmount();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().empty() && ! list.isVisible(); }, 2000))
        << "taking the card out empties the list within 2 s";
    ASSERT_TRUE(rw.mount());
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 4 && ! list.isScanPending(); }, 2000))
        << "putting it back lists it again within 2 s";
    // Looked up again, because the rescan after the remount replaced the entries the earlier
    // pointer referred to.
    const auto* renamed = findByFile(list, "REC0001A.WAV");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name, "Pilot episode") << "the name survives the remount";
    EXPECT_EQ(renamed->colour, 0xff9c27b0u);

    // An export from the card through the page.
    const auto out = TestSupport::makeTempFolder("fuse-out");
    dialogs->saveAs = out.getChildFile("Pilot.wav");
    Settings::getInstance()->exportOptions.currentPlatformIndex =
        Settings::getInstance()->exportOptions.findPlatformIndex("Spotify");
    // The renamed recording is found by its name. If more than one row matched, the last one would
    // be taken.
    int row = -1;
    for (int i = 0; i < 4; ++i)
        if (list.getRecordings()[static_cast<size_t>(i)].name == "Pilot episode")
            row = i;
    ASSERT_GE(row, 0);
    auto* menu = openMenu(list, row);
    ASSERT_NE(menu, nullptr);
    click(menu->exportButton);
    // The export is over once the row shows a loudness text, allowed up to 30 s.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRow(row) != nullptr && list.getRow(row)->getLoudnessText().isNotEmpty(); }, 30000));
    const auto exported = out.getChildFile("Pilot.wav");
    ASSERT_TRUE(exported.existsAsFile());
    auto probed = ExportTest::probe(exported);
    EXPECT_EQ(probed["channels"], "2");
    // 48000 × 59 = 2,832,000 frames: the export keeps every frame of the 59 s recording.
    EXPECT_EQ(probed["duration_ts"], juce::String(48000 * 59));
    const double lufs = ExportTest::ffmpegLoudness(exported);
    // The ffmpeg check runs only when a loudness was measured. A NaN result skips it.
    if (! std::isnan(lufs))
    {
        EXPECT_NEAR(lufs, -14.0, 1.0) << "ffmpeg measures the normalised mix";
    }

    // A read-only card: the delete button is off, and a delete that is refused keeps the entry.
    rw.unmount();
    FuseMount ro(imageRo, work.getChildFile("mnt-ro"), true);
    ASSERT_TRUE(ro.mounted);
    page.setVolumeSource(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { ro.point }));
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 4 && ! list.isScanPending(); }, 3000));
    EXPECT_TRUE(list.getRecordings()[0].readOnlyVolume);
    menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->deleteButton.isEnabled());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    TestSupport::pumpFor(100);

    // A copy of the entry is taken, so it can still be checked after the refused delete.
    const auto target = list.getRecordings()[0];
    list.deleteRecording(target);
    EXPECT_EQ(dialogs->messages, juce::StringArray { "Error deleting podcast - is card write protected?" });
    EXPECT_EQ(list.getRecordings().size(), 4u) << "the entry stays";
    EXPECT_TRUE(juce::File(target.files[0]).existsAsFile());

    // Stopped before the test's locals are destroyed. The read-only mount is declared after the
    // page, so it goes first, and no scan should run over it as it is unmounted.
    page.stopRescanning();
    ProgressComponent::deleteSharedInstance();
}
