// Several recordings exported at once, driven as a person does: marks made
// with Shift, Ctrl and Ctrl+A, one folder, one progress panel, one question,
// one message for what failed; the "exported" marks and the line that offers
// the recordings never exported.

#include "RecordingsTestSupport.h"

#include "podcasts/ExportedRecordings.h"
#include "recordingspage/ExportedMark.h"
#include "recordingspage/RecordingsActionBar.h"

using namespace RecordingsTest;

namespace
{
// A click with modifier keys held, through the window's peer.
void clickWith(juce::Component& target, juce::ModifierKeys held)
{
    static juce::int64 time = juce::Time::currentTimeMillis() + 100000;
    const auto at = target.getLocalBounds().getCentre();
    const auto down = held.withFlags(juce::ModifierKeys::leftButtonModifier);
    time += 400; // never a double click
    juce::ModifierKeys::currentModifiers = held;
    TestSupport::sendMouse(target, at, held, time);
    juce::ModifierKeys::currentModifiers = down;
    TestSupport::sendMouse(target, at, down, time + 5);
    juce::ModifierKeys::currentModifiers = held;
    TestSupport::sendMouse(target, at, held, time + 10);
    juce::ModifierKeys::currentModifiers = {};
    TestSupport::pumpFor(30);
}

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::commandModifier };

class BatchExportWindow : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        useFreshSettings("batch-export");
        appearance = std::make_unique<AppearanceScope>(GetParam());
        root = TestSupport::makeTempFolder("batch-window");
        card = root.getChildFile("card");
        out = root.getChildFile("out");
        ASSERT_TRUE(out.createDirectory().wasOk());
        // Three stereo recordings an hour apart: listed newest first as Podcast 3, 2, 1.
        for (int i = 0; i < 3; ++i)
            writeToCard(card, "B000" + juce::String(i + 1) + "A.WAV", recordingOn(5, 8 + i, 9600));
        // WAV without normalising, so each export is quick and exact.
        auto& options = Settings::getInstance()->exportOptions;
        options.currentPlatformIndex = options.findPlatformIndex("Custom");
        options.findCustomPlatform().format = ExportOptions::formatWav;
        options.findCustomPlatform().loudness = 0;
        Settings::getInstance()->saveExportOptions();
        makePage(card);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        window.reset();
        page.reset();
        appearance.reset();
        TestSupport::pumpFor(20);
    }

    void makePage(const juce::File& cardRoot, int width = 312, int height = 642)
    {
        ProgressComponent::deleteSharedInstance(); // it lives in the window
        window.reset();
        page.reset();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        dialogs->folderAnswer = out;
        page = std::make_unique<RecordingsPage>(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { cardRoot }),
                                                std::move(fake));
        window = std::make_unique<TestWindow>(*page, width, height);
        // As a user's window is: active before it is clicked, so keys go where the click put them.
        TestSupport::pumpUntil([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 2000);
        TestSupport::pumpFor(50);
        page->startRescanning();
    }

    bool listsWithin(size_t count, int ms = 3000)
    {
        return TestSupport::pumpUntil([&] { return page->getList().getRecordings().size() == count
                                                   && ! page->getList().isScanPending(); }, ms);
    }

    RecordingsList::RowComponent& row(int index)
    {
        auto* component = page->getList().getRow(index);
        EXPECT_NE(component, nullptr);
        return *component;
    }

    juce::String barText() { return page->getActionBar().getText().getText(); }

    // A key after a click in the list. Xvfb without a window manager moves the
    // window's focus in and out on its own time, and JUCE drops the focused
    // component on each loss; a user's click would have left it on the list.
    void keyToList(const juce::KeyPress& key)
    {
        auto& list = page->getList();
        TestSupport::pumpUntil([&] { return window->getPeer()->isFocused(); }, 1000);
        if (! list.hasKeyboardFocus(true))
            list.grabKeyboardFocus();
        pressKey(list, key);
    }

    void shoot(const juce::String& what)
    {
        TestSupport::pumpFor(80);
        const auto name = "batch-" + what + "-" + modeName(GetParam()) + (window->getWidth() < 300 ? "-small" : "-large") + ".png";
        EXPECT_TRUE(savePng(window->createComponentSnapshot(window->getLocalBounds()), name));
    }

    std::unique_ptr<AppearanceScope> appearance;
    juce::File root, card, out;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<RecordingsPage> page;
    std::unique_ptr<TestWindow> window;
};
} // namespace

// Shift-click three recordings, Export, one folder: all three are written by
// one job behind one panel. A failure in the second still exports the first
// and the third, and one message at the end names the second and why.
TEST_P(BatchExportWindow, ShiftClickThreeExportOneFolderOneMessageForTheFailure)
{
    ASSERT_TRUE(listsWithin(3));
    auto& list = page->getList();
    const auto names = juce::StringArray(list.getRecordings()[0].name, list.getRecordings()[1].name, list.getRecordings()[2].name);

    clickWith(row(0), shift);
    clickWith(row(2), shift);
    EXPECT_EQ(list.getMarkedRecordings().size(), 3u);
    EXPECT_EQ(list.getOpenMenu(), nullptr) << "a marking click opens no menu";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(row(i).isShownSelected()) << i;
    EXPECT_TRUE(page->getActionBar().isVisible());
    EXPECT_EQ(barText(), "3 recordings selected");
    EXPECT_EQ(list.getBottom(), page->getActionBar().getY()) << "the line takes the page's bottom from the list";
    shoot("selection");
    for (const auto& size : { juce::Point<int>(272, 481) })
    {
        window->setSize(size.x, size.y);
        page->setSize(size.x, size.y);
        shoot("selection");
        window->setSize(312, 642);
        page->setSize(312, 642);
    }

    // The second cannot be written: a folder holding a file stands where its file goes.
    const auto blocker = out.getChildFile(names[1] + ".wav");
    ASSERT_TRUE(blocker.getChildFile("keep").create().wasOk());
    juce::StringArray panelTitles;
    bool panelShown = false;
    clickWith(page->getActionBar().getExportButton(), {});
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        if (auto* panel = ProgressComponent::getSharedInstance(); panel != nullptr && panel->isVisible())
        {
            panelShown = true;
            panelTitles.addIfNotAlreadyThere(panel->getTitleText());
        }
        return ! dialogs->messages.isEmpty();
    }, 20000));
    EXPECT_EQ(dialogs->folderDialogs, 1);
    ASSERT_EQ(dialogs->questions.size(), 1u) << "one question for every file that would be replaced";
    EXPECT_TRUE(dialogs->questions[0].message.contains(names[1] + ".wav")) << dialogs->questions[0].message;
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(panelTitles, juce::StringArray("Exporting 3 recordings")) << "one job, one panel";

    TestSupport::pumpFor(100);
    ASSERT_EQ(dialogs->messages.size(), 1) << dialogs->messages.joinIntoString("\n---\n");
    const auto message = dialogs->messages[0];
    EXPECT_TRUE(message.startsWith("These recordings were not exported:")) << message;
    EXPECT_TRUE(message.contains(names[1] + ": Its files could not be written")) << message;
    EXPECT_FALSE(message.contains(names[0]) || message.contains(names[2])) << message;
    EXPECT_TRUE(out.getChildFile(names[0] + ".wav").existsAsFile());
    EXPECT_TRUE(out.getChildFile(names[2] + ".wav").existsAsFile());
    EXPECT_TRUE(blocker.getChildFile("keep").existsAsFile()) << "nothing of the failed one replaced what was there";
    EXPECT_EQ(out.findChildFiles(juce::File::findFiles, false, ".*").size(), 0) << "no staged file is left";

    // The two written are marked; the failed one is still new.
    TestSupport::pumpFor(100);
    EXPECT_FALSE(list.isMarking());
    EXPECT_TRUE(row(0).getExportedMark().isVisible());
    EXPECT_FALSE(row(1).getExportedMark().isVisible());
    EXPECT_TRUE(row(2).getExportedMark().isVisible());
    EXPECT_EQ(barText(), "1 new recording");
    EXPECT_TRUE(static_cast<ExportedMark&>(row(0).getExportedMark()).getTooltip().contains(out.getFullPathName()));

    // Show in folder hands the export's folder to the desktop.
    clickWith(row(0).getExportedMark(), {});
    EXPECT_EQ(dialogs->shownFolders, juce::Array<juce::File>({ out }));
    EXPECT_EQ(list.getOpenMenu(), nullptr) << "the mark's click is not the row's";
    shoot("exported-marks");
}

// Ctrl toggles a row, Ctrl+A marks all, Escape clears; a plain click opens
// the row's menu and clears the marks, as before.
TEST_P(BatchExportWindow, CtrlClickCtrlAAndEscape)
{
    ASSERT_TRUE(listsWithin(3));
    auto& list = page->getList();
    clickWith(row(1), ctrl);
    EXPECT_EQ(list.getMarkedRecordings().size(), 1u);
    EXPECT_EQ(barText(), "1 recording selected");
    clickWith(row(2), ctrl);
    EXPECT_EQ(list.getMarkedRecordings().size(), 2u);
    clickWith(row(1), ctrl);
    ASSERT_EQ(list.getMarkedRecordings().size(), 1u);
    EXPECT_TRUE(list.getMarkedRecordings()[0].isSameRecordingAs(list.getRecordings()[2]));

    keyToList(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(list.getMarkedRecordings().size(), 3u);
    keyToList(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(list.isMarking());
    EXPECT_TRUE(page->getActionBar().isVisible()) << "back to the new recordings' line";
    EXPECT_EQ(barText(), "3 new recordings");

    clickWith(row(0), shift);
    clickWith(row(1), {});
    EXPECT_FALSE(list.isMarking());
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return list.getOpenMenu() != nullptr; }, 2000));
    EXPECT_TRUE(row(1).isShownSelected());
    EXPECT_FALSE(row(0).isShownSelected());
}

// The line for recordings never exported: it offers them, goes once they are
// exported, and stays gone after a restart and on the card mounted elsewhere.
TEST_P(BatchExportWindow, NewRecordingsLineFollowsTheCard)
{
    ASSERT_TRUE(listsWithin(3));
    EXPECT_TRUE(page->getActionBar().isVisible());
    EXPECT_EQ(barText(), "3 new recordings");
    shoot("new-line");
    window->setSize(272, 481);
    page->setSize(272, 481);
    shoot("new-line");
    window->setSize(312, 642);
    page->setSize(312, 642);

    clickWith(page->getActionBar().getSelectButton(), {});
    EXPECT_EQ(page->getList().getMarkedRecordings().size(), 3u);
    EXPECT_EQ(barText(), "3 recordings selected");
    clickWith(page->getActionBar().getExportButton(), {});
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return out.getNumberOfChildFiles(juce::File::findFiles) == 3
                                                      && ! page->getActionBar().isVisible(); }, 20000));
    EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.joinIntoString("\n");
    EXPECT_TRUE(dialogs->questions.empty());

    // A restart: a new page over the same settings file.
    makePage(card);
    ASSERT_TRUE(listsWithin(3));
    TestSupport::pumpFor(100);
    EXPECT_FALSE(page->getActionBar().isVisible()) << barText();

    // The card mounted at another path, with one recording more.
    const auto elsewhere = root.getChildFile("media-other");
    ASSERT_TRUE(card.moveFileTo(elsewhere));
    writeToCard(elsewhere, "B0009A.WAV", recordingOn(6, 9, 4800));
    makePage(elsewhere);
    ASSERT_TRUE(listsWithin(4));
    TestSupport::pumpFor(100);
    EXPECT_TRUE(page->getActionBar().isVisible());
    EXPECT_EQ(barText(), "1 new recording");
    EXPECT_FALSE(row(0).getExportedMark().isVisible()) << "the newest is the new one";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(row(i).getExportedMark().isVisible()) << i;
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, BatchExportWindow, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "dark" : "light"; });
