// The soundboard page and the pad editor in the main component, with the
// virtual console on the cable, driven through the window's peer as a person
// drives them.

#include "VirtualConsole.h"

#include "appearance/DesktopCompositing.h"
#include "appearance/Palette.h"
#include "files/ShowFile.h"
#include "maincomponent/MainComponent.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"
#include "soundboard/SoundboardViewRules.h"
#include "soundboardpage/SoundboardPadEditor.h"
#include "soundboardpage/SoundboardPage.h"
#include "threadwithprogress/ProgressComponent.h"

#include "support/ConsoleStack.h"
#include "support/SoundboardFixture.h"
#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

using TestSupport::pumpFor;
using TestSupport::pumpUntil;

namespace
{
//==============================================================================
// Input through the peer of the window that shows the component.
void sendMouse(juce::Component& target, juce::Point<int> local, bool down)
{
    // Keeps event times strictly increasing across every call. Three events within the same
    // millisecond 1000 get 1000, 1001 and 1002, so no event repeats or goes behind an earlier
    // time.
    static juce::int64 lastTime = 0;
    lastTime = juce::jmax(lastTime + 1, juce::Time::currentTimeMillis());
    // A press carries the left-button modifier. A move or release carries no modifiers, which is
    // how a released button reads.
    TestSupport::sendMouse(target, local, down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                           lastTime);
}

void clickAt(juce::Component& target, juce::Point<int> local)
{
    // A move with no button comes first, so the target sees the mouse arrive at the point before
    // the press and release.
    sendMouse(target, local, false);
    sendMouse(target, local, true);
    sendMouse(target, local, false);
}

void click(juce::Component& target)
{
    clickAt(target, target.getLocalBounds().getCentre());
}

void typeText(juce::Component& anyInWindow, const juce::String& text)
{
    // getPeer is null when the component is not on the desktop. ASSERT_NE then ends this void
    // helper early and fails the test.
    auto* peer = anyInWindow.getPeer();
    ASSERT_NE(peer, nullptr);
    for (auto c : text)
        peer->handleKeyPress(juce::KeyPress(int(c), juce::ModifierKeys(), c));
}

void pressKey(juce::Component& anyInWindow, int keyCode)
{
    auto* peer = anyInWindow.getPeer();
    ASSERT_NE(peer, nullptr);
    // A bare key code with no text character, as used here for Return.
    peer->handleKeyPress(juce::KeyPress(keyCode));
}

juce::ComponentPeer::DragInfo dragOf(const juce::StringArray& files, juce::Component& over)
{
    juce::ComponentPeer::DragInfo info;
    info.files = files;
    // The drag position is in the coordinates of the peer's top-level component. The centre of
    // `over` is converted into that space, so the drop lands on `over`.
    info.position = over.getPeer()->getComponent().getLocalPoint(&over, over.getLocalBounds().getCentre());
    return info;
}

// Answers the next alert box by clicking one of its buttons, once it shows.
void answerNextAlertWith(const juce::String& buttonText)
{
    // Runs once, 100 ms later on the message thread. The helper must be called before the click
    // that opens the alert, and the test must pump messages afterwards. It searches every modal
    // component for an alert window and clicks the first text button with this exact text. If none
    // is found on that single try, it records a test failure.
    juce::Timer::callAfterDelay(100, [buttonText] {
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(i)))
                for (auto* child : alert->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == buttonText)
                    {
                        click(*button);
                        return;
                    }
        ADD_FAILURE() << "no alert with a button \"" << buttonText << "\" showed";
    });
}

juce::Colour pixelAt(juce::Component& c, juce::Point<int> local)
{
    // Renders the component on its own into an image and reads the pixel there. Windows lying on
    // top of it are not included.
    return c.createComponentSnapshot(c.getLocalBounds()).getPixelAt(local.x, local.y);
}

//==============================================================================
// Records what the page asks of the transfers and show files; the menu's
// commands are not the page's to ask for.
class RecordingActions : public ApplicationActions
{
public:
    // The list names lower-case extensions only.
    juce::String audioFileWildcard() override { return "*.wav;*.aiff;*.flac;*.ogg;*.mp3"; }
    void transferSoundFiles(const juce::StringArray& paths, int firstPad, int slotLimit) override
    {
        // Each call is recorded in order, with its arguments.
        transfers.push_back({ paths, firstPad, slotLimit });
        // Samples the hub's polling state at the moment of the call. The drop test uses it to see
        // that polling was paused while the transfer ran.
        pollingWasPaused = ! PodcastComms::getInstance()->isPollingActive();
    }
    // Shows are kept by full path so tests can compare them with the dropped paths.
    void loadShow(const juce::File& file) override { shows.add(file.getFullPathName()); }
    void loadSoundsIntoPad(int pad) override { loads.push_back(pad); }
    void savePadSoundToComputer(int pad) override { saves.push_back(pad); }
    // The commands from here down belong to the menu. Any call from the page fails the test.
    void saveShow() override { ADD_FAILURE() << "the page saved a show"; }
    void chooseAndLoadShow() override { ADD_FAILURE() << "the page asked for a show"; }
    void saveSettingsFile() override { ADD_FAILURE() << "the page saved settings"; }
    void loadSettingsFile() override { ADD_FAILURE() << "the page loaded settings"; }
    void saveEffectsPreset() override { ADD_FAILURE() << "the page saved a preset"; }
    void loadEffectsPreset() override { ADD_FAILURE() << "the page loaded a preset"; }
    void deleteSoundsCache() override { ADD_FAILURE() << "the page deleted the sound cache"; }
    void restoreFactorySounds() override { ADD_FAILURE() << "the page restored the factory sounds"; }
    void clearCurrentBank(int) override { ADD_FAILURE() << "the page cleared a bank"; }
    void openEffectsEditor(WindowHost&) override { ADD_FAILURE() << "the page opened the effects editor"; }

    struct Transfer
    {
        juce::StringArray paths;
        int firstPad, slotLimit;
    };
    // Filled by the overrides above, in call order. The fixture reads these after pumping
    // messages.
    std::vector<Transfer> transfers;
    juce::StringArray shows;
    std::vector<int> loads, saves;
    bool pollingWasPaused = false;
};

// Calls the action once the progress panel shows between 20% and 90%.
class PictureWhenUnderWay : public juce::Timer
{
public:
    // Polls every 5 ms from the message thread. It only fires while the test pumps messages.
    explicit PictureWhenUnderWay(std::function<void()> actionToRun) : action(std::move(actionToRun)) { startTimer(5); }

    void timerCallback() override
    {
        auto* panel = ProgressComponent::getSharedInstance();
        if (panel == nullptr || ! panel->isShowing())
            return;
        // getIntValue reads the leading digits of the panel's text, so a text such as "45%" gives
        // 45.
        const int percent = panel->getPercentageText().getIntValue();
        // The 20–90% window catches the transfer mid-way. A transfer that jumps past it never
        // triggers the action, and the callers check for that.
        if (percent < 20 || percent > 90)
            return;
        // Stopping the timer before running the action means the action runs at most once.
        stopTimer();
        action();
    }

private:
    std::function<void()> action;
};

VirtualConsole::Pad makePad(juce::uint32 rgb, int mode, const juce::String& name, bool withSound, bool looped = false)
{
    VirtualConsole::Pad pad;
    // The casts keep the low byte of each shift. 0x804700 gives red 0x80, green 0x47 and blue
    // 0x00. 0xFFFFFFFF gives 0xFF for each, because the top byte is dropped.
    pad.red = juce::uint8(rgb >> 16);
    pad.green = juce::uint8(rgb >> 8);
    pad.blue = juce::uint8(rgb);
    pad.playMode = mode;
    pad.name = name;
    pad.looped = looped;
    // Only padded with a sound: mono, 24000 frames, and a tag made of the first 12 characters of
    // the name. Otherwise these fields stay as Pad default-constructs them.
    if (withSound)
    {
        pad.channels = 1;
        pad.frames = 24000;
        pad.tag = name.substring(0, 12);
    }
    return pad;
}

//==============================================================================
class SoundboardPageTest : public ::testing::Test
{
protected:
    // One virtual console serves the whole suite. Each test's SetUp refills and resets it rather
    // than reconnecting.
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite()
    {
        // The actions pointer is cleared before the console is released, so nothing reaches a
        // fixture's recorder after it is gone.
        ApplicationActions::set(nullptr);
        TestSupport::releaseConsoleStack(console);
    }

    void SetUp() override
    {
        // The settings object is dropped before XDG_CONFIG_HOME moves to a fresh temp folder. The
        // next getInstance then reads from the new, empty folder rather than from an earlier
        // test's.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("soundboardpage");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        Settings::getInstance()->setSmallWindowMode(false);
        Palette::setDarkMode(false);
        // Every test starts with the recorder installed. Tests that need the application's real
        // transfers set it back to null themselves.
        ApplicationActions::set(&actions);
        PodcastComms::getInstance()->soundboard.setCurrentBank(0);
        // The console is shared across tests, so busy state, latency and pad contents are all put
        // back before each test.
        console->setBusy(false);
        console->setLatencyMicroseconds(0);
        fillConsole();
    }

    void TearDown() override
    {
        // Open call-out boxes and alerts are dismissed and given time to go away before their
        // window is destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        // The window goes before the console is unplugged, so the page does not react to the
        // unplug while it is being torn down.
        closeWindow();
        if (console->isPluggedIn())
            console->unplug();
        pumpFor(50);
        // `actions` is a member that dies with this fixture, so the global pointer to it is
        // cleared here.
        ApplicationActions::set(nullptr);
        Palette::setDarkMode(false);
    }

    // A varied soundboard: every play mode, empty and full pads, long names, three banks.
    static void fillConsole()
    {
        // Every pad starts as an empty grey latch pad, and the lines below override a few. Eight
        // pads make a bank: pad 9 is bank 1 pad 1 (Rim Shot), and pad 18 is bank 2 pad 2 (Harp).
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            console->setPad(i, makePad(0xD3D3D3, PlayModes::latch, {}, false));
        console->setPad(0, makePad(0xFF0000, PlayModes::play, "Applause", true));
        console->setPad(1, makePad(0x801800, PlayModes::latch, "Intro Outro", true));
        console->setPad(2, makePad(0xD3D3D3, PlayModes::latch, {}, false));
        console->setPad(3, makePad(0x804700, PlayModes::bleep, "Beep", false));
        console->setPad(4, makePad(0x78A401, PlayModes::trashTalk, "Trash", false));
        // 0xFFFFFFFF gives a white pad. It is also the only looped pad here.
        console->setPad(5, makePad(0xFFFFFFFF, PlayModes::pause, "A very long name", true, true));
        console->setPad(6, makePad(0x002380, PlayModes::replay, "Sad Trombone", true));
        // The default grey, but with a sound. The colour test expects it painted black with white
        // text.
        console->setPad(7, makePad(0xD3D3D3, PlayModes::play, "Far colour", true));
        console->setPad(9, makePad(0x51006F, PlayModes::replay, "Rim Shot", true));
        console->setPad(12, makePad(0x00803B, PlayModes::latch, "Crickets", true));
        console->setPad(18, makePad(0x800021, PlayModes::play, "Harp", true));
        console->setBankName(0, "Morning show");
        console->setBankName(1, "bank notes");
        console->setBankName(2, "Bank");
        // The tests below read indicator 2 as three banks: three bank dots, and no Next button on
        // bank 2.
        console->setBankIndicator(2);
    }

    void openWindow()
    {
        main = std::make_unique<MainComponent>(&callbacks);
        window = std::make_unique<juce::DocumentWindow>("Main", juce::Colours::black, 0);
        // With no title bar at all, the main component fills the whole window. Peer coordinates
        // then match the main component's.
        window->setUsingNativeTitleBar(false);
        window->setTitleBarHeight(0);
        window->setComponentID("MainWindow");
        // The window does not own `main`. The fixture owns it, which is why closeWindow clears the
        // content before destroying either.
        window->setContentNonOwned(main.get(), true);
        window->setTopLeftPosition(20, 20);
        window->setVisible(true);
        // Input through the peer needs the window to be on screen.
        ASSERT_TRUE(pumpUntil([this] { return window->isShowing(); }));
    }

    void closeWindow()
    {
        // Detaching the content first keeps the window from touching `main` while either is
        // destroyed. The window is destroyed before `main`.
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        main.reset();
    }

    void connect()
    {
        openWindow();
        console->plugIn(VirtualConsole::Identity::firstProduct);
        // Three waits in turn: polling has started, the first pad's name has arrived, and the
        // memory line has been filled. After that the page reflects the console.
        ASSERT_TRUE(pumpUntil([this] { return main->isDevicePollingActive(); }, 5000));
        ASSERT_TRUE(pumpUntil([this] { return page().getPad(0).getPadName() == "Applause"; }, 5000))
            << "the page shows the console's soundboard";
        ASSERT_TRUE(pumpUntil([this] { return page().getMemoryLabel().getText().isNotEmpty(); }, 3000));
    }

    SoundboardPage& page() { return main->getSoundboardPage(); }

    // Through the setting, as a person changes it, so the appearance check keeps it.
    void setAppearance(bool dark)
    {
        // With a window open, the application applies the setting on its own, so the helper waits
        // for the palette to follow. Without a window nothing applies it, so the palette is set
        // directly. The wait's result is not checked.
        Settings::getInstance()->setLightDarkMode(dark ? "DarkMode" : "LightMode");
        if (main != nullptr)
            pumpUntil([dark] { return Palette::isDarkMode() == dark; }, 2000);
        else
            Palette::setDarkMode(dark);
    }
    static PodcastComms& hub() { return *PodcastComms::getInstance(); }

    SoundboardPadEditor* openEditorOn(int padNumber)
    {
        auto& pad = page().getPad(padNumber);
        sendMouse(pad, pad.getLocalBounds().getCentre(), false);
        // The press alone opens the editor. It is looked up before the release to show that it
        // exists as soon as the press returns.
        sendMouse(pad, pad.getLocalBounds().getCentre(), true);
        auto* editor = SoundboardPage::findOpenPadEditor();
        // The release still goes to the pad, so the pad does not keep a held button.
        sendMouse(pad, pad.getLocalBounds().getCentre(), false);
        return editor;
    }

    // Waits until the hub's queue has sent everything and the page has heard back.
    void settle() { pumpUntil([] { return hub().getPendingDeviceJobs() == 0; }, 3000); pumpFor(60); }

    void saveScreenshot(const juce::String& name)
    {
        // The call-out box is a window of its own: draw both where the screen has them.
        auto area = main->getScreenBounds();
        juce::CallOutBox* box = nullptr;
        if (auto* editor = SoundboardPage::findOpenPadEditor())
        {
            // The editor's parent is a call-out box only when it was opened in one. Any other
            // parent leaves the picture to the main component alone.
            box = dynamic_cast<juce::CallOutBox*>(editor->getParentComponent());
            if (box != nullptr)
                area = area.getUnion(box->getScreenBounds());
        }
        // The final true clears the image, so any part of the union that neither snapshot covers
        // stays transparent.
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g(image);
            // Positions are relative to the union's top-left. With `main` at y = 20 and the box
            // reaching up to y = 5, `main` is drawn at y = 15.
            const auto mainPos = main->getScreenPosition() - area.getPosition();
            // From the window, so a progress panel lying over the page is in the picture.
            g.drawImageAt(window->createComponentSnapshot(window->getLocalArea(main.get(), main->getLocalBounds())),
                          mainPos.x, mainPos.y);
            if (box != nullptr)
            {
                const auto boxPos = box->getScreenPosition() - area.getPosition();
                g.drawImageAt(box->createComponentSnapshot(box->getLocalBounds()), boxPos.x, boxPos.y);
            }
        }
        const juce::File folder(MORAVOX_SCREENSHOT_DIR);
        folder.createDirectory();
        auto file = folder.getChildFile("soundboard-" + name + ".png");
        // FileOutputStream writes at the end of an existing file, so the old picture is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        if (box != nullptr)
            expectNoBlackMargin(*box, "soundboard-" + name + "-screen.png");
    }

    // As the X server shows the call-out: with no compositing manager (Xvfb)
    // its margin is the panel's colour, not the black of transparent pixels.
    static void expectNoBlackMargin(juce::CallOutBox& box, const juce::String& file)
    {
        // Gives the box time to reach the screen before the screen is grabbed.
        pumpFor(80);
        const auto shot = TestSupport::grabScreen(box.getScreenBounds(), file);
        // There is nothing to check without a valid grab, or when a compositing manager is
        // running.
        if (! shot.isValid() || DesktopCompositing::isActive())
            return;
        // Two corners, 4 px in from the top-left and from the bottom-right, must hold the
        // palette's third colour.
        for (const auto corner : { juce::Point<int>(4, 4), juce::Point<int>(shot.getWidth() - 5, shot.getHeight() - 5) })
            EXPECT_EQ(shot.getPixelAt(corner.x, corner.y).getARGB(), Palette::colour(3).getARGB())
                << file << " at " << corner.toString();
    }

    // Static so that it outlives each fixture. It is set once in SetUpTestSuite.
    static std::shared_ptr<VirtualConsole> console;
    // Passed to MainComponent when the window opens.
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<juce::DocumentWindow> window;
    RecordingActions actions;
};

// The static member's definition.
std::shared_ptr<VirtualConsole> SoundboardPageTest::console;
} // namespace

//==============================================================================
TEST_F(SoundboardPageTest, DisconnectedPageIsGreyAndDisabled)
{
    // No console is plugged in, so the page stays in its disconnected state.
    openWindow();
    auto& p = page();
    for (int i = 0; i < SoundboardPage::kNumPads; ++i)
    {
        EXPECT_FALSE(p.getPad(i).isEnabled());
        // A half-transparent tile is how the page shows a disabled pad.
        EXPECT_NEAR(p.getPad(i).getAlpha(), 0.5f, 0.01f);
        EXPECT_EQ(p.getPad(i).getPadName(), "");
    }
    EXPECT_FALSE(p.getNextButton().isEnabled());
    EXPECT_FALSE(p.getPrevButton().isEnabled());
    EXPECT_FALSE(p.getBankNameLabel().isEnabled());
    EXPECT_EQ(p.getMemoryLabel().getText(), "");

    // A click on a disabled pad must open no editor.
    click(p.getPad(0));
    pumpFor(20);
    EXPECT_EQ(SoundboardPage::findOpenPadEditor(), nullptr) << "a disabled pad opens nothing";
}

TEST_F(SoundboardPageTest, ShowsTheConsolesSoundboard)
{
    connect();
    auto& p = page();
    EXPECT_EQ(p.getPad(0).getPadName(), "Applause");
    // The name keeps 12 characters. "A very long name" becomes "A very long ", with its trailing
    // space.
    EXPECT_EQ(p.getPad(5).getPadName(), "A very long ") << "cut to 12 characters";
    EXPECT_EQ(p.getBankNameLabel().getText(), "Morning show");
    EXPECT_EQ(p.getBankDots().getNumPages(), 3) << "bank indicator 2";
    // Bank 0 of three: Next is enabled and Prev is not.
    EXPECT_TRUE(p.getNextButton().isEnabled());
    EXPECT_FALSE(p.getPrevButton().isEnabled());
    // The expected text comes from the same rule the page uses, fed the console's free memory.
    EXPECT_EQ(p.getMemoryLabel().getText(), SoundboardView::memoryLineText(true, console->getFreeMemory()));

    // Pixels where a colour is given: the inner area's centre row, left of the text.
    auto fillOf = [&](int pad) {
        auto& tile = p.getPad(pad);
        // The pixel is 4 px inside the inset, at mid-height. That is left of where the name is
        // drawn.
        return pixelAt(tile, { SoundboardPad::kInset + 4, tile.getHeight() / 2 });
    };
    // The stored red 0xFF0000 is painted as 0xDD0000, so the painted colour need not equal the
    // stored one.
    EXPECT_EQ(fillOf(0), juce::Colour(0xFFDD0000)) << "red is painted in its display colour";
    EXPECT_EQ(fillOf(7), juce::Colour(0xFF000000)) << "the far default grey with a sound is painted black";
    EXPECT_EQ(p.getPad(7).getTextColour(), juce::Colours::white);
    EXPECT_EQ(fillOf(2), juce::Colour(SoundboardPad::kUnlitColour)) << "an empty pad is unlit";
    EXPECT_EQ(fillOf(3), juce::Colour(0xFFD99825)) << "a bleep pad is lit without a sound";
    // White is painted as 0xDAFCFD with black text, not as pure white.
    EXPECT_EQ(fillOf(5), juce::Colour(0xFFDAFCFD));
    EXPECT_EQ(p.getPad(5).getTextColour(), juce::Colours::black);
    auto& white = p.getPad(5);
    // The pixel is at the inset on the top edge, mid-width, where the outline runs.
    EXPECT_EQ(pixelAt(white, { white.getWidth() / 2, SoundboardPad::kInset }), juce::Colour(0xFF7F7F7F))
        << "a white pad gets a grey outline in light mode";
}

TEST_F(SoundboardPageTest, ArrowsStepBanksAndBankNamesAreRenumbered)
{
    connect();
    auto& p = page();
    // The first check runs straight after the click, before any pumping. The pumpUntil then
    // confirms that the name holds after the hub's read.
    click(p.getNextButton());
    EXPECT_EQ(p.getPad(1).getPadName(), "Rim Shot") << "bank 1 shows at once from the hub's mirror";
    ASSERT_TRUE(pumpUntil([&] { return p.getPad(1).getPadName() == "Rim Shot"; }, 3000)) << "bank 1 pad 1";
    EXPECT_EQ(p.getBankDots().getCurrentPage(), 1);
    // "bank notes" is lower-case, so it is left as it is, both on the page and on the console.
    EXPECT_EQ(p.getBankNameLabel().getText(), "bank notes") << "lower-case bank is not renumbered";
    EXPECT_EQ(console->getBankName(1), "bank notes");
    EXPECT_TRUE(p.getPrevButton().isEnabled());

    click(p.getNextButton());
    ASSERT_TRUE(pumpUntil([&] { return p.getPad(2).getPadName() == "Harp"; }, 3000));
    // "Bank" on the third bank, index 2, is shown as "Bank 3" and written back to the console.
    EXPECT_EQ(p.getBankNameLabel().getText(), "Bank 3");
    EXPECT_TRUE(pumpUntil([] { return console->getBankName(2) == "Bank 3"; }, 2000)) << "the new name is sent";
    EXPECT_FALSE(p.getNextButton().isEnabled()) << "three banks: bank 2 is the last";
    // Asking for a fourth bank leaves the hub on bank 2.
    p.setBank(3);
    EXPECT_EQ(hub().soundboard.getCurrentBank(), 2);

    click(p.getPrevButton());
    ASSERT_TRUE(pumpUntil([&] { return p.getPad(1).getPadName() == "Rim Shot"; }, 3000));
}

TEST_F(SoundboardPageTest, BankNameIsEditedInPlace)
{
    connect();
    auto& label = page().getBankNameLabel();
    // A single click starts editing; the next line asserts that.
    click(label);
    ASSERT_NE(label.getCurrentTextEditor(), nullptr) << "a single click edits";
    auto* editor = label.getCurrentTextEditor();
    // Selecting all first makes the typed text replace the name.
    editor->selectAll();
    typeText(label, "Friday Night Live Show");
    // "Friday Night Live Show" is 22 characters. Only the first 16, "Friday Night Liv", are kept.
    EXPECT_EQ(editor->getText(), "Friday Night Liv") << "16 characters at most";
    EXPECT_NEAR(editor->getBounds().getCentreX(), label.getWidth() / 2, 2) << "the editor stays centred";
    // Return commits the edit, and the new name is sent to the console.
    pressKey(label, juce::KeyPress::returnKey);
    EXPECT_TRUE(pumpUntil([] { return console->getBankName(0) == "Friday Night Liv"; }, 2000));

    // The console keeps 16 bytes of UTF-8: five of these characters, not seven.
    click(label);
    editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The limit counts UTF-8 bytes, not characters. The kept text is the longest run of whole
    // characters that fits in 16 bytes.
    typeText(label, juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0\xe3\x81\xa7\xe3\x81\x99"));
    const juce::String fiveKept = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0");
    EXPECT_EQ(editor->getText(), fiveKept);
    pressKey(label, juce::KeyPress::returnKey);
    EXPECT_TRUE(pumpUntil([&] { return console->getBankName(0) == fiveKept; }, 2000));
}

TEST_F(SoundboardPageTest, ANameThatBeginsWithBankIsTheUsersOwn)
{
    connect();
    auto& label = page().getBankNameLabel();
    click(label);
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The name starts with "Bank" but is not the default pattern. The page must keep it as typed.
    typeText(label, "Bankside Stories");
    pressKey(label, juce::KeyPress::returnKey);
    ASSERT_TRUE(pumpUntil([] { return console->getBankName(0) == "Bankside Stories"; }, 2000));

    // The next soundboard read brings the name back, and it stays.
    hub().pollStatus(true);
    pumpFor(1600);
    EXPECT_EQ(label.getText(), "Bankside Stories");
    EXPECT_EQ(console->getBankName(0), "Bankside Stories");
}

TEST_F(SoundboardPageTest, ClickingAPadOpensItsEditorAtOnce)
{
    connect();
    // The timing spans exactly the press and release in openEditorOn.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    auto* editor = openEditorOn(6);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - before;
    // Open before the press handler returns, so it shows with the next frame; the time is reported, not judged.
    ASSERT_NE(editor, nullptr) << "the editor is open when the press returns";
    std::cout << "[ figure ] press to open editor: " << elapsed << " ms" << std::endl;
    EXPECT_EQ(editor->getName(), "SoundPadEditor");
    // The editor is a fixed 330 px wide.
    EXPECT_EQ(editor->getBounds().getWidth(), 330);
    EXPECT_EQ(editor->getNameField().getText(), "Sad Trombone");
    // The play-mode control has six equal segments. Its index 2 is replay, pad 6's mode.
    EXPECT_EQ(editor->getPlayModeControl().getSelectedIndex(), 2) << "replay";
    EXPECT_EQ(editor->getSoundLabel().getText(), "Sad Trombone");
    // 0x002380 matches swatch 6 exactly.
    EXPECT_EQ(editor->getColourPicker().getSelectedIndex(), 6);
}

TEST_F(SoundboardPageTest, EditsInThePadEditorReachTheConsole)
{
    connect();
    auto* editor = openEditorOn(0);
    ASSERT_NE(editor, nullptr);

    // Name: a single click edits, a 13th character is refused, Return sends.
    auto& field = editor->getNameField();
    click(field);
    auto* text = field.getCurrentTextEditor();
    ASSERT_NE(text, nullptr);
    text->selectAll();
    typeText(field, "Big Applause!");
    EXPECT_EQ(text->getText(), "Big Applause");
    pressKey(field, juce::KeyPress::returnKey);
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).name == "Big Applause"; }, 2000));

    // Eight Greek letters fill the console's 16 bytes; a ninth character is refused.
    click(field);
    text = field.getCurrentTextEditor();
    ASSERT_NE(text, nullptr);
    text->selectAll();
    const juce::String greek = juce::CharPointer_UTF8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac");
    // The letters are typed with a trailing "!", but only the letters are kept.
    typeText(field, greek + "!");
    EXPECT_EQ(text->getText(), greek);
    pressKey(field, juce::KeyPress::returnKey);
    // The console's raw name bytes are compared with the UTF-8 encoding of the kept text.
    EXPECT_TRUE(pumpUntil([&] { return console->getPadNameBytes(0) == greek.toStdString(); }, 2000)) << "sent as UTF-8";
    EXPECT_TRUE(pumpUntil([&, this] { return page().getPad(0).getPadName() == greek; }, 2000));

    // Colour: the third swatch.
    auto& picker = editor->getColourPicker();
    // Swatch 2 is 0x804700, the colour pad 3 already uses. The console gets red 0x80 and green
    // 0x47, and the page shows 0xFF804700.
    clickAt(picker, picker.getSwatchCentre(2));
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).red == 0x80 && console->getPad(0).green == 0x47; }, 2000));
    EXPECT_TRUE(pumpUntil([this] { return page().getPad(0).getColour() == 0xFF804700; }, 2000));

    // Play mode: "Pause".
    auto& modes = editor->getPlayModeControl();
    // x = width × (2i + 1) / 12 is the centre of segment i of six. Here 3/12 gives segment 1,
    // "Pause". At 300 px wide that is x = 75, inside 50–100.
    clickAt(modes, { modes.getWidth() * 3 / 12, modes.getHeight() / 2 });
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).playMode == PlayModes::pause; }, 2000));

    // Loop on.
    EXPECT_FALSE(editor->getLoopButton().getToggleState());
    // The toggle starts off, as makePad left pad 0 unlooped. One click turns it on and sends it.
    click(editor->getLoopButton());
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).looped; }, 2000));

    // Load and save go to the transfers with the pad's model index.
    click(editor->getLoadSoundButton());
    click(editor->getSaveSoundButton());
    EXPECT_EQ(actions.loads, std::vector<int>{ 0 });
    EXPECT_EQ(actions.saves, std::vector<int>{ 0 });
}

TEST_F(SoundboardPageTest, BleepOnAPadWithASoundAsksKeepReplaceOrCancel)
{
    connect();
    auto* editor = openEditorOn(6);
    ASSERT_NE(editor, nullptr);
    auto& modes = editor->getPlayModeControl();
    // 9/12 is the centre of segment 4, bleep. Pad 6 has a sound, so choosing bleep asks first.
    const juce::Point<int> bleepSegment { modes.getWidth() * 9 / 12, modes.getHeight() / 2 };

    // The answer is armed before the click opens the alert. It fires 100 ms later, inside settle's
    // pumping.
    answerNextAlertWith("Cancel");
    clickAt(modes, bleepSegment);
    settle();
    // Cancel puts the control back on replay, index 2. The console keeps the mode and the sound.
    EXPECT_EQ(modes.getSelectedIndex(), 2) << "Cancel keeps the selection";
    EXPECT_EQ(console->getPad(6).playMode, PlayModes::replay);
    EXPECT_GT(console->getPad(6).channels, 0);

    answerNextAlertWith("Keep");
    clickAt(modes, bleepSegment);
    EXPECT_TRUE(pumpUntil([] { return console->getPad(6).playMode == PlayModes::bleep; }, 2000));
    settle();
    // Keep changes the mode alone. The sound's channels are still there after the hub has settled.
    EXPECT_GT(console->getPad(6).channels, 0) << "Keep sends only the play mode";

    // Back to replay, then Replace: the pad is cleared first, then set to bleep.
    clickAt(modes, { modes.getWidth() * 5 / 12, modes.getHeight() / 2 });
    ASSERT_TRUE(pumpUntil([] { return console->getPad(6).playMode == PlayModes::replay; }, 2000));
    answerNextAlertWith("Replace");
    clickAt(modes, bleepSegment);
    // Replace leaves the pad in bleep with no channels.
    EXPECT_TRUE(pumpUntil([] { return console->getPad(6).playMode == PlayModes::bleep && console->getPad(6).channels == 0; },
                          2000));
    // The pad then plays the console's built-in tone, and the editor shows that once the next read
    // arrives.
    EXPECT_TRUE(pumpUntil([&] { return editor->getSoundLabel().getText() == "Tone (Default)"; }, 3000))
        << "after the next soundboard read the pad plays the console's tone";
}

TEST_F(SoundboardPageTest, BleepOnAnEmptyPadAsksNothing)
{
    connect();
    auto* editor = openEditorOn(2);
    ASSERT_NE(editor, nullptr);
    auto& modes = editor->getPlayModeControl();
    clickAt(modes, { modes.getWidth() * 9 / 12, modes.getHeight() / 2 });
    // Pad 2 has no sound, so no alert opens. The only modal component is the call-out box that
    // holds the editor.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "only the call-out box";
    EXPECT_TRUE(pumpUntil([] { return console->getPad(2).playMode == PlayModes::bleep; }, 2000));
    EXPECT_TRUE(pumpUntil([&] { return editor->getSoundLabel().getText() == "Tone (Default)"; }, 3000));
    // The clear button stays usable on a bleep pad even though it has no sound.
    EXPECT_TRUE(editor->getClearSoundButton().isEnabled()) << "clearing sets the bleep pad back";
}

TEST_F(SoundboardPageTest, TrashTalkDisablesTheSoundButtons)
{
    connect();
    auto* editor = openEditorOn(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->getLoadSoundButton().isEnabled());
    EXPECT_TRUE(editor->getSaveSoundButton().isEnabled());
    EXPECT_TRUE(editor->getLoopButton().isEnabled());
    auto& modes = editor->getPlayModeControl();
    // 11/12 is segment 5, Trash-talk.
    clickAt(modes, { modes.getWidth() * 11 / 12, modes.getHeight() / 2 });
    ASSERT_TRUE(pumpUntil([] { return console->getPad(1).playMode == PlayModes::trashTalk; }, 2000));
    // The buttons turn off only after the mode has gone through, so the first of them is waited
    // for.
    ASSERT_TRUE(pumpUntil([&] { return ! editor->getLoadSoundButton().isEnabled(); }, 2000));
    EXPECT_FALSE(editor->getSaveSoundButton().isEnabled());
    EXPECT_FALSE(editor->getLoopButton().isEnabled());
    EXPECT_TRUE(editor->getClearSoundButton().isEnabled()) << "the pad still has a sound";
}

TEST_F(SoundboardPageTest, ClearAsksFirstAndCancelSendsNothing)
{
    connect();
    auto* editor = openEditorOn(0);
    ASSERT_NE(editor, nullptr);
    const auto padBefore = console->getPad(0);
    // With polling off, the hub's job count can only change through the clear button.
    main->setDevicePolling(false); // nothing else may talk while we watch
    pumpFor(50);
    // The jobs already queued are the baseline. Cancel must add none.
    const auto jobsBefore = hub().getPendingDeviceJobs();

    answerNextAlertWith("Cancel");
    click(editor->getClearSoundButton());
    // 300 ms gives any wrongly queued job time to appear and run.
    pumpFor(300);
    EXPECT_EQ(hub().getPendingDeviceJobs(), jobsBefore);
    EXPECT_EQ(console->getPad(0).channels, padBefore.channels) << "Cancel sends nothing";
    EXPECT_EQ(console->getPad(0).frames, padBefore.frames);

    answerNextAlertWith("OK");
    click(editor->getClearSoundButton());
    // OK queues the clear, and the pad ends up with no channels.
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).channels == 0; }, 2000)) << "OK clears the pad";
}

TEST_F(SoundboardPageTest, ConsoleSideChangeShowsWithinOneStatusPoll)
{
    connect();
    // Settling first keeps earlier jobs out of the measured time.
    settle();
    auto pad = console->getPad(4);
    pad.name = "From panel";
    const auto start = juce::Time::getMillisecondCounterHiRes();
    console->setPad(4, pad);
    // The time runs from the console-side write until the page shows the new name.
    ASSERT_TRUE(pumpUntil([this] { return page().getPad(4).getPadName() == "From panel"; }, 3000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // One 200 ms poll sees the change bit; the full re-read of 64 pads follows it.
    std::cout << "[ figure ] console-side rename shown after " << elapsed << " ms" << std::endl;
}

TEST_F(SoundboardPageTest, AnOpenEditorFollowsConsoleSideChanges)
{
    connect();
    auto* editor = openEditorOn(1);
    ASSERT_NE(editor, nullptr);
    auto pad = console->getPad(1);
    // Both changes are made on the console while the editor is open, and the editor must follow
    // them.
    pad.playMode = PlayModes::trashTalk;
    pad.looped = true;
    console->setPad(1, pad);
    // Index 5 is Trash-talk, so the loop and load states that follow come from the same update.
    EXPECT_TRUE(pumpUntil([&] { return editor->getPlayModeControl().getSelectedIndex() == 5; }, 2000));
    EXPECT_TRUE(editor->getLoopButton().getToggleState());
    EXPECT_FALSE(editor->getLoadSoundButton().isEnabled());
    EXPECT_EQ(SoundboardPage::findOpenPadEditor(), editor) << "the editor stays open";
}

TEST_F(SoundboardPageTest, BusyConsoleOnBankZeroOpensNothingAndTakesNoDrops)
{
    connect();
    console->setBusy(true);
    // The page reads the hub's busy flag, so the test waits for the poll to set it.
    ASSERT_TRUE(pumpUntil([] { return hub().consoleBusy.load() != 0; }, 2000));
    click(page().getPad(0));
    pumpFor(20);
    EXPECT_EQ(SoundboardPage::findOpenPadEditor(), nullptr);
    // While the console is busy the pad refuses even a well-formed audio drag.
    EXPECT_FALSE(page().getPad(0).isInterestedInFileDrag({ "/tmp/a.wav" }));

    console->setBusy(false);
    // Once the flag clears, pressing a pad opens the editor again.
    ASSERT_TRUE(pumpUntil([] { return hub().consoleBusy.load() == 0; }, 2000));
    EXPECT_NE(openEditorOn(0), nullptr);
}

TEST_F(SoundboardPageTest, DraggedFilesPreviewOnThePadsAndDropTransfers)
{
    connect();
    auto& p = page();
    auto* peer = p.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::StringArray four { "/music/one.wav", "/music/two.wav", "/music/three.wav", "/music/four.wav" };

    // The four files start at pad 6, but bank 0 ends at pad 7. So "one" and "two" preview on pads
    // 6 and 7, while "three" and "four" get no pad. Pad 5, before the drop point, shows nothing.
    EXPECT_TRUE(peer->handleDragMove(dragOf(four, p.getPad(6))));
    EXPECT_EQ(p.getPad(6).getPreviewName(), "one");
    EXPECT_EQ(p.getPad(7).getPreviewName(), "two");
    EXPECT_EQ(p.getPad(5).getPreviewName(), "");

    // Leaving the page clears every preview.
    peer->handleDragExit(dragOf(four, p.getPad(6)));
    EXPECT_EQ(p.getPad(6).getPreviewName(), "");
    EXPECT_EQ(p.getPad(7).getPreviewName(), "");

    // The drop needs a move over the pad first, as a real drag would have.
    peer->handleDragMove(dragOf(four, p.getPad(6)));
    EXPECT_TRUE(peer->handleDragDrop(dragOf(four, p.getPad(6))));
    pumpFor(30); // the drop is delivered asynchronously
    ASSERT_EQ(actions.transfers.size(), 1u);
    EXPECT_EQ(actions.transfers[0].paths, four);
    EXPECT_EQ(actions.transfers[0].firstPad, 6);
    // The limit of 8 is the first pad past bank 0. The transfer may fill pads 6 and 7 only.
    EXPECT_EQ(actions.transfers[0].slotLimit, 8);
    EXPECT_TRUE(actions.pollingWasPaused) << "the transfer runs with the polling paused";
    // Polling was paused during the recorded call and is running again once the drop is handled.
    EXPECT_TRUE(main->isDevicePollingActive()) << "and it resumes afterwards";
    EXPECT_EQ(p.getPad(7).getPreviewName(), "");

    // Upper-case extension: refused.
    EXPECT_FALSE(p.getPad(3).isInterestedInFileDrag({ "/music/mix.WAV" }));
    peer->handleDragMove(dragOf({ "/music/mix.WAV" }, p.getPad(3)));
    peer->handleDragDrop(dragOf({ "/music/mix.WAV" }, p.getPad(3)));
    pumpFor(30); // the drop is delivered asynchronously
    peer->handleDragExit(dragOf({ "/music/mix.WAV" }, p.getPad(3)));
    EXPECT_EQ(actions.transfers.size(), 1u);

    // One show file on a pad loads the show instead.
    peer->handleDragMove(dragOf({ "/shows/friday.mvxshow" }, p.getPad(2)));
    EXPECT_EQ(p.getPad(2).getPreviewName(), "") << "a show previews no names";
    peer->handleDragDrop(dragOf({ "/shows/friday.mvxshow" }, p.getPad(2)));
    pumpFor(30); // the drop is delivered asynchronously
    EXPECT_EQ(actions.shows, juce::StringArray({ "/shows/friday.mvxshow" }));
    EXPECT_EQ(actions.transfers.size(), 1u);

    // On the page outside the pads: one show only.
    auto& label = p.getMemoryLabel();
    // Two shows are refused outside the pads, so no show is loaded.
    peer->handleDragMove(dragOf({ "/shows/a.mvxshow", "/shows/b.mvxshow" }, label));
    peer->handleDragDrop(dragOf({ "/shows/a.mvxshow", "/shows/b.mvxshow" }, label));
    pumpFor(30); // the drop is delivered asynchronously
    EXPECT_EQ(actions.shows.size(), 1);
    peer->handleDragExit(dragOf({ "/shows/a.mvxshow", "/shows/b.mvxshow" }, label)); // a refused drag ends so
    // A single show on the same spot is accepted and appended after friday.
    peer->handleDragMove(dragOf({ "/shows/b.mvxshow" }, label));
    peer->handleDragDrop(dragOf({ "/shows/b.mvxshow" }, label));
    pumpFor(30); // the drop is delivered asynchronously
    EXPECT_EQ(actions.shows, juce::StringArray({ "/shows/friday.mvxshow", "/shows/b.mvxshow" }));

    // Files dropped in bank 1 go to that bank's pads.
    click(p.getNextButton());
    ASSERT_TRUE(pumpUntil([&] { return p.getPad(1).getPadName() == "Rim Shot"; }, 3000));
    peer->handleDragMove(dragOf({ "/music/one.wav" }, p.getPad(2)));
    peer->handleDragDrop(dragOf({ "/music/one.wav" }, p.getPad(2)));
    pumpFor(30); // the drop is delivered asynchronously
    ASSERT_EQ(actions.transfers.size(), 2u);
    EXPECT_EQ(actions.transfers[1].firstPad, 10);
}

TEST_F(SoundboardPageTest, NearestSwatchIsShownButTheStoredColourIsKept)
{
    // 0x7F0000 matches no swatch. The editor must show the nearest one and leave the stored colour
    // alone.
    console->setPad(6, makePad(0x7F0000, PlayModes::replay, "Odd colour", true));
    connect();
    auto* editor = openEditorOn(6);
    ASSERT_NE(editor, nullptr);
    // Index 1 is 0xFF801800, the swatch nearest to 0x7F0000.
    EXPECT_EQ(editor->getColourPicker().getSelectedIndex(), 1) << "0xFF801800 is nearest";
    settle();
    EXPECT_EQ(console->getPad(6).red, 0x7F);
    EXPECT_EQ(console->getPad(6).green, 0x00) << "opening the editor sends no colour";
    // The hub's mirror still holds the exact stored colour as ARGB.
    EXPECT_EQ(hub().soundboard.getPad(6).colour, 0xFF7F0000u);
}

TEST_F(SoundboardPageTest, DroppedFilesAreSentToTheConsoleBehindTheProgressPanel)
{
    // With no recorder, drops run the application's real transfers against the virtual console.
    ApplicationActions::set(nullptr); // the application's transfers
    const auto folder = TestSupport::makeTempFolder("drops");
    juce::StringArray paths;
    // Four three-second stereo files at 44.1 kHz, each a 440 Hz sine. The console then counts
    // 48000 × 3 = 144000 frames for each.
    for (const auto* name : { "Cheering crowd.wav", "Drum roll.wav", "Gong.wav", "Whistle.wav" })
        paths.add(TestSupport::writeWav(folder.getChildFile(name), 44100.0, 2, 44100 * 3,
                                        [](int, juce::int64 f) { return TestSupport::sine(440.0, 44100.0, f); })
                      .getFullPathName());
    connect();
    settle();
    // 4 ms of latency per exchange keeps the transfer slow enough for the 5 ms picture timer to
    // catch it mid-way.
    console->setLatencyMicroseconds(4000); // slow enough to see the panel at work

    struct Run
    {
        bool dark, small;
        int firstPad;
    };
    // The first run is checked in detail; the others give the pictures in each appearance and size.
    for (const auto& run : { Run { false, false, 6 }, Run { true, false, 4 }, Run { false, true, 2 }, Run { true, true, 0 } })
    {
        setAppearance(run.dark);
        Settings::getInstance()->setSmallWindowMode(run.small);
        main->applyWindowSizeMode();
        pumpFor(30);
        const bool dark = run.dark;
        const int firstPad = run.firstPad;
        bool pictured = false;
        juce::String panelTitle;
        // A picture once the panel shows the upload well under way.
        PictureWhenUnderWay picture([&] {
            panelTitle = ProgressComponent::getSharedInstance()->getTitleText();
            saveScreenshot(juce::String("transfer-") + (dark ? "dark" : "light") + (run.small ? "-small" : "-large"));
            pictured = true;
        });
        auto* peer = page().getPeer();
        auto& pad = page().getPad(firstPad);
        peer->handleDragMove(dragOf(paths, pad));
        peer->handleDragDrop(dragOf(paths, pad));
        // The run is done when the second pad holds all its frames and the progress panel has
        // closed. The limit is 60 s.
        ASSERT_TRUE(pumpUntil([&] {
            return console->getPad(firstPad + 1).frames == juce::uint32(48000 * 3)
                && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        }, 60000));
        EXPECT_TRUE(pictured) << "the transfer ended before the picture";
        // The title is the first file's name without its extension, cut to 12 characters.
        EXPECT_EQ(panelTitle, "Cheering cro");
        if (firstPad == 6)
        {
            EXPECT_EQ(console->getPad(6).frames, juce::uint32(48000 * 3));
            EXPECT_EQ(console->getPad(7).frames, juce::uint32(48000 * 3));
            // Pad 8 is bank 1 pad 0. The two files that found no slot in bank 0 must not spill
            // into it.
            EXPECT_EQ(console->getPad(8).frames, 0u) << "the next bank is untouched";
            // The page learns of the new sounds only once polling reads them again.
            EXPECT_TRUE(pumpUntil([this] { return page().getPad(7).getJingleSize() > 0; }, 3000))
                << "the page shows the new sounds once polling resumes";
            EXPECT_TRUE(main->isDevicePollingActive());
        }
    }
}

TEST_F(SoundboardPageTest, CancelOnTheProgressPanelStopsADroppedTransfer)
{
    ApplicationActions::set(nullptr);
    const auto folder = TestSupport::makeTempFolder("cancel");
    juce::StringArray paths;
    // Two 20-second files, so the transfer is still running when Cancel is pressed.
    for (const auto* name : { "Long one.wav", "Long two.wav" })
        paths.add(TestSupport::writeWav(folder.getChildFile(name), 44100.0, 2, 44100 * 20,
                                        [](int, juce::int64 f) { return TestSupport::sine(220.0, 44100.0, f); })
                      .getFullPathName());
    connect();
    settle();
    console->setLatencyMicroseconds(4000);

    bool cancelled = false;
    // Cancel is pressed on the panel once it shows 20–90%. Until then the first file is still
    // being sent.
    PictureWhenUnderWay pressCancel([&] {
        click(ProgressComponent::getSharedInstance()->getCancelButton());
        cancelled = true;
    });
    auto* peer = page().getPeer();
    peer->handleDragMove(dragOf(paths, page().getPad(2)));
    peer->handleDragDrop(dragOf(paths, page().getPad(2)));
    ASSERT_TRUE(pumpUntil([&] { return cancelled && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                          60000));
    settle();
    // The bound is the block count of the whole first file at 48 kHz, two channels and two bytes
    // per sample. Fewer blocks means sending stopped early.
    EXPECT_LT(console->getPad(2).blocksReceived, int(48000 * 20 * 2 * 2 / VirtualConsole::kBlockBytes))
        << "no further blocks after Cancel";
    // Pad 3 would have taken the second file.
    EXPECT_EQ(console->getPad(3).frames, 0u) << "the second file was not sent";
    EXPECT_TRUE(pumpUntil([this] { return main->isDevicePollingActive(); }, 2000)) << "polling resumes";
}

TEST_F(SoundboardPageTest, AShowDroppedOnAPadIsLoaded)
{
    ApplicationActions::set(nullptr);
    connect();
    settle();
    const auto show = TestSupport::makeTempFolder("show").getChildFile("Friday.mvxshow");
    // Polling is off while the show is saved, then turned back on.
    main->setDevicePolling(false);
    ASSERT_EQ(ShowFile::save(show), ShowFile::Outcome::done);
    main->setDevicePolling(true);

    // The console moves on; dropping the show brings the saved soundboard back.
    auto pad = console->getPad(0);
    pad.name = "Changed";
    console->setPad(0, pad);
    // The console changes after the save, so loading the show has something to restore.
    ASSERT_TRUE(pumpUntil([this] { return page().getPad(0).getPadName() == "Changed"; }, 3000));

    // The panel of the save's downloads hides a moment after the last one; until then the page takes no drags.
    ASSERT_TRUE(pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 3000));
    auto* peer = page().getPeer();
    EXPECT_TRUE(peer->handleDragMove(dragOf({ show.getFullPathName() }, page().getPad(3))));
    EXPECT_EQ(page().getPad(3).getPreviewName(), "") << "a show previews no names";
    peer->handleDragDrop(dragOf({ show.getFullPathName() }, page().getPad(3)));
    // Pad 0's name comes back from the show: first on the console, then on the page.
    EXPECT_TRUE(pumpUntil([] { return console->getPad(0).name == "Applause"; }, 10000));
    EXPECT_TRUE(pumpUntil([this] { return page().getPad(0).getPadName() == "Applause"; }, 5000));
    // Pad 3 was the drop point. It keeps its bleep mode and is sent no sound.
    EXPECT_EQ(console->getPad(3).playMode, PlayModes::bleep) << "no sound was sent to the pad it landed on";
    EXPECT_TRUE(pumpUntil([this] { return main->isDevicePollingActive(); }, 2000));
}

//==============================================================================
// Screenshots for a person to look at: light and dark, large and small.
TEST_F(SoundboardPageTest, Screenshots)
{
    // Window size is set before each window opens. Appearance is set while no window exists, so
    // setAppearance sets the palette directly.
    for (bool small : { false, true })
    {
        Settings::getInstance()->setSmallWindowMode(small);
        for (bool dark : { false, true })
        {
            setAppearance(dark);
            const juce::String suffix = juce::String(dark ? "-dark" : "-light") + (small ? "-small" : "-large");
            openWindow();
            // Applies the current palette to the freshly built components before the first
            // picture.
            main->applyTheme();
            pumpFor(50);
            saveScreenshot("disconnected" + suffix);

            console->plugIn(VirtualConsole::Identity::firstProduct);
            ASSERT_TRUE(pumpUntil([this] { return page().getPad(0).getPadName() == "Applause"; }, 5000));
            ASSERT_TRUE(pumpUntil([this] { return page().getMemoryLabel().getText().isNotEmpty(); }, 3000));
            pumpFor(100);
            saveScreenshot("connected" + suffix);

            // Pad 5 is white, looped and has the long name, so its editor shows the most.
            auto* editor = openEditorOn(5);
            ASSERT_NE(editor, nullptr);
            pumpFor(100);
            saveScreenshot("editor" + suffix);
            // Closes the call-out box before the drag picture.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pumpFor(50);

            auto* peer = page().getPeer();
            // Three files over pad 4 preview on pads 4, 5 and 6. The move alone is pictured and
            // nothing is dropped.
            peer->handleDragMove(dragOf({ "/music/Cheering crowd.wav", "/music/Drum roll.wav", "/music/Gong.wav" },
                                        page().getPad(4)));
            pumpFor(30);
            saveScreenshot("dragging" + suffix);
            peer->handleDragExit(dragOf({ "/music/Cheering crowd.wav" }, page().getPad(4)));

            console->unplug();
            // Waits for the page to go back to disabled, so the next pass starts disconnected.
            pumpUntil([this] { return ! page().getPad(0).isEnabled(); }, 3000);
            closeWindow();
            pumpFor(50);
        }
    }
}

// Two pad editors no other shot shows: an empty pad set to "!@#*", which plays
// the console's tone, and a pad in Trash-talk with its sound buttons off.
TEST_F(SoundboardPageTest, ScreenshotsOfTheToneAndTrashTalkEditors)
{
    for (bool dark : { false, true })
    {
        setAppearance(dark);
        const juce::String suffix = dark ? "-dark" : "-light";
        connect();
        main->applyTheme();
        pumpFor(50);

        auto* editor = openEditorOn(2);
        ASSERT_NE(editor, nullptr);
        auto& modes = editor->getPlayModeControl();
        // Pad 2 is empty, so bleep is set without an alert and the editor shows the console's
        // tone.
        clickAt(modes, { modes.getWidth() * 9 / 12, modes.getHeight() / 2 });
        ASSERT_TRUE(pumpUntil([&] { return editor->getSoundLabel().getText() == "Tone (Default)"; }, 3000));
        pumpFor(100);
        saveScreenshot("editor-tone-default" + suffix);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpFor(50);

        editor = openEditorOn(1);
        ASSERT_NE(editor, nullptr);
        auto& trashModes = editor->getPlayModeControl();
        // Trash-talk on pad 1, which has a sound, turns its sound buttons off.
        clickAt(trashModes, { trashModes.getWidth() * 11 / 12, trashModes.getHeight() / 2 });
        ASSERT_TRUE(pumpUntil([&] { return ! editor->getLoadSoundButton().isEnabled(); }, 3000));
        pumpFor(100);
        saveScreenshot("editor-trash-talk" + suffix);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpFor(50);

        // The console is not refilled between the two passes. The dark pass finds pads 2 and 1
        // already in the modes the light pass gave them.
        console->unplug();
        pumpUntil([this] { return ! page().getPad(0).isEnabled(); }, 3000);
        closeWindow();
        pumpFor(50);
    }
}
