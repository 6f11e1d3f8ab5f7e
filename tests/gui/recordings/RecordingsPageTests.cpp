// The recordings page over folders standing in for cards: the rows, the empty
// state, discovery and its timer, the menu and the export launched from it.

#include "RecordingsTestSupport.h"

#include "localisation/Localisation.h"
#include "podcastercomms/PodcastComms.h"
#include "recordingspage/PodcastExportLauncher.h"
#include "storage/TransferFileCleanUp.h"

using namespace RecordingsTest;

namespace
{
// The window is not made in SetUp. Tests write their card files first and then call show.
class RecordingsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useFreshSettings("recordings-page");
        card = TestSupport::makeTempFolder("card");
        volumes = std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card });
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        page = std::make_unique<RecordingsPage>(volumes, std::move(fake));
    }

    void TearDown() override
    {
        // Closes call-outs and pumps, then deletes the shared progress panel so it cannot outlive
        // the page. After that the window goes, then the page.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        window.reset();
        page.reset();
        TestSupport::pumpFor(20);
    }

    void show(int width = 312, int height = 642)
    {
        window = std::make_unique<TestWindow>(*page, width, height);
        TestSupport::pumpFor(50);
    }

    // True once the list holds exactly this many recordings and no scan is pending, within the
    // given number of milliseconds.
    bool listsWithin(size_t count, int ms)
    {
        return TestSupport::pumpUntil([&] { return page->getList().getRecordings().size() == count
                                                   && ! page->getList().isScanPending(); }, ms);
    }

    juce::File card;
    std::shared_ptr<FolderVolumeSource> volumes;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<RecordingsPage> page;
    std::unique_ptr<TestWindow> window;
};

// Builds an entry with no file behind it, only what the info text reads. markersPerFile holds one
// marker list per file, and all the lists are counted together.
RecordingInfo withDuration(std::uint32_t seconds, int channels, std::vector<std::vector<std::uint32_t>> markers,
                           bool cutShort = false, int partIndex = 0)
{
    RecordingInfo r;
    r.cutShort = cutShort;
    r.partIndex = partIndex;
    r.durationSeconds = seconds;
    r.channels = channels;
    r.markersPerFile = std::move(markers);
    return r;
}
} // namespace

TEST(RecordingRow, InfoTextGivesLayoutDurationAndMarkers)
{
    struct Case
    {
        RecordingInfo recording;
        const char* expected;
    };
    // 3725 s is 1h 2m 5s, and its markers total 2 + 1 = 3. 3600 s shows "1h 0s": a zero minute is
    // dropped but seconds are kept. 7260 s shows "2h 1m 0s". Part index 1 reads "part B".
    const Case cases[] = {
        { withDuration(59, 2, { {} }), "Stereo, 59s" },
        { withDuration(3600, 2, { {} }), "Stereo, 1h 0s" },
        { withDuration(3725, 14, { { 1, 2 }, { 3 } }), "Multi-channel, 1h 2m 5s, 3 Markers" },
        { withDuration(61, 14, { { 10 } }), "Multi-channel, 1m 1s, 1 Marker" },
        { withDuration(7260, 2, { { 1 }, { 2 } }), "Stereo, 2h 1m 0s, 2 Markers" },
        { withDuration(42, 14, { {} }, true), "Multi-channel, 42s, cut short" },
        { withDuration(4, 2, { {} }, false, 1), "Stereo, 4s, part B onwards" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(c.recording), juce::String(c.expected));
}

TEST(RecordingRow, InfoTextIsPunctuatedAndTimedAsTheLanguageWritesIt)
{
    // French puts a no-break space between each number and its unit.
    const auto nbsp = juce::String::fromUTF8("\xc2\xa0");
    const struct
    {
        const char* code;
        juce::String expected;
    } cases[] = {
        { "fr", juce::String::fromUTF8("Multicanal, 1") + nbsp + "h 2" + nbsp + "min 5" + nbsp + "s, 3 marqueurs" },
        { "de", "Mehrkanal, 1 h 2 min 5 s, 3 Marker" },
        { "jp", juce::String::fromUTF8("マルチチャンネル、1時間2分5秒、マーカー 3 個") },
        { "zh", juce::String::fromUTF8("多声道、1 小时 2 分 5 秒、3 个标记") },
        { "ko", juce::String::fromUTF8("멀티채널, 1시간 2분 5초, 마커 3개") },
    };
    for (const auto& c : cases)
    {
        // Each case switches the language. English is set again afterwards so later tests read
        // English texts.
        applyLanguage(c.code);
        EXPECT_EQ(RecordingsList::RowComponent::makeInfoText(withDuration(3725, 14, { { 1, 2 }, { 3 } })), c.expected)
            << c.code;
    }
    applyLanguage("en");
}

TEST_F(RecordingsPageTest, EmptyCardShowsThePictureAndARecordingShowsTheList)
{
    show();
    page->startRescanning();
    // An empty card lists nothing and hides the list, but the page keeps rescanning.
    ASSERT_TRUE(listsWithin(0, 2000));
    EXPECT_FALSE(page->getList().isVisible()) << "no recordings: the list is hidden";
    EXPECT_TRUE(page->isRescanning());

    // Counts pixels in the picture's square that differ from the panel background. More than 100
    // means something was drawn there.
    auto snapshot = page->createComponentSnapshot(page->getLocalBounds());
    const auto picture = page->getEmptyPictureArea().toNearestInt();
    int ink = 0;
    for (int y = picture.getY(); y < picture.getBottom(); ++y)
        for (int x = picture.getX(); x < picture.getRight(); ++x)
            ink += snapshot.getPixelAt(x, y) != Palette::panelBackground() ? 1 : 0;
    EXPECT_GT(ink, 100) << "the empty-card picture is drawn in its square";

    writeToCard(card, "REC0001A.WAV", recordingOn(3, 10));
    // 2.5 s leaves room for the once-a-second check to find the new file.
    ASSERT_TRUE(listsWithin(1, 2500)) << "the 1-second check finds the new file";
    EXPECT_TRUE(page->getList().isVisible());
    EXPECT_EQ(page->getList().getRecordings()[0].name, "Podcast 1");

    // While stopped, 1.5 s of pumping must not list the new file. Starting again must list it
    // within 1 s.
    page->stopRescanning();
    EXPECT_FALSE(page->isRescanning());
    writeToCard(card, "REC0002A.WAV", recordingOn(4, 10));
    TestSupport::pumpFor(1500);
    EXPECT_EQ(page->getList().getRecordings().size(), 1u) << "no rescans while another page shows";
    page->startRescanning();
    EXPECT_TRUE(listsWithin(2, 1000)) << "showing the page rescans at once";
}

TEST_F(RecordingsPageTest, RowsShowNamesInfoDatesAndColourStripes)
{
    // 48000 × 59 / 10 = 283200 frames, or 5.9 s. It shows "5s", so the seconds are cut rather than
    // rounded.
    writeToCard(card, "A0001A.WAV", recordingOn(1, 9, 48000 * 59 / 10));
    auto withMarkers = recordingOn(2, 9);
    withMarkers.markers = { 10, 20 };
    writeToCard(card, "A0002A.WAV", withMarkers);
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(2, 2000));

    auto& list = page->getList();
    // Both are new, so the line offering them takes the page's bottom; eight rows still fill the list.
    ASSERT_TRUE(page->getActionBar().isVisible());
    // With the action bar showing, eight rows share what is left of the 642-pixel window, using
    // integer division.
    EXPECT_EQ(list.getRowHeight(), (642 - RecordingsPage::kListTop - RecordingsActionBar::kHeight) / 8);
    auto* newest = list.getRow(0);
    auto* oldest = list.getRow(1);
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(newest->getInfoText(), "Stereo, 0s, 2 Markers");
    EXPECT_EQ(oldest->getInfoText(), "Stereo, 5s");
    // Rows run newest first, so row 0 is the second file, "Podcast 2".
    EXPECT_EQ(newest->getRecording().name, "Podcast 2");

    newest->setColour(0xff388e3c, true);
    const auto image = newest->createComponentSnapshot(newest->getLocalBounds());
    // The stripe shows at x = 3 but not at x = 12.
    EXPECT_EQ(image.getPixelAt(3, newest->getHeight() / 2), juce::Colour(0xff388e3c)) << "the colour stripe";
    EXPECT_NE(image.getPixelAt(12, newest->getHeight() / 2), juce::Colour(0xff388e3c));
    newest->setColour(0xff388e3c, true);
    EXPECT_EQ(newest->getColour(), RecordingInfo::kNoColour) << "the same colour again removes it";
}

TEST_F(RecordingsPageTest, TwoHundredRecordingsListWithinASecondAndTheWindowStaysResponsive)
{
    for (int i = 0; i < 200; ++i)
    {
        // The 200 recordings spread over their first two arguments by i / 24 and i % 24, with
        // minutes i % 60. The files are named R0000A.WAV to R0199A.WAV.
        auto r = recordingOn(1 + i / 24, i % 24, 480);
        r.minute = i % 60;
        writeToCard(card, juce::String::formatted("R%04dA.WAV", i), r);
    }
    show();

    // The longest time the message thread was away while the scan ran.
    juce::uint32 last = juce::Time::getMillisecondCounter(), longestGap = 0;
    struct Beat : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } beat;
    beat.tick = [&] {
        const auto now = juce::Time::getMillisecondCounter();
        longestGap = juce::jmax(longestGap, now - last);
        last = now;
    };
    beat.startTimer(5);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(200, 5000));
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    beat.stopTimer();
    RecordProperty("listMs", juce::String(took, 1).toStdString());
    RecordProperty("longestMessageGapMs", juce::String(longestGap).toStdString());
    std::cout << "200 recordings listed in " << took << " ms; longest message-thread gap " << longestGap << " ms" << std::endl;
    // A sanitizer slows every thread several times over.
    const int slowdown = TestSupport::kSanitized ? 4 : 1;
    EXPECT_LT(took, 1000.0 * slowdown);
    EXPECT_LT(longestGap, 150u * slowdown) << "the files are read off the message thread";
}

TEST_F(RecordingsPageTest, MenuRenamesColoursAndDeletesByRealClicks)
{
    writeToCard(card, "B0001A.WAV", recordingOn(1, 8));
    writeToCard(card, "B0002A.WAV", recordingOn(2, 8));
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(2, 2000));
    auto& list = page->getList();

    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr) << "a click opens the menu";
    // Opening the menu highlights its row, and the call-out has the fixed menu size.
    EXPECT_TRUE(list.getRow(0)->isHighlighted());
    EXPECT_EQ(menu->getWidth(), PodcastMenuCallout::kWidth);
    EXPECT_EQ(menu->getHeight(), PodcastMenuCallout::kHeight);

    // Rename in the name field. (Xvfb has no window manager to give the
    // window keyboard focus, so the editor is opened and closed directly.)
    menu->nameEditor.showEditor();
    auto* editor = menu->nameEditor.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret("Interview with Ana");
    menu->nameEditor.hideEditor(false);
    EXPECT_EQ(list.getRecordings()[0].name, "Interview with Ana");

    // A colour, then the same colour again.
    click(menu->swatches, menu->swatches.getSwatchCentre(4));
    EXPECT_EQ(list.getRecordings()[0].colour, menu->swatches.getColour(4));
    TestSupport::pumpFor(50);
    // After a 50 ms pump, the new name is in the podcasts value of the user settings.
    const auto stored = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::podcasts);
    EXPECT_TRUE(stored.contains("Interview with Ana")) << "saved with the user data";
    click(menu->swatches, menu->swatches.getSwatchCentre(4));
    EXPECT_EQ(list.getRecordings()[0].colour, RecordingInfo::kNoColour);

    // Delete, confirmed.
    const auto file = juce::File(list.getRecordings()[0].files[0]);
    click(menu->deleteButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() == nullptr; }, 2000)) << "the menu closes after a delete";
    // Exactly one question was asked, naming the recording and offering a "Delete" button.
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].message, "Are you sure you want to delete Interview with Ana?");
    EXPECT_EQ(dialogs->questions[0].okText, "Delete");
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(list.getRecordings().size(), 1u);
    EXPECT_FALSE(list.getRow(0)->isHighlighted());

    // Refused: nothing goes.
    dialogs->answer = false;
    ASSERT_NE(openMenu(list, 0), nullptr);
    click(list.getOpenMenu()->deleteButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() == nullptr; }, 2000));
    EXPECT_EQ(list.getRecordings().size(), 1u);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(RecordingsPageTest, ExportThroughThePageWritesTheFilesAndClosingTheDialogStartsNothing)
{
    // Spotify's preset, whose export loudness the row later reports as -14.0 LUFS.
    Settings::getInstance()->exportOptions.currentPlatformIndex =
        Settings::getInstance()->exportOptions.findPlatformIndex("Spotify");
    writeToCard(card, "C0001A.WAV", recordingOn(1, 8, 48000 * 3, 14));
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(1, 2000));
    auto& list = page->getList();
    const auto out = TestSupport::makeTempFolder("export-out");

    // Closing the save dialog without a file.
    dialogs->saveAs = juce::File();
    ASSERT_NE(openMenu(list, 0), nullptr);
    click(list.getOpenMenu()->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->saveDialogs == 1; }, 2000));
    TestSupport::pumpFor(200);
    // The dialog offers *.wav and starts at the recording's name.
    EXPECT_EQ(dialogs->lastPattern, "*.wav");
    EXPECT_EQ(dialogs->lastStart.getFileName(), "Podcast 1");
    EXPECT_EQ(ProgressComponent::getSharedInstance(), nullptr) << "no job started";
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_EQ(list.getOpenMenu(), nullptr);

    // A name is a file name in the dialog, never a path.
    list.getRow(0)->setName("../Show 1/2");
    ASSERT_NE(openMenu(list, 0), nullptr);
    click(list.getOpenMenu()->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->saveDialogs == 2; }, 2000));
    EXPECT_EQ(dialogs->lastStart.getFileName(), ".._Show 1_2");
    EXPECT_EQ(dialogs->lastStart.getParentDirectory(), PodcastExportLauncher::startFolder());
    TestSupport::pumpFor(200);

    // Now with a file.
    dialogs->saveAs = out.getChildFile("Show 12.wav");
    ASSERT_NE(openMenu(list, 0), nullptr);
    click(list.getOpenMenu()->exportButton);
    // The 14-channel export is complete when nine files exist and the row shows its loudness,
    // within 20 s.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return out.getNumberOfChildFiles(juce::File::findFiles) == 9
                                                      && list.getRow(0)->getLoudnessText().isNotEmpty(); }, 20000));
    EXPECT_TRUE(out.getChildFile("Show 12 - Stereo Mix.wav").existsAsFile());
    // The folder of the chosen file becomes the last save position.
    EXPECT_EQ(Settings::getInstance()->getLastSavePosition(), out);
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_TRUE(list.getRow(0)->getLoudnessText().endsWith("-14.0 LUFS")) << list.getRow(0)->getLoudnessText();
    EXPECT_TRUE(list.getRow(0)->getTooltip().contains("True peak"));
}

// A second Export while the save dialog is still open leaves that dialog alone.
TEST_F(RecordingsPageTest, ASecondExportWhileTheSaveDialogIsOpenDoesNothing)
{
    writeToCard(card, "E0001A.WAV", recordingOn(1, 8, 48000, 2));
    writeToCard(card, "E0002A.WAV", recordingOn(2, 8, 48000, 2));
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(2, 2000));
    auto& list = page->getList();
    // Holds the save dialog: the fake keeps its answer callback in heldSaveDialog instead of
    // replying.
    dialogs->holdSaveDialog = true;

    ASSERT_NE(openMenu(list, 0), nullptr);
    click(list.getOpenMenu()->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->saveDialogs == 1; }, 2000));
    const auto firstStart = dialogs->lastStart;
    TestSupport::pumpFor(100);
    // A second Export on the other row, while the first dialog is held, opens nothing and leaves
    // the start name unchanged.
    ASSERT_NE(openMenu(list, 1), nullptr);
    click(list.getOpenMenu()->exportButton);
    TestSupport::pumpFor(300);
    EXPECT_EQ(dialogs->saveDialogs, 1) << "no second dialog over the open one";
    EXPECT_EQ(dialogs->lastStart, firstStart);

    // Closed without a file: the next Export opens its dialog again.
    ASSERT_TRUE(dialogs->heldSaveDialog != nullptr);
    // Answering the held callback with an empty file closes that dialog without a file.
    auto answer = std::move(dialogs->heldSaveDialog);
    answer(juce::File());
    TestSupport::pumpFor(100);
    ASSERT_NE(openMenu(list, 1), nullptr);
    click(list.getOpenMenu()->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->saveDialogs == 2; }, 2000));
    EXPECT_NE(dialogs->lastStart, firstStart);
    // Hold is turned off and the second held dialog is answered, so no callback is left pending at
    // teardown.
    dialogs->holdSaveDialog = false;
    answer = std::move(dialogs->heldSaveDialog);
    answer(juce::File());
    TestSupport::pumpFor(100);
}

TEST_F(RecordingsPageTest, CancellingAnExportDeletesItsFilesAndAFailedOneSaysSo)
{
    // A 120-second, 14-channel export under the SoundCloud preset, long enough to cancel partway.
    Settings::getInstance()->exportOptions.currentPlatformIndex =
        Settings::getInstance()->exportOptions.findPlatformIndex("SoundCloud");
    writeToCard(card, "D0001A.WAV", recordingOn(1, 8, 48000 * 120, 14));
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(1, 2000));
    const auto recording = page->getList().getRecordings()[0];
    const auto out = TestSupport::makeTempFolder("export-cancel");
    dialogs->saveAs = out.getChildFile("Long.wav");

    // The estimate is only shown while more than a second remains; a fast machine
    // exports this in about one, so the panel's clock runs twenty times faster.
    struct FastClock
    {
        // The clock reports start + elapsed × 20; for example, 500 ms of real time reads as 10 s.
        // The destructor puts back the default clock.
        FastClock()
        {
            const auto start = juce::Time::currentTimeMillis();
            ProgressComponent::setClock([start] { return start + (juce::Time::currentTimeMillis() - start) * 20; });
        }
        ~FastClock() { ProgressComponent::setClock({}); }
    } fastClock;

    bool finished = false;
    PodcastExportLauncher::Outcome outcome;
    juce::String timeText;
    // The job runs inside the launcher's call; the steps below run in its message loop.
    struct Steps : juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override { step(); }
    } steps;
    // Waits until the panel shows a percentage, at least one file has been written, and a real
    // time-remaining text has replaced "Calculating". It then stops itself, saves a screenshot and
    // presses Escape to cancel.
    steps.step = [&] {
        auto* panel = ProgressComponent::getSharedInstance();
        if (panel == nullptr || ! panel->isShowing() || panel->getPercentageText().isEmpty()
            || out.getNumberOfChildFiles(juce::File::findFiles) == 0)
            return;
        if (! panel->getStatusLabelText().startsWith("Time remaining : ") || panel->getStatusLabelText().contains("Calculating"))
            return;
        timeText = panel->getStatusLabelText();
        steps.stopTimer();
        savePng(window->createComponentSnapshot(window->getLocalBounds()), "recordings-export-progress-light.png");
        pressKey(*panel, juce::KeyPress(juce::KeyPress::escapeKey));
    };
    steps.startTimer(20);
    // The outcome is copied out of the callback, and finished flags that the callback ran.
    PodcastExportLauncher::exportPodcast(recording, *dialogs, [&](const PodcastExportLauncher::Outcome& o) {
        outcome = o;
        finished = true;
    });
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(timeText.isNotEmpty()) << "the panel showed the time remaining";
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0) << "Cancel deletes what was written";
    EXPECT_TRUE(dialogs->messages.isEmpty()) << "a cancelled export says nothing";

    // A card file that vanished: the export fails and says so.
    juce::File(recording.files[0]).deleteFile();
    finished = false;
    PodcastExportLauncher::exportPodcast(recording, *dialogs, [&](const PodcastExportLauncher::Outcome& o) {
        outcome = o;
        finished = true;
    });
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return finished; }, 20000));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(dialogs->messages, juce::StringArray { "Error downloading podcast" });
}

namespace
{
// The main component's side of device polling, as the drive-change check read it.
class PollingOwner : public DevicePollingOwner
{
public:
    // Only records the flag, so the drive-change check can read it back.
    void setDevicePolling(bool on) override { polling = on; }
    bool isDevicePollingActive() const override { return polling; }
    bool polling = false; // no console: nothing to poll
};

// Swaps what sits at the card's folder for another card's contents.
class CardSlot
{
public:
    explicit CardSlot(const juce::File& slotToUse) : slot(slotToUse) {}
    // Moves what sits in the slot aside to parkAt, then moves the card into the slot. An ASSERT
    // failure here returns from this helper only.
    void swapIn(const juce::File& card, const juce::File& parkAt)
    {
        parkAt.deleteRecursively();
        ASSERT_TRUE(slot.moveFileTo(parkAt));
        ASSERT_TRUE(card.moveFileTo(slot));
    }
    const juce::File slot;
};
} // namespace

TEST_F(RecordingsPageTest, TheMenuFollowsItsRecordingAndADriveChangeRescansWithoutAConsole)
{
    writeToCard(card, "E0001A.WAV", recordingOn(1, 8));
    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(1, 2000));
    auto& list = page->getList();

    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    // A copy of the entry, used to check which row the menu's recording ends up in.
    const auto first = list.getRecordings()[0];
    // A newer recording turns up: the 1-second check puts it in row 0 and the
    // menu's recording moves to row 1 while the menu is open.
    writeToCard(card, "E0002A.WAV", recordingOn(2, 8));
    ASSERT_TRUE(listsWithin(2, 2500));
    ASSERT_EQ(list.getOpenMenu(), menu) << "the menu stays while its recording does";
    EXPECT_EQ(list.getRecordings()[1].files, first.files);
    EXPECT_FALSE(list.getRow(0)->isHighlighted());
    EXPECT_TRUE(list.getRow(1)->isHighlighted()) << "the highlight follows the recording, not the row";

    // Rename, colour and Export act on the menu's recording, wherever its row went.
    menu->nameEditor.showEditor();
    auto* editor = menu->nameEditor.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret("The first one");
    menu->nameEditor.hideEditor(false);
    // The rename and colour land on row 1, where the menu's recording moved. Row 0 keeps "Podcast
    // 2" with no colour.
    click(menu->swatches, menu->swatches.getSwatchCentre(2));
    EXPECT_EQ(list.getRecordings()[1].name, "The first one");
    EXPECT_EQ(list.getRecordings()[1].colour, menu->swatches.getColour(2));
    EXPECT_EQ(list.getRecordings()[0].name, "Podcast 2");
    EXPECT_EQ(list.getRecordings()[0].colour, RecordingInfo::kNoColour);
    // An empty file closes the dialog at once. The test checks only that it started at the new
    // name.
    dialogs->saveAs = juce::File();
    click(menu->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return dialogs->saveDialogs == 1; }, 2000));
    EXPECT_EQ(dialogs->lastStart.getFileName(), "The first one");
    TestSupport::pumpFor(100);

    // No console, so no device polling: a drive change still rescans, and a
    // menu whose recording went with it closes.
    page->stopRescanning();
    PollingOwner noConsole;
    auto* hub = PodcastComms::getInstance();
    auto* previousOwner = hub->setPollingOwner(&noConsole);
    menu = openMenu(list, 1);
    ASSERT_NE(menu, nullptr);
    // The file is deleted before the drive change, so the rescan drops the recording and its open
    // menu closes.
    ASSERT_TRUE(juce::File(first.files[0]).deleteFile());
    list.mountedVolumeListChanged();
    EXPECT_TRUE(listsWithin(1, 2000)) << "a drive change rescans with no console connected";
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() == nullptr; }, 1000)) << "the menu closes with its recording";
    hub->setPollingOwner(previousOwner);
}

TEST_F(RecordingsPageTest, ASwappedCardIsNeitherExportedNorDeletedForTheOneListedAndTheListShowsIt)
{
    // Two cards whose files have the same names: A's 1 s and 2 s stereo
    // recordings, B's 3 s 14-channel and 4 s stereo ones.
    const auto cardA = card;
    const auto cardB = TestSupport::makeTempFolder("card-b");
    writeToCard(cardA, "REC0001A.WAV", recordingOn(1, 8, 48000));
    writeToCard(cardA, "REC0002A.WAV", recordingOn(2, 8, 96000));
    writeToCard(cardB, "REC0001A.WAV", recordingOn(3, 8, 144000, 14));
    writeToCard(cardB, "REC0002A.WAV", recordingOn(4, 8, 192000));
    const auto slotFolder = card.getSiblingFile("card-slot");
    slotFolder.deleteRecursively();
    ASSERT_TRUE(cardA.moveFileTo(slotFolder));
    CardSlot slot(slotFolder);
    page->setVolumeSource(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { slotFolder }));

    show();
    page->startRescanning();
    ASSERT_TRUE(listsWithin(2, 2000));
    page->stopRescanning(); // the swap lands between two checks
    auto& list = page->getList();
    const auto out = TestSupport::makeTempFolder("swap-export");
    dialogs->saveAs = out.getChildFile("Podcast 2.wav");
    const juce::String changed = "This recording is no longer on the card as listed, perhaps the card was changed. "
                                 "Nothing was done; the list is being read again.";

    // Export "Podcast 2" (A's 2 s) after B went in.
    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    // 96000 frames is card A's 2 s recording, the one in row 0.
    EXPECT_EQ(menu->getRecording().totalFrames, 96000u);
    // With card B in the slot, the export is refused with the changed-card message before any save
    // dialog opens.
    slot.swapIn(cardB, card.getSiblingFile("card-a-out"));
    click(menu->exportButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! dialogs->messages.isEmpty(); }, 2000));
    EXPECT_EQ(dialogs->messages, juce::StringArray { changed });
    EXPECT_EQ(dialogs->saveDialogs, 0) << "refused before the save dialog";
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0);

    // The list now shows card B.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! list.isScanPending() && list.getRecordings().size() == 2
                                                      && list.getRecordings()[1].channels == 14; }, 3000));
    EXPECT_EQ(list.getRecordings()[0].totalFrames, 192000u);
    EXPECT_EQ(list.getRecordings()[1].totalFrames, 144000u);
    const auto listB = list.getRecordings();
    savePng(window->createComponentSnapshot(window->getLocalBounds()), "recordings-card-b-after-swap.png");

    // Delete "Podcast 1" (B's 3 s 14-channel) after A came back.
    menu = openMenu(list, 1);
    ASSERT_NE(menu, nullptr);
    const auto slotA = card.getSiblingFile("card-a-out");
    slot.swapIn(slotA, card.getSiblingFile("card-b-out"));
    const auto aFile = CardFixture::podcastFolder(slotFolder).getChildFile("REC0001A.WAV");
    const auto aBytes = aFile.getSize();
    dialogs->messages.clear();
    click(menu->deleteButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! dialogs->messages.isEmpty(); }, 2000));
    EXPECT_EQ(dialogs->messages, juce::StringArray { changed });
    EXPECT_TRUE(aFile.existsAsFile()) << "card A's recording of the same name is not deleted";
    EXPECT_EQ(aFile.getSize(), aBytes);
    EXPECT_TRUE(CardFixture::podcastFolder(card.getSiblingFile("card-b-out")).getChildFile("REC0001A.WAV").existsAsFile());
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! list.isScanPending() && list.getRecordings().size() == 2
                                                      && list.getRecordings()[1].totalFrames == 48000u; }, 3000))
        << "the list shows the card in the slot";
    // Same file names, but the entries for A and B carry different identities.
    EXPECT_NE(list.getRecordings()[1].identityPerFile, listB[1].identityPerFile);
}
