/*
 * Drives the shared progress panel through jobs whose progress, end and clean-up files each test
 * sets by hand, and checks what the panel shows and when. SteeredJob polls its atomic fields every
 * 5 ms on its own thread, so the test thread only writes a value and then pumps the message loop
 * until the panel reflects it. The fixture opens a 320×790 window and installs fakeNow as the
 * panel's clock, so the time-remaining estimate depends only on how far a test advances it.
 * Tear-down deletes the shared panel and restores the real clock. Constructing a job is what
 * brings the panel up, so most checks follow the constructor directly.
 */
#include "appearance/Palette.h"
#include "support/TestSupport.h"
#include "threadwithprogress/ThreadWithProgress.h"
#include "storage/TransferFileCleanUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
// A job the test steers: it reports whatever progress the test asks for,
// optionally lists files for clean-up, and ends when told to.
class SteeredJob : public ThreadWithProgress
{
public:
    // The listed files are only created once run() starts, so a job that is constructed but never
    // launched leaves the disk untouched.
    explicit SteeredJob(const juce::String& title, juce::Array<juce::File> filesToCreate = {})
        : ThreadWithProgress(title), files(std::move(filesToCreate))
    {
    }

    // Stops the thread, waiting up to 2 s, before the members it reads are destroyed, so a test
    // may let a launched job go out of scope while it still runs.
    ~SteeredJob() override { stopThread(2000); }

    void run() override
    {
        // Each file gets some content and is registered for clean-up before any progress is
        // reported; the cancel and finish tests then check whether it survives.
        for (const auto& file : files)
        {
            file.replaceWithText("partial");
            TransferFileCleanUp::getInstance()->add(file);
        }
        // Polling every 5 ms lets the test change requested or finishNow from its own thread at
        // any time without further signalling.
        while (! threadShouldExit())
        {
            // requested starts at -1, so nothing is reported until a test sets a value; after that
            // the same value is passed again on every pass of the loop.
            if (const double p = requested.load(); p >= 0.0)
                setProgress(p);
            // Returning here skips sawStopRequest, which therefore only turns true when the loop
            // ends because a stop was requested, as on cancel.
            if (finishNow)
                return;
            wait(5);
        }
        sawStopRequest = true;
    }

    // One entry per completion, true when cancelled; tests compare the whole vector, so a second
    // call would also fail them.
    void threadComplete(bool userPressedCancel) override { completions.push_back(userPressedCancel); }

    std::atomic<double> requested{-1.0};
    std::atomic<bool> finishNow{false};
    std::atomic<bool> sawStopRequest{false};
    // Tests wait for this to become non-empty as their sign that the job has ended.
    std::vector<bool> completions;

private:
    juce::Array<juce::File> files;
};

class ProgressPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every time the panel reads comes from fakeNow, which starts at 1,000,000 and only moves
        // when a test adds to it.
        ProgressComponent::setClock([this] { return fakeNow.load(); });
        window = std::make_unique<juce::DocumentWindow>("Main", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(false);
        window->setComponentID("MainWindow");
        // The layout expectations are computed from these bounds: 8 px margins leave 304 of the
        // 320 px width, and 790 / 2 − 125 = 270 centres a 250 px panel.
        window->setBounds(40, 40, 320, 790);
        window->setVisible(true);
        // ASSERT here stops the test before any job runs if the window never shows.
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return window->isShowing(); }));
    }

    void TearDown() override
    {
        // The shared panel is deleted before the window it lies over; the final 20 ms pump lets
        // messages still queued run before the next test.
        ProgressComponent::deleteSharedInstance();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        window.reset();
        ProgressComponent::setClock({});
        TestSupport::pumpFor(20);
    }

    static ProgressComponent& panel()
    {
        // Returns the panel that a constructed job brought up; the EXPECT records a failure if
        // none exists.
        auto* p = ProgressComponent::getSharedInstance();
        EXPECT_NE(p, nullptr);
        return *p;
    }

    // Sets the progress from the job thread and waits for the panel to show it.
    static void reportProgress(SteeredJob& job, double value)
    {
        job.requested = value;
        // The expected text comes from the value clamped to 0.0001..1.0, so reporting 0.0 waits
        // for "0.0%" and a value above 1 waits for "100%".
        const auto expected = TimeRemaining::percentageText(juce::jlimit(0.0001, 1.0, value));
        EXPECT_TRUE(TestSupport::pumpUntil([&] { return panel().getPercentageText() == expected; }, 2000))
            << "expected " << expected << ", the panel shows " << panel().getPercentageText();
    }

    void pressEscape()
    {
        ASSERT_NE(window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    }

    std::atomic<juce::int64> fakeNow{1'000'000};
    std::unique_ptr<juce::DocumentWindow> window;
};

TEST_F(ProgressPanel, LiesOverTheMainWindowWithItsLayout)
{
    SteeredJob job("Sending");
    auto& p = panel();
    EXPECT_EQ(p.getParentComponent(), window.get());
    EXPECT_TRUE(p.isVisible());
    // The panel spans the window's width less 8 px on each side and is centred vertically: (8,
    // 270, 304, 250) for the 320×790 window.
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(8, 790 / 2 - 125, 304, 250));

    // q = 250 / 4 = 62
    EXPECT_EQ(p.getIconArea(), juce::Rectangle<int>(110, 64, 84, 42));
    EXPECT_EQ(p.getProgressBar().getBounds(), juce::Rectangle<int>(28, 159, 248, 22));
    EXPECT_EQ(p.getCancelButton().getBounds(), juce::Rectangle<int>(94, 202, 116, 30));
    EXPECT_EQ(p.getCancelButton().getButtonText(), "Cancel");
    EXPECT_EQ(p.getTitleText(), "Sending");
}

TEST_F(ProgressPanel, ShowsPercentageAndTimeRemaining)
{
    SteeredJob job("Export");
    job.launchThread();
    EXPECT_TRUE(panel().isCurrentlyModal(false));

    // At 4 % the estimate is still calculating, since none is given at or below 5 %.
    reportProgress(job, 0.04);
    EXPECT_EQ(panel().getPercentageText(), "4.0%");
    EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : Calculating..");

    fakeNow += 30'000;
    // 30 s elapsed at 50 %: 30 × 0.5 / 0.5 = 30 s left.
    reportProgress(job, 0.5);
    EXPECT_EQ(panel().getPercentageText(), "50%");
    EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : 30 secs");

    // 30.6 s at 50.5 %: just under 30 s left, within a second, so the text stays.
    fakeNow += 600;
    reportProgress(job, 0.505);
    EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : 30 secs");

    job.finishNow = true;
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
    EXPECT_EQ(job.completions, std::vector<bool>{false});
}

// The bar's fill is drawn at the value its percentage names, at once: a quick
// job once showed "11 %" over an empty bar.
TEST_F(ProgressPanel, BarIsFilledToTheValueItsPercentageNames)
{
    for (const bool dark : { false, true })
    {
        // The expected fill colour is read from the palette in each mode, so both light and dark
        // drawing are checked.
        Palette::setDarkMode(dark);
        SteeredJob job("Export");
        job.launchThread();
        auto& bar = panel().getProgressBar();
        for (const double value : { 0.11, 0.5, 0.87 })
        {
            reportProgress(job, value);
            const auto shot = bar.createComponentSnapshot(bar.getLocalBounds());
            // Along a row above the percentage text: where the fill's colour ends
            // (its start is rounded off by the bar's corner and border).
            const int row = 2;
            int filled = 0;
            // filled ends one past the rightmost matching pixel; on the 248 px bar, 0.5 should
            // give about 124 and 0.11 about 27.
            for (int x = 0; x < shot.getWidth(); ++x)
                if (shot.getPixelAt(x, row) == Palette::colour(7))
                    filled = x + 1;
            EXPECT_NEAR(filled, value * shot.getWidth(), 3.0) << (dark ? "dark " : "light ") << value;
        }
        job.finishNow = true;
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
        // Waiting past the hide delay lets the panel hide before the next mode's job brings it up
        // again.
        TestSupport::pumpFor(ProgressComponent::kHideDelayMs + 50);
    }
    // Light mode is restored so later tests start in it.
    Palette::setDarkMode(false);
}

TEST_F(ProgressPanel, StatusTextShowsWhenTimeRemainingIsOff)
{
    SteeredJob job("Fonts");
    // With the time-remaining line off, the status label shows the job's own message instead.
    job.setShowTimeRemaining(false);
    job.launchThread();
    job.setStatusMessage("Please wait ...");
    // The message is set after launch, from the test thread, and reaches the label only through
    // the message loop, hence the wait.
    EXPECT_TRUE(TestSupport::pumpUntil([] { return panel().getStatusLabelText() == "Please wait ..."; }, 2000));
    EXPECT_EQ(job.getStatusMessage(), "Please wait ...");
    job.finishNow = true;
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
}

TEST_F(ProgressPanel, EscapeCancelsTheJobAndDeletesItsFiles)
{
    const auto folder = TestSupport::makeTempFolder("cancelled-export");
    const juce::Array<juce::File> files{folder.getChildFile("Mix.wav"), folder.getChildFile("Mic 1.wav")};
    SteeredJob job("Export", files);

    // runThread blocks until the job ends, so Escape is scheduled beforehand to arrive 300 ms in,
    // while the job runs.
    juce::Timer::callAfterDelay(300, [this] { pressEscape(); });
    const bool completed = job.runThread();

    // Cancelling makes runThread return false and completes the job once with true, and it must
    // reach run() as a stop request rather than through finishNow.
    EXPECT_FALSE(completed);
    EXPECT_EQ(job.completions, std::vector<bool>{true});
    EXPECT_TRUE(job.sawStopRequest);
    EXPECT_TRUE(job.wasCancelled());
    // Both files that run() created must be gone, and the clean-up list must be emptied.
    for (const auto& file : files)
        EXPECT_FALSE(file.exists()) << file.getFullPathName() << " was left behind";
    EXPECT_TRUE(TransferFileCleanUp::getInstance()->getFiles().isEmpty());
}

TEST_F(ProgressPanel, CancelButtonCancelsButEscapeNeedsItVisible)
{
    {
        SteeredJob job("No cancel");
        // Hiding the Cancel button also takes away Escape's cancelling, while the panel stays
        // modal.
        job.setCancelButtonVisible(false);
        job.launchThread();
        pressEscape();
        TestSupport::pumpFor(300);
        EXPECT_TRUE(job.completions.empty()) << "Escape must not cancel a job without a Cancel button";
        EXPECT_TRUE(panel().isCurrentlyModal(false));
        job.finishNow = true;
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
        EXPECT_EQ(job.completions, std::vector<bool>{false});
    }
    {
        SteeredJob job("Cancel me");
        // Checked before launch: the button that was hidden for the previous job is visible again
        // for this one.
        EXPECT_TRUE(panel().getCancelButton().isVisible()) << "the next job gets its Cancel button back";
        // The click is scheduled because runThread blocks the test thread until the job ends.
        juce::Timer::callAfterDelay(200, [] { panel().getCancelButton().triggerClick(); });
        EXPECT_FALSE(job.runThread());
        EXPECT_EQ(job.completions, std::vector<bool>{true});
    }
}

TEST_F(ProgressPanel, FinishedJobKeepsItsFilesAndThePanelHidesShortlyAfter)
{
    const auto folder = TestSupport::makeTempFolder("finished-export");
    const juce::Array<juce::File> files{folder.getChildFile("Mix.wav")};
    SteeredJob job("Export", files);
    // Both are set before runThread, so run() writes the file, reports 100 % once and returns on
    // its first pass.
    job.requested = 1.0;
    job.finishNow = true;

    EXPECT_TRUE(job.runThread());
    const auto endedAt = juce::Time::getMillisecondCounter();
    EXPECT_EQ(job.completions, std::vector<bool>{false});
    // A normally finished job keeps its file, yet the clean-up list is emptied all the same.
    EXPECT_TRUE(files[0].existsAsFile());
    EXPECT_TRUE(TransferFileCleanUp::getInstance()->getFiles().isEmpty());

    EXPECT_TRUE(panel().isFinished());
    EXPECT_TRUE(panel().isVisible()) << "the panel stays up briefly after the job";
    ASSERT_TRUE(TestSupport::pumpUntil([] { return ! panel().isVisible(); }, 2000));
    const auto hiddenAfter = juce::Time::getMillisecondCounter() - endedAt;
    // The panel hides between 140 and 600 ms after runThread returns, measured on the real clock
    // because fakeNow never moves in this test.
    EXPECT_GE(hiddenAfter, 140u);
    EXPECT_LE(hiddenAfter, 600u);
    EXPECT_FALSE(panel().isCurrentlyModal(false));
    // Once hidden, the panel has reset its percentage to the 0.0 % text.
    EXPECT_EQ(panel().getPercentageText(), "0.0%");
}

TEST_F(ProgressPanel, SecondJobReusesThePanelWithItsTitleAndAFreshEstimate)
{
    ProgressComponent* first = nullptr;
    {
        SteeredJob job("First sound");
        // The address is kept to prove the second job gets the same panel object, not a new one.
        first = &panel();
        job.launchThread();
        fakeNow += 30'000;
        reportProgress(job, 0.5);
        EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : 30 secs");
        job.finishNow = true;
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
    }

    SteeredJob job("Second sound");
    // The second job's constructor retitles the reused panel and shows it as unfinished.
    EXPECT_EQ(&panel(), first);
    EXPECT_EQ(panel().getTitleText(), "Second sound");
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(panel().isFinished());
    job.launchThread();

    // Reporting 0 puts this job at "Calculating.." although the panel's last text was the first
    // job's 30 secs.
    reportProgress(job, 0.0);
    EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : Calculating..");

    // 29.5 s at 50 %: measured from the first job's start it would read 59 secs,
    // and against the first job's last estimate (30 s) it would be kept unchanged.
    fakeNow += 29'500;
    reportProgress(job, 0.5);
    EXPECT_EQ(panel().getStatusLabelText(), "Time remaining : 29 secs");

    // The earlier job's hide timer must not take the panel away from this one.
    TestSupport::pumpFor(300);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(panel().isCurrentlyModal(false));

    job.finishNow = true;
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
}

TEST_F(ProgressPanel, StartingAJobClosesOpenModalComponents)
{
    juce::Component menuLike;
    menuLike.setSize(50, 50);
    menuLike.addToDesktop(0);
    menuLike.setVisible(true);
    // The component is made modal before the job exists; constructing the job alone must end that
    // modal state.
    menuLike.enterModalState(false);
    ASSERT_TRUE(menuLike.isCurrentlyModal(false));

    SteeredJob job("From a menu");
    EXPECT_FALSE(menuLike.isCurrentlyModal(false));
}

TEST_F(ProgressPanel, TitleSetFromTheJobThreadArrives)
{
    SteeredJob job("Updating Firmware");
    job.launchThread();
    // setTitle runs on a third thread, neither the job's nor the message thread, and the new title
    // still reaches the panel.
    juce::Thread::launch([&job] { job.setTitle("Updating Fonts"); });
    EXPECT_TRUE(TestSupport::pumpUntil([] { return panel().getTitleText() == "Updating Fonts"; }, 2000));
    job.finishNow = true;
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.completions.empty(); }));
}
} // namespace

namespace
{
TEST_F(ProgressPanel, FollowsTheWindowToItsSmallSize)
{
    {
        // A first job brings the panel up at the large size before the window shrinks.
        SteeredJob job("Large");
    }
    window->setSize(280, 620);
    SteeredJob job("Small");
    // 280 − 16 = 264 wide and y = 620 / 2 − 125 = 185: the panel is laid out afresh for the new
    // window size.
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(8, 620 / 2 - 125, 264, 250));
}

// A plain TEST has no fixture, so there is no main window and no fake clock, and the shared panel
// must be deleted here.
TEST(ProgressPanelWithoutMainWindow, FloatsOnItsOwnAndStillRunsTheJob)
{
    {
        SteeredJob job("Early job");
        auto* p = ProgressComponent::getSharedInstance();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isOnDesktop());
        EXPECT_TRUE(p->isVisible());
        job.finishNow = true;
        // runThread still returns true with the panel floating on the desktop.
        EXPECT_TRUE(job.runThread());
        EXPECT_EQ(job.completions, std::vector<bool>{false});
    }
    ProgressComponent::deleteSharedInstance();
    TestSupport::pumpFor(20);
}
} // namespace
