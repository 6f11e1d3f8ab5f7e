// The sound transfer jobs behind the progress panel, through the hub and the
// application's front end, against the virtual console.

#include "appearance/Palette.h"
#include "firmware/bellhaven.h"
#include "threadwithprogress/ProgressComponent.h"
#include "transferjobs/GuiSoundboardBehaviour.h"
#include "transferjobs/TransferJingleToComputerThread.h"
#include "transferjobs/TransferJingleToMVXThread.h"

#include "support/SoundboardFixture.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

namespace
{
void savePng(juce::Component& component, const juce::String& name)
{
    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(component.createComponentSnapshot(component.getLocalBounds()), out));
}

juce::AlertWindow* findAlert()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
            return alert;
    return nullptr;
}

// Calls the action once the progress panel is modal (and, unless told
// otherwise, shows some progress).
class WhenPanelRuns : public juce::Timer
{
public:
    explicit WhenPanelRuns(std::function<void(ProgressComponent&)> actionToRun, bool waitForProgress = true)
        : action(std::move(actionToRun)), needsProgress(waitForProgress)
    {
        startTimer(2);
    }

    void timerCallback() override
    {
        auto* panel = ProgressComponent::getSharedInstance();
        if (panel == nullptr || ! panel->isCurrentlyModal(false))
            return;
        // The panel takes a new job's first progress asynchronously; until then it shows the last job's.
        if (panel->getPercentageText() == "100%")
            return;
        if (needsProgress && (panel->getPercentageText().isEmpty() || panel->getPercentageText() == "0%"))
            return;
        stopTimer();
        action(*panel);
        done = true;
    }

    bool done = false;

private:
    std::function<void(ProgressComponent&)> action;
    bool needsProgress;
};

class SoundJobsTest : public TestSupport::SoundboardTest
{
protected:
    void SetUp() override
    {
        TestSupport::SoundboardTest::SetUp();
        commands().setBehaviour(&gui);
        window = std::make_unique<juce::DocumentWindow>("Main", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(false);
        window->setComponentID("MainWindow");
        window->setBounds(40, 40, 320, 790);
        window->setVisible(true);
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return window->isShowing(); }));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        window.reset();
        console->setLatencyMicroseconds(0);
        Palette::setDarkMode(false);
        TestSupport::SoundboardTest::TearDown();
    }

    juce::File longTone(const juce::String& name, int seconds)
    {
        return TestSupport::writeWav(folder.getChildFile(name), 44100.0, 2, juce::int64(44100 * seconds),
                                     [](int, juce::int64 f) { return TestSupport::sine(440.0, 44100.0, f); });
    }

    GuiSoundboardBehaviour gui;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F(SoundJobsTest, UploadRunsBehindThePanelWithTheFilesTagAsTitle)
{
    const auto file = longTone("A rather long tone name.wav", 8);
    console->setLatencyMicroseconds(2000);

    // Pictures of the panel while the upload runs, in both appearances.
    juce::String seenTitle;
    for (bool dark : { false, true })
    {
        Palette::setDarkMode(dark);
        bool shot = false;
        juce::Timer::callAfterDelay(700, [&] {
            if (auto* panel = ProgressComponent::getSharedInstance())
            {
                seenTitle = panel->getTitleText();
                savePng(*panel, dark ? "upload-panel-dark" : "upload-panel-light");
                shot = true;
            }
        });
        EXPECT_TRUE(commands().transferSoundFiles({ file.getFullPathName() }, 11, 8));
        EXPECT_TRUE(shot) << "the upload ended before the picture";
    }
    EXPECT_EQ(seenTitle, "A rather lon");
    EXPECT_EQ(console->getPad(11).frames, juce::uint32(48000 * 8));
    EXPECT_EQ(findAlert(), nullptr);
}

TEST_F(SoundJobsTest, EscapeCancelsADownloadWhichLeavesNoFile)
{
    ASSERT_TRUE(commands().transferSoundFiles({ longTone("down.wav", 60).getFullPathName() }, 5, 8));
    // The console streams a sound faster than a person can press a key: a
    // slow cable gives the key press time to land while the job runs.
    console->setWriteObserver([](const juce::uint8*, size_t) { juce::Thread::sleep(60); });
    const auto target = folder.getChildFile("Down.wav");
    ASSERT_TRUE(target.create());
    console->clearRequests();

    WhenPanelRuns escape([this](ProgressComponent& panel) {
        savePng(panel, "download-panel-light");
        if (auto* peer = window->getPeer())
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    }, false);
    ASSERT_EQ(console->getPad(5).frames, juce::uint32(48000 * 60));
    EXPECT_FALSE(commands().downloadPadSound(5, target));
    console->setWriteObserver({});
    EXPECT_TRUE(escape.done);
    EXPECT_FALSE(target.exists());
    EXPECT_EQ(countWrites(ConsoleProtocol::itemEndSoundReadout), 1);
}

TEST_F(SoundJobsTest, UploadCancelledWhileAReplyIsLateEndsCleanlyAndFreesTheConsole)
{
    const auto file = longTone("late.wav", 2);
    // The first block's reply never comes: the job sits in that exchange for its whole deadline.
    console->dropReports(ConsoleProtocol::reportReply, 1, 4);
    WhenPanelRuns escape([this](ProgressComponent&) {
        if (auto* peer = window->getPeer())
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    }, false);
    EXPECT_FALSE(commands().transferSoundFiles({ file.getFullPathName() }, 6, 8));
    EXPECT_TRUE(escape.done);
    console->clearFaults();

    // A job stopped by force inside the exchange would still hold the console's lock.
    hub().setPadName(6, "After");
    EXPECT_TRUE(hub().waitForPendingJobs());
    EXPECT_EQ(console->getPad(6).name, "After");
}

TEST_F(SoundJobsTest, CancelDuringAHeldReplyStopsWithinHalfASecondAndTheNextUploadSucceeds)
{
    const auto held = longTone("held.wav", 4);
    const auto next = longTone("next.wav", 1);
    // A few blocks go through, then the console sits on a block's reply.
    console->holdReplies(1, 12);

    double clickedAt = 0;
    struct ClickCancelWhenHeld : juce::Timer
    {
        std::function<void()> action;
        void timerCallback() override { action(); }
    } cancelWhenHeld;
    cancelWhenHeld.action = [&] {
        auto* panel = ProgressComponent::getSharedInstance();
        if (panel == nullptr || ! panel->isCurrentlyModal(false) || console->getHeldReplyCount() == 0)
            return;
        cancelWhenHeld.stopTimer();
        // Long enough that the job is well inside the wait, not just entering it.
        juce::Thread::sleep(100);
        clickedAt = juce::Time::getMillisecondCounterHiRes();
        TestSupport::click(panel->getCancelButton());
    };
    cancelWhenHeld.startTimer(5);

    EXPECT_FALSE(commands().transferSoundFiles({ held.getFullPathName() }, 6, 8));
    const double stoppedAfterMs = juce::Time::getMillisecondCounterHiRes() - clickedAt;
    ASSERT_GT(clickedAt, 0.0) << "the console never held a reply";
    EXPECT_LT(stoppedAfterMs, 500.0) << "the job ended " << stoppedAfterMs << " ms after Cancel";
    RecordProperty("cancelToStopMs", int(stoppedAfterMs));

    // The held reply turns up after its asker gave up: the next job must not take it for its own.
    console->releaseHeldReplies();
    ASSERT_TRUE(hub().waitForPendingJobs());
    EXPECT_EQ(console->getPad(6).frames, juce::uint32(0)) << "the cancelled sound was left half sent";

    EXPECT_TRUE(commands().transferSoundFiles({ next.getFullPathName() }, 7, 8));
    ASSERT_TRUE(hub().waitForPendingJobs());
    EXPECT_EQ(console->getPad(7).frames, juce::uint32(48000));
    EXPECT_EQ(hub().soundboard.getPad(7).soundKey, makeSoundKey(console->soundCrc(7), juce::uint32(48000 * 4)));
    EXPECT_EQ(findAlert(), nullptr);
}

TEST_F(SoundJobsTest, UnreadableFileShowsCorruptAudioFileInAnAlert)
{
    const auto file = folder.getChildFile("broken.wav");
    file.replaceWithText("RIFF but not really");
    EXPECT_TRUE(commands().transferSoundFiles({ file.getFullPathName() }, 2, 8));
    ASSERT_TRUE(TestSupport::pumpUntil([] { return findAlert() != nullptr; }, 2000));
    auto* alert = findAlert();
    EXPECT_EQ(alert->getName(), "Moravox");
    savePng(*alert, "upload-corrupt-alert");
    alert->exitModalState(0);
}

TEST_F(SoundJobsTest, ANewJobLeavesAnUnansweredAlertForTheUserToAnswer)
{
    const auto broken = folder.getChildFile("broken.wav");
    broken.replaceWithText("RIFF but not really");
    EXPECT_TRUE(commands().transferSoundFiles({ broken.getFullPathName() }, 2, 8));
    ASSERT_TRUE(TestSupport::pumpUntil([] { return findAlert() != nullptr; }, 2000));
    auto* alert = findAlert();

    // The next file's job runs behind its panel while the alert waits.
    const auto good = TestSupport::writeWav(folder.getChildFile("good.wav"), 48000.0, 1, 48000,
                                            [](int, juce::int64 f) { return TestSupport::sine(440.0, 48000.0, f); });
    EXPECT_TRUE(commands().transferSoundFiles({ good.getFullPathName() }, 3, 8));
    TestSupport::pumpFor(300);
    ASSERT_EQ(findAlert(), alert) << "the alert is still there to be read";
    EXPECT_TRUE(alert->isShowing());
    EXPECT_EQ(console->getPad(3).frames, 48000u);
    savePng(*alert, "upload-alert-kept-after-next-job");

    // The user answers it with a real click on its button.
    juce::Button* ok = nullptr;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            ok = button;
    ASSERT_NE(ok, nullptr);
    TestSupport::click(*ok);
    EXPECT_TRUE(TestSupport::pumpUntil([] { return findAlert() == nullptr; }, 2000));
}
