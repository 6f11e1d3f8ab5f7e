// The recording's overview and player in its call-out, driven by real input:
// a click or a drag moves the playhead, the space bar plays and pauses, a
// second look comes from the cache, an export stops the overview's reading.

#include "RecordingsTestSupport.h"

#include "podcasts/CardUse.h"
#include "podcasts/PodcastExport.h"
#include "recordingspage/PlaybackOutput.h"

using namespace RecordingsTest;

namespace
{
// Length of the first test's recording. At 48000 frames a second it gives both the frame positions
// and the expected byte counts.
constexpr std::uint32_t kSeconds = 20;

// A computer with speakers and headphones, played on a timer.
struct TwoDevices : TimerPlaybackOutput
{
    // Starts on "Speakers". Every switch is accepted and recorded, so a test can read back which
    // output the panel picked.
    juce::String current = "Speakers";
    juce::StringArray getDeviceNames() const override { return { "Speakers", "Headphones" }; }
    juce::String getDeviceName() const override { return current; }
    bool setDeviceName(const juce::String& name) override
    {
        current = name;
        return true;
    }
};

// Each test gets a page over one temporary card folder, shown in a 312 by 642 window, with
// playback routed to a timer-driven output.
class RecordingOverviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useFreshSettings("recording-overview");
        // No audio device here: the player is heard by an output that renders on a timer.
        PlaybackOutput::setFactory([this] {
            auto made = std::make_unique<TimerPlaybackOutput>();
            output = made.get();
            return made;
        });
        card = TestSupport::makeTempFolder("overview-card");
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        // The page owns the fake dialogs. The fixture keeps only a raw pointer to read what they
        // recorded.
        page = std::make_unique<RecordingsPage>(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                                std::move(fake));
        window = std::make_unique<TestWindow>(*page, 312, 642);
        TestSupport::pumpFor(50);
    }

    void TearDown() override
    {
        // Closes the call-out first and pumps so it goes away. The window is then dropped before
        // the page it shows. The factory is cleared last, because its lambda captures this
        // fixture.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        window.reset();
        page.reset();
        PlaybackOutput::setFactory(nullptr);
        TestSupport::pumpFor(20);
    }

    // Starts a rescan and waits up to 3 s for exactly the given count with no scan pending. The
    // wait uses EXPECT rather than ASSERT, so the list is returned even after a timeout.
    RecordingsList& listed(size_t count)
    {
        page->startRescanning();
        auto& list = page->getList();
        EXPECT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == count && ! list.isScanPending(); },
                                           3000));
        return list;
    }

    // Done means both that the worker reports complete and that the view's copy of the overview is
    // complete, within 10 s.
    static bool overviewDone(PodcastMenuCallout& menu)
    {
        return TestSupport::pumpUntil([&] { return menu.overviewPanel.getWorker().getState() == OverviewWorker::State::complete
                                                   && menu.overviewPanel.view.getOverview().isComplete(); },
                                      10000);
    }

    juce::File card;
    FakeDialogs* dialogs = nullptr;
    TimerPlaybackOutput* output = nullptr;
    std::unique_ptr<RecordingsPage> page;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST_F(RecordingOverviewTest, AClickMovesThePlayheadTheSpaceBarPlaysAndASecondLookReadsNothing)
{
    // A 20-second recording with 14 channels. Its markers sit at the 4 s and 11 s frames.
    auto r = recordingOn(3, 10, 48000 * kSeconds, 14);
    r.markers = { 48000 * 4, 48000 * 11 };
    writeToCard(card, "T0001A.WAV", r);
    auto& list = listed(1);

    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(overviewDone(*menu));
    auto& panel = menu->overviewPanel;
    auto& view = panel.view;
    EXPECT_FALSE(panel.getWorker().cameFromCache());
    // One pass is 48000 × 20 frames × 14 channels × 3, which is 40,320,000 bytes.
    EXPECT_EQ(panel.getWorker().getBytesRead(), std::uint64_t(48000) * kSeconds * 14 * 3) << "one pass over the card";
    EXPECT_EQ(view.getOverview().lanes.size(), 9u);
    EXPECT_EQ(view.getOverview().markers.size(), 2u);
    ASSERT_TRUE(panel.playButton.isEnabled());

    // A click three quarters along: the playhead and the player are there, within a pixel.
    const int x = view.getWidth() * 3 / 4;
    // The click hands the player the frame under x exactly, within one frame. The drawn playhead
    // need only land within one pixel's worth of frames of three quarters.
    click(view, { x, view.getHeight() / 2 });
    // Integer frames per pixel plus one, so the tolerance never falls below a pixel's span. For
    // example, a 280-pixel view gives 960000 / 280 = 3428, plus 1, so 3429.
    const auto framesPerPixel = static_cast<std::int64_t>(48000) * kSeconds / view.getWidth() + 1;
    EXPECT_NEAR(static_cast<double>(panel.getPlayback().getPosition()), static_cast<double>(view.frameAt(x)), 1.0);
    EXPECT_NEAR(static_cast<double>(view.getPlayhead()), 48000.0 * kSeconds * 3 / 4, static_cast<double>(framesPerPixel));
    EXPECT_TRUE(view.hasKeyboardFocus(false)) << "the click gives the overview the keys";

    // A drag back to a quarter.
    const juce::Point<int> from { x, 30 }, to { view.getWidth() / 4, 30 };
    // A drag is a press at the start point, a move with the left button held, and a release at the
    // end point.
    mouseAt(view, from, true);
    TestSupport::sendMouse(view, to, juce::ModifierKeys::leftButtonModifier);
    mouseAt(view, to, false);
    TestSupport::pumpFor(30);
    EXPECT_NEAR(static_cast<double>(panel.getPlayback().getPosition()), 48000.0 * kSeconds / 4, static_cast<double>(framesPerPixel));

    // Space plays: the playhead moves and sound comes out; space again pauses.
    const auto before = panel.getPlayback().getPosition();
    pressKey(view, juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_TRUE(panel.getPlayback().isPlaying());
    // 4800 frames is 0.1 s at 48 kHz. The playhead must pass that within 3 s of playing.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return view.getPlayhead() > before + 4800; }, 3000))
        << "the playhead follows the player";
    EXPECT_GT(output->getLoudestSample(), 0.0f) << "the recording was heard";
    pressKey(view, juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_FALSE(panel.getPlayback().isPlaying());
    const auto paused = panel.getPlayback().getPosition();
    // After the pause, 150 ms of pumping must leave the position untouched.
    TestSupport::pumpFor(150);
    EXPECT_EQ(panel.getPlayback().getPosition(), paused);

    // Next marker, by a click on its button.
    click(panel.nextButton);
    // From about 5 s, Next goes to the 11 s marker (528000 frames). From there, Previous goes back
    // to the 4 s marker (192000 frames).
    EXPECT_EQ(panel.getPlayback().getPosition(), 48000 * 11);
    click(panel.previousButton);
    EXPECT_EQ(panel.getPlayback().getPosition(), 48000 * 4);

    // What is heard: one track alone.
    ASSERT_TRUE(panel.heardChoice.isVisible());
    // In this panel, item id 3 of the heard choice maps to output 2.
    panel.heardChoice.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(panel.getPlayback().getOutput(), 2);

    // Closing stops everything; opening again reads nothing from the card.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() == nullptr; }, 2000));
    menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(overviewDone(*menu));
    // The reopened overview comes from the cache and reads 0 bytes from the card.
    EXPECT_TRUE(menu->overviewPanel.getWorker().cameFromCache());
    EXPECT_EQ(menu->overviewPanel.getWorker().getBytesRead(), 0u);
}

TEST_F(RecordingOverviewTest, AnExportStartedWhileTheOverviewIsReadTakesTheCardAndTheOverviewWaits)
{
    // A 60-second, 14-channel recording, long enough for an export to start while the overview is
    // still being read.
    writeToCard(card, "T0002A.WAV", recordingOn(4, 10, 48000 * 60, 14));
    auto& list = listed(1);
    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    auto& panel = menu->overviewPanel;
    // Waits until the overview has begun reading, so the export starts partway through.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return panel.getWorker().getBytesRead() > 0; }, 5000));

    // Runs the export on its own thread while the message thread keeps pumping the overview. Its
    // progress callback records how many bytes the worker had read at the first progress call.
    struct ExportThread : juce::Thread
    {
        RecordingInfo recording;
        juce::File folder;
        bool ok = false;
        std::atomic<std::uint64_t> readWhenStarted { 0 };
        const OverviewWorker* worker = nullptr;
        ExportThread() : juce::Thread("test export") {}
        void run() override
        {
            ExportControl control;
            bool first = true;
            control.progress = [&](float) {
                if (first)
                    readWhenStarted = worker->getBytesRead();
                first = false;
            };
            ExportSettings settings;
            settings.format = 1;
            settings.loudnessTarget = 1;
            ok = PodcastExport::exportRecording(folder, recording, "Take", settings, control);
        }
    } exporter;
    exporter.recording = list.getRecordings()[0];
    exporter.folder = TestSupport::makeTempFolder("overview-export");
    exporter.worker = &panel.getWorker();
    // Sampled before the export starts. If the overview had already finished, the waiting checks
    // below are skipped.
    const bool overviewWasReading = panel.getWorker().getState() == OverviewWorker::State::reading
                                    && ! panel.getWorker().getOverview().isComplete();
    exporter.startThread();
    if (overviewWasReading)
    {
        // Either the worker gives way to the export or the export finishes first. On a fast
        // machine the export can end before the wait is seen.
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return panel.getWorker().getState() == OverviewWorker::State::waitingForExport
                                                        || ! exporter.isThreadRunning(); }, 5000));
        if (exporter.isThreadRunning())
        {
            // Each check runs only while the export is still going. Over those 100 ms the byte
            // count must not grow and the worker must stay waiting.
            const auto stoppedAt = panel.getWorker().getBytesRead();
            TestSupport::pumpFor(100);
            if (exporter.isThreadRunning())
            {
                EXPECT_EQ(panel.getWorker().getBytesRead(), stoppedAt) << "the overview read the card during the export";
                EXPECT_EQ(panel.getWorker().getState(), OverviewWorker::State::waitingForExport);
            }
        }
    }
    ASSERT_TRUE(exporter.waitForThreadToExit(60000));
    EXPECT_TRUE(exporter.ok);
    // After the export the overview goes on from where it stopped: nothing read twice.
    ASSERT_TRUE(overviewDone(*menu));
    // The final count is exactly one pass, 48000 × 60 × 14 × 3 = 120,960,000 bytes. Nothing was
    // read twice after the resume.
    EXPECT_EQ(panel.getWorker().getBytesRead(), std::uint64_t(48000) * 60 * 14 * 3);
}

TEST_F(RecordingOverviewTest, WithNoAudioOutputThePlayControlIsDisabledAndSaysWhy)
{
    // An output that reports itself unavailable and ignores any source.
    struct NoDevice : PlaybackOutput
    {
        bool isAvailable() const override { return false; }
        double getSampleRate() const override { return 48000.0; }
        void setSource(juce::AudioSource*) override {}
    };
    PlaybackOutput::setFactory([] { return std::make_unique<NoDevice>(); });
    // One second of stereo. With only two channels, the heard choice stays hidden.
    writeToCard(card, "T0003A.WAV", recordingOn(5, 10, 48000, 2));
    auto* menu = openMenu(listed(1), 0);
    ASSERT_NE(menu, nullptr);
    auto& panel = menu->overviewPanel;
    EXPECT_FALSE(panel.playButton.isEnabled());
    EXPECT_EQ(panel.playButton.getTooltip(), TRANS("No audio output was found, so the recording cannot be played."));
    // Space does nothing while the play button is disabled.
    pressKey(panel.view, juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_FALSE(panel.getPlayback().isPlaying());
    EXPECT_FALSE(panel.heardChoice.isVisible()) << "a stereo recording has only its mix";
    ASSERT_TRUE(overviewDone(*menu)) << "the overview works without a device";
}

TEST_F(RecordingOverviewTest, WithMoreThanOneAudioOutputTheMenuOffersThemAndOnlyThen)
{
    // Filled in by the factory when the panel makes its output, so the test can see which device
    // name was set.
    TwoDevices* devices = nullptr;
    PlaybackOutput::setFactory([&devices] {
        auto made = std::make_unique<TwoDevices>();
        devices = made.get();
        return made;
    });
    writeToCard(card, "T0004A.WAV", recordingOn(7, 10, 48000 * 4, 14));
    auto& list = listed(1);
    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    auto& panel = menu->overviewPanel;
    ASSERT_TRUE(panel.deviceChoice.isVisible());
    EXPECT_EQ(panel.deviceChoice.getText(), "Speakers");
    // The device choice must fit beside the heard choice and the time label without overlapping
    // either.
    EXPECT_FALSE(panel.deviceChoice.getBounds().intersects(panel.heardChoice.getBounds()));
    EXPECT_FALSE(panel.deviceChoice.getBounds().intersects(panel.timeLabel.getBounds()));

    pressKey(panel.view, juce::KeyPress(juce::KeyPress::spaceKey));
    ASSERT_TRUE(panel.getPlayback().isPlaying());
    // Picking the second item calls setDeviceName with "Headphones", and playback carries on.
    panel.deviceChoice.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(devices->current, "Headphones");
    EXPECT_TRUE(panel.getPlayback().isPlaying()) << "playing goes on on the output chosen";

    // One output: nothing to choose.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() == nullptr; }, 2000));
    // Menus opened from here get a plain timer output instead of the two-device one. The reopened
    // menu must hide the device choice.
    PlaybackOutput::setFactory([] { return std::make_unique<TimerPlaybackOutput>(); });
    menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->overviewPanel.deviceChoice.isVisible());
}

namespace
{
// One screenshot variant: light or dark appearance, and the large or small window.
struct Look
{
    bool dark;
    bool small;
};

class RecordingOverviewScreenshots : public ::testing::TestWithParam<Look>
{
protected:
    void SetUp() override
    {
        useFreshSettings("overview-shots");
        // Two devices, so that the device choice appears in every screenshot.
        PlaybackOutput::setFactory([] { return std::make_unique<TwoDevices>(); });
        appearance = std::make_unique<AppearanceScope>(GetParam().dark);
        card = TestSupport::makeTempFolder("overview-shots-card");
        page = std::make_unique<RecordingsPage>(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                                std::make_unique<FakeDialogs>());
        // The small look uses a 272 by 481 window and the large one uses 312 by 642.
        window = std::make_unique<TestWindow>(*page, GetParam().small ? 272 : 312, GetParam().small ? 481 : 642);
        TestSupport::pumpFor(50);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        window.reset();
        page.reset();
        // The appearance scope ends only after the window and page that were drawn under it are
        // gone.
        appearance.reset();
        PlaybackOutput::setFactory(nullptr);
    }

    std::unique_ptr<AppearanceScope> appearance;
    juce::File card;
    std::unique_ptr<RecordingsPage> page;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST_P(RecordingOverviewScreenshots, AFourteenTrackRecordingsCallout)
{
    // Speech-like bursts, a different level and rhythm on each track.
    auto r = recordingOn(6, 11, 48000 * 150, 14);
    r.markers = { 48000 * 20, 48000 * 61, 48000 * 118 };
    // Each channel is a tone at 180 + 37 × channel Hz, shaped by a slow envelope between 0 and 1.
    // Bursts are full while a second sine is above -0.2 and drop to 0.08 otherwise. Channels 0 and
    // 1 sit at level 0.7. The rest use 0.25 + 0.05 × (channel % 5); for example, channel 7 gives
    // 0.35 at 291 Hz.
    r.samples = [](int channel, std::uint32_t frame) {
        const double t = frame / 48000.0;
        const double envelope = 0.5 + 0.5 * std::sin(t * (0.7 + 0.23 * channel) + channel);
        const double burst = std::sin(t * (3.1 + 0.4 * channel)) > -0.2 ? 1.0 : 0.08;
        const double level = channel < 2 ? 0.7 : 0.25 + 0.05 * (channel % 5);
        return level * envelope * burst * std::sin(2.0 * juce::MathConstants<double>::pi * (180.0 + 37.0 * channel) * t);
    };
    writeToCard(card, "T0014A.WAV", r);
    page->startRescanning();
    auto& list = page->getList();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 1 && ! list.isScanPending(); }, 3000));

    // As a normalised export to -16 LUFS leaves it: quiet speech lifted by 6.4 dB.
    AudioUtils::DeinterleavePodcastThread::LoudnessSummary loudness;
    loudness.measured = true;
    loudness.integratedLoudness = -22.4;
    loudness.peak = -3.2;
    loudness.gain = 6.4;
    loudness.limited = true;
    loudness.target = -16;
    // Builds one short-term value per second for 150 s. The first two are minus infinity. Every 37
    // s, three values dip by 12 dB. The "after" curve is the "before" curve plus 6.4 dB.
    for (int s = 0; s < 150; ++s)
    {
        const float level = -22.4f + 4.0f * std::sin(s * 0.21f) + 2.0f * std::sin(s * 0.05f + 1.0f) - (s % 37 < 3 ? 12.0f : 0.0f);
        loudness.shortTermBefore.push_back(s < 2 ? -std::numeric_limits<float>::infinity() : level);
        loudness.shortTermAfter.push_back(s < 2 ? -std::numeric_limits<float>::infinity() : level + 6.4f);
    }
    list.setLoudness(list.getRecordings()[0], loudness);
    auto* menu = openMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    auto& panel = menu->overviewPanel;
    EXPECT_TRUE(panel.loudnessGraph.isVisible()) << "the last export's loudness is shown";
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return panel.view.getOverview().isComplete(); }, 20000));
    // Places the playhead two fifths along before the snapshot.
    click(panel.view, { panel.view.getWidth() * 2 / 5, 40 });
    TestSupport::pumpFor(100);

    // The snapshot is taken of the call-out box that holds the menu, not of the whole window.
    auto* box = menu->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE(box, nullptr);
    const auto name = juce::String("recordings-overview-14-tracks-") + modeName(GetParam().dark)
                    + (GetParam().small ? "-small" : "-large") + ".png";
    EXPECT_TRUE(savePng(box->createComponentSnapshot(box->getLocalBounds()), name));
}

// Four looks, named LightLarge, DarkLarge, LightSmall and DarkSmall.
INSTANTIATE_TEST_SUITE_P(Looks, RecordingOverviewScreenshots,
                         ::testing::Values(Look { false, false }, Look { true, false }, Look { false, true }, Look { true, true }),
                         [](const ::testing::TestParamInfo<Look>& look) {
                             return std::string(look.param.dark ? "Dark" : "Light") + (look.param.small ? "Small" : "Large");
                         });
