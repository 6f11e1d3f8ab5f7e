// Screenshots of the recordings page for a reviewer: light and dark, the
// main window's large and small sizes.

#include "RecordingsTestSupport.h"

#include "appearance/DesktopCompositing.h"
#include "appearance/Palette.h"
#include "recordingspage/PodcastExportLauncher.h"

using namespace RecordingsTest;

namespace
{
struct Look
{
    bool dark;
    bool small;
};

// Fixture run once per Look from the instantiation at the end; every screenshot name carries the
// mode and size, so the four runs never write to the same file.
class RecordingsScreenshots : public ::testing::TestWithParam<Look>
{
protected:
    // Settings are reset and the appearance scope set before the page is built, so the page starts
    // in the chosen mode. The raw dialogs pointer is read before the unique_ptr is moved into the
    // page, because fake is empty after the move.
    void SetUp() override
    {
        useFreshSettings("recordings-shots");
        appearance = std::make_unique<AppearanceScope>(GetParam().dark);
        card = TestSupport::makeTempFolder("card-shots");
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        page = std::make_unique<RecordingsPage>(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                                std::move(fake));
        // The recordings page's bounds inside the main window of either size.
        const int w = GetParam().small ? 272 : 312, h = GetParam().small ? 481 : 642;
        window = std::make_unique<TestWindow>(*page, w, h);
        // A short pump lets the window lay out and paint before a test acts on it.
        TestSupport::pumpFor(50);
    }

    // Open menus or progress panels are cancelled and the loop pumped before anything is
    // destroyed. The shared progress panel is then deleted, the window goes before the page it was
    // built around, and the appearance scope goes last.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        window.reset();
        page.reset();
        appearance.reset();
    }

    // For what "list" in a small window this gives "recordings-list-", then modeName of the dark
    // flag, then "-small.png".
    juce::String name(const juce::String& what) const
    {
        return "recordings-" + what + "-" + modeName(GetParam().dark) + (GetParam().small ? "-small" : "-large") + ".png";
    }

    void shoot(const juce::String& what)
    {
        // The pump lets pending repaints land before the snapshot is taken.
        TestSupport::pumpFor(80);
        EXPECT_TRUE(savePng(window->createComponentSnapshot(window->getLocalBounds()), name(what)));
    }

    // The menu is a window of its own on the desktop.
    void shootMenu(PodcastMenuCallout& menu, const juce::String& what)
    {
        TestSupport::pumpFor(80);
        // The snapshot is of the enclosing CallOutBox rather than the menu, so the bubble and its
        // margin are in the image. A failed ASSERT_NE returns only from this helper, and the
        // caller carries on.
        auto* box = menu.findParentComponentOfClass<juce::CallOutBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(savePng(box->createComponentSnapshot(box->getLocalBounds()), name(what)));
        // The screen grab is saved under the same name with "-screen" added.
        expectNoBlackMargin(*box, name(what + "-screen"));
    }

    // On the screen, not in a snapshot: with no compositing manager (Xvfb) the
    // margin around the bubble is the panel's own colour, never the black the
    // server draws for transparent pixels.
    static void expectNoBlackMargin(juce::CallOutBox& box, const juce::String& file)
    {
        // An invalid image means the screen could not be captured here.
        const auto shot = TestSupport::grabScreen(box.getScreenBounds(), file);
        if (! shot.isValid())
            return; // no x11grab here: the snapshot above has to do
        // A compositor blends the margin with whatever lies behind it, so the exact colour check
        // is made only without one.
        if (DesktopCompositing::isActive())
            return;
        // Two pixels are checked, four in from the top-left and bottom-right corners. For a
        // 200×100 grab these are (4,4) and (195,95), and each must equal Palette colour 3 with
        // ARGB compared as one integer.
        for (const auto corner : { juce::Point<int>(4, 4), juce::Point<int>(shot.getWidth() - 5, shot.getHeight() - 5) })
            EXPECT_EQ(shot.getPixelAt(corner.x, corner.y).getARGB(), Palette::colour(3).getARGB())
                << file << " at " << corner.toString();
    }

    std::unique_ptr<AppearanceScope> appearance;
    juce::File card;
    // Non-owning pointer to the FakeDialogs the page holds; the export step sets its saveAs
    // answer.
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<RecordingsPage> page;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST_P(RecordingsScreenshots, EmptyListMenuExportAndLoudness)
{
    // The card starts empty, so the first shot is of the empty list once the scan settles.
    page->startRescanning();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! page->getList().isScanPending(); }, 2000));
    shoot("empty");

    // Five recording lengths, one per file S0000A.WAV to S0004A.WAV. The last argument of
    // recordingOn alternates between 14 for even i and 2 for odd i, and only the second recording
    // gets three markers.
    const std::uint32_t lengths[] = { 48000 * 3, 4800, 9600, 48000, 24000 };
    for (int i = 0; i < 5; ++i)
    {
        auto r = recordingOn(1 + i, 9 + i, lengths[i], i % 2 == 0 ? 14 : 2);
        if (i == 1)
            r.markers = { 10, 100, 1000 };
        writeToCard(card, juce::String::formatted("S%04dA.WAV", i), r);
    }
    auto& list = page->getList();
    // Waits up to 3000 ms for all five files to be listed with no scan pending, so the rows exist
    // before getRow is used.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 5 && ! list.isScanPending(); }, 3000));
    list.getRow(0)->setName("The long conversation about making radio in small towns");
    list.getRow(0)->setColour(0xff0470a2, true);
    list.getRow(2)->setColour(0xffdd0000, true);
    list.getRow(3)->setName("Intro");
    list.getRow(3)->setColour(0xffdafcfd, true);
    shoot("list");

    // A fixed loudness summary is set on the second recording, so its row shows measured values
    // without any measurement being run.
    AudioUtils::DeinterleavePodcastThread::LoudnessSummary loudness;
    loudness.measured = true;
    loudness.integratedLoudness = -22.4;
    loudness.peak = -3.2;
    loudness.loudnessRange = 6.1;
    loudness.gain = 6.4;
    loudness.limited = true;
    list.setLoudness(list.getRecordings()[1], loudness);
    shoot("loudness");

    auto* menu = openMenu(list, 1);
    ASSERT_NE(menu, nullptr);
    // The expand button toggles the menu between kHeight and kExpandedHeight. The collapse below
    // is checked straight after the click, with no pumping.
    click(menu->optionsPanel.expandButton);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return menu->getHeight() == PodcastMenuCallout::kExpandedHeight; }, 1000))
        << "the expand button makes room for the advanced rows";
    shootMenu(*menu, "menu-expanded");
    click(menu->optionsPanel.expandButton);
    EXPECT_EQ(menu->getHeight(), PodcastMenuCallout::kHeight);
    shootMenu(*menu, "menu");
    // The menu is closed before the export so that no modal callout is left open over the progress
    // panel.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    TestSupport::pumpFor(100);

    // An export in progress, cancelled once it has been shot.
    Settings::getInstance()->exportOptions.currentPlatformIndex =
        Settings::getInstance()->exportOptions.findPlatformIndex("SoundCloud");
    // A sixth, longer recording is added, and the list must show six entries before the export
    // starts.
    writeToCard(card, "S9999A.WAV", recordingOn(20, 9, 48000 * 90, 14));
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 6 && ! list.isScanPending(); }, 3000));
    const auto out = TestSupport::makeTempFolder("shots-out");
    // The fake save dialog answers with this file, so the export runs without a real chooser.
    dialogs->saveAs = out.getChildFile("Episode 40.wav");
    // A timer polls every 20 ms while the export runs, because the progress panel only appears
    // once it is under way. When the status starts with "Time remaining : " the timer stops
    // itself, shoots the panel and presses Escape to cancel the export.
    struct Steps : juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override { step(); }
    } steps;
    bool shot = false, finished = false;
    steps.step = [&] {
        auto* panel = ProgressComponent::getSharedInstance();
        // The one-pass export is quick: the estimate may still be "Calculating.." when it is shot.
        if (panel == nullptr || ! panel->isShowing() || ! panel->getStatusLabelText().startsWith("Time remaining : "))
            return;
        steps.stopTimer();
        shoot("export-progress");
        shot = true;
        pressKey(*panel, juce::KeyPress(juce::KeyPress::escapeKey));
    };
    steps.startTimer(20);
    PodcastExportLauncher::exportPodcast(list.getRecordings()[0], *dialogs,
                                         [&](const PodcastExportLauncher::Outcome&) { finished = true; });
    // The completion callback ignores the outcome and only sets finished, so a cancelled export
    // ends the wait too. The test allows up to 60 s, and shot confirms that the timer did see the
    // panel.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(shot);
}

// A card whose file system hangs is named above the list, which still shows
// the cards that answer.
TEST_P(RecordingsScreenshots, ACardThatDoesNotRespondIsNamed)
{
    // Volume source that reports a hung volume, flagged notResponding, beside the real temporary
    // card.
    struct HungCardBeside : MountedVolumeSource
    {
        juce::File card;
        std::vector<MountedVolume> getVolumes() override
        {
            MountedVolume hung { "/media/user/NO NAME", juce::File("/media/user/NO NAME"), false };
            hung.notResponding = true;
            return { hung, { card.getFullPathName(), card, false } };
        }
    };
    auto volumes = std::make_shared<HungCardBeside>();
    volumes->card = card;
    page->setVolumeSource(volumes);
    writeToCard(card, "S0001A.WAV", recordingOn(1, 9, 48000, 2));
    page->startRescanning();
    auto& list = page->getList();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 1 && ! list.isScanPending(); }, 3000));
    const auto& notice = page->getNotRespondingLabel();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return notice.isVisible(); }, 2000));
    // The notice uses the hung volume's name, the first field of its MountedVolume.
    EXPECT_EQ(notice.getText(), "NO NAME is not responding");
    // The top of the list must be at or below the bottom of the notice.
    EXPECT_GE(list.getY(), notice.getBottom()) << "the notice sits above the list, not over it";
    shoot("not-responding");
}

namespace
{
// A card whose file system reports itself read-only, as a locked SD card mounts.
class ReadOnlyCard : public MountedVolumeSource
{
public:
    explicit ReadOnlyCard(juce::File root) : card(std::move(root)) {}
    // The third field, true here and false for the other sources, marks the volume read-only.
    std::vector<MountedVolume> getVolumes() override { return { { "CARD", card, true } }; }

private:
    juce::File card;
};
} // namespace

TEST_P(RecordingsScreenshots, MenuWithAColourChosenAndOnAReadOnlyCard)
{
    writeToCard(card, "S0001A.WAV", recordingOn(3, 10, 48000, 14));
    writeToCard(card, "S0002A.WAV", recordingOn(4, 11, 48000, 2));
    page->startRescanning();
    auto& list = page->getList();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 2 && ! list.isScanPending(); }, 3000));
    list.getRow(0)->setColour(0xff0470a2, true);
    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    // The row's colour was set just before, so the swatch row should open with one swatch
    // selected.
    EXPECT_GE(menu->swatches.getSelectedIndex(), 0) << "the menu opens on the recording's colour";
    EXPECT_TRUE(menu->deleteButton.isEnabled());
    shootMenu(*menu, "menu-with-colour");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    TestSupport::pumpFor(100);

    // The window is reset first because it was built around the old page. The page is then rebuilt
    // on the same folder, with a source that reports it read-only, at the same size as in SetUp.
    window.reset();
    page = std::make_unique<RecordingsPage>(std::make_shared<ReadOnlyCard>(card), std::make_unique<FakeDialogs>());
    window = std::make_unique<TestWindow>(*page, GetParam().small ? 272 : 312, GetParam().small ? 481 : 642);
    page->startRescanning();
    auto& lockedList = page->getList();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return lockedList.getRecordings().size() == 2 && ! lockedList.isScanPending(); },
                                       3000));
    menu = openMenu(lockedList, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->deleteButton.isEnabled()) << "nothing can be deleted from a locked card";
    shootMenu(*menu, "menu-read-only");
}

// Four looks cover light and dark at both window sizes. The name generator gives test suffixes
// such as "DarkSmall".
INSTANTIATE_TEST_SUITE_P(Looks, RecordingsScreenshots,
                         ::testing::Values(Look { false, false }, Look { true, false }, Look { false, true },
                                           Look { true, true }),
                         [](const auto& look) {
                             return std::string(look.param.dark ? "Dark" : "Light") + (look.param.small ? "Small" : "Large");
                         });
