// The effects editor window with the virtual console on the cable, driven
// through the window's peer as a person would.

#include "VirtualConsole.h"

#include "appearance/Palette.h"
#include "dspeditor/DSPEditorWIndow.h"
#include "files/EffectsPresetFile.h"
#include "maincomponent/MainComponent.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using TestSupport::pumpFor;
using TestSupport::pumpUntil;

// Parameter indexes inside an effects block, as passed to getParameterValue and setParameterValue;
// the tests compare them against the rows of an editor through parameterOfRow.
constexpr int kCompThreshold = 13, kCompRatio = 14, kCompRelease = 16, kCompGain = 17, kGateThreshold = 1, kAllProcessing = 31;
constexpr int kGateRange = 5, kNoiseGateEnable = 27, kReverbEnable = 32, kReverbSend = 33;
// Slider rows of an editor, counted from 0, which are not parameter indexes; for example, row
// kGateRangeRow (4) of the noise gate editor holds parameter kGateRange (5), as the range test
// asserts.
constexpr int kRatioRow = 1, kReleaseRow = 3, kGateRangeRow = 4;

//==============================================================================
// Mouse input through the peer of the window that shows the component.
void sendMouse(juce::Component& target, juce::Point<int> local, bool down, juce::int64 time)
{
    // A pressed button is carried as the left-button modifier, and an empty modifier set makes the
    // same event a plain move or a release.
    TestSupport::sendMouse(target, local, down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                           time);
}

// Moves onto the centre, presses one millisecond later, and can hold while the message loop runs
// so that repeat timers fire. It then releases at the real current time and pumps 10 ms, so the
// click's effects have landed when the caller checks them.
void click(juce::Component& target, int holdMs = 0)
{
    const auto centre = target.getLocalBounds().getCentre();
    auto t = juce::Time::currentTimeMillis();
    // The pointer arrives at the centre without a button before it presses, as a real mouse would.
    sendMouse(target, centre, false, t);
    sendMouse(target, centre, true, t + 1);
    if (holdMs > 0)
        pumpFor(holdMs);
    // Stamped with the time after the hold, so the release is that many milliseconds after the
    // press.
    sendMouse(target, centre, false, juce::Time::currentTimeMillis());
    pumpFor(10);
}

// Presses at fromX and moves in 4-pixel steps toward toX, each 10 ms apart in event time with 5 ms
// of real pumping between them, then releases at toX. The loop stops only when x equals toX, so
// toX - fromX must be a multiple of 4; the call from 60 to 188 covers 128 pixels in 32 moves.
void drag(juce::Component& target, int fromX, int toX)
{
    // The drag runs horizontally through the vertical middle of the component, along a horizontal
    // slider's track.
    const int y = target.getHeight() / 2;
    auto t = juce::Time::currentTimeMillis();
    sendMouse(target, { fromX, y }, false, t);
    sendMouse(target, { fromX, y }, true, ++t);
    for (int x = fromX; x != toX; x += (toX > fromX ? 4 : -4))
    {
        sendMouse(target, { x, y }, true, t += 10);
        pumpFor(5);
    }
    // The release comes 10 ms of event time after the last move, at the exact end point.
    sendMouse(target, { toX, y }, false, t + 10);
}

// Answers the confirmation box that is showing.
bool answerAlert(const juce::String& buttonText)
{
    // Waits up to 2 s for an AlertWindow to become the modal component; if none shows, the answer
    // fails.
    if (! pumpUntil([] { return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent()) != nullptr; }, 2000))
        return false;
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    // Only the alert's direct children are searched, and the button text must match exactly; with
    // no match the alert stays open and false is returned.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == buttonText)
        {
            click(*button);
            // Success also requires the alert to close, which means no modal component is left
            // within 2 s.
            return pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
        }
    return false;
}

// The modal component of a class, once it shows.
template <typename Modal>
Modal* waitForModal()
{
    Modal* found = nullptr;
    // The assignment inside the predicate keeps the last cast. A null result means nothing of that
    // class became modal within 3 s, and with juce::Component any modal component matches.
    pumpUntil([&] { return (found = dynamic_cast<Modal*>(juce::Component::getCurrentlyModalComponent())) != nullptr; }, 3000);
    return found;
}

// Searches depth first: each child is tested before its own descendants, so the first match in
// child order wins. It returns null when nothing in the tree matches.
template <typename Child>
Child* findChild(juce::Component& parent, const std::function<bool(Child&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Child*>(child); c != nullptr && matches(*c))
            return c;
        if (auto* deeper = findChild<Child>(*child, matches))
            return deeper;
    }
    return nullptr;
}

void saveSnapshot(juce::Component& c, const juce::String& name)
{
    // MORAVOX_SCREENSHOT_DIR comes from the build; the folder is created when it is missing.
    const auto folder = juce::File(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    // The snapshot renders the component as it currently paints, including its children.
    const auto image = c.createComponentSnapshot(c.getLocalBounds());
    auto file = folder.getChildFile(name + ".png");
    // juce::FileOutputStream writes after any existing content, so the old image is deleted first;
    // otherwise the new PNG would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(juce::Colour c)
{
    // Linearises one 8-bit sRGB channel: values up to 0.03928 scale linearly, and larger ones
    // follow the 2.4 power curve.
    const auto channel = [](juce::uint8 v) {
        const double s = double(v) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Weighted sum of the linear channels. White gives 1.0 and black gives 0.0.
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

double contrast(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour always goes on top, so the order of the arguments does not matter. Black
    // on white gives (1.0 + 0.05) / (0.0 + 0.05) = 21, and identical colours give 1.
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}

// Returns the first Label child of the slider, which is the slider's value box, or null when the
// slider has no text box.
juce::Label* valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

// The value as drawn in the window: the contrast of the text's strongest
// pixel with the box's background, read from a corner of the box.
double drawnValueContrast(const juce::Image& shot, juce::Component& window, juce::Label& box)
{
    // The snapshot covers the whole window, so the box's bounds are mapped into window coordinates
    // before pixels are read.
    const auto area = window.getLocalArea(&box, box.getLocalBounds());
    // The pixel one step in from the box's top-left corner stands for the background, on the
    // assumption that the text never reaches that corner.
    const auto background = shot.getPixelAt(area.getX() + 1, area.getY() + 1);
    // Starts at 1.0, the contrast of a colour with itself, so an empty or uniform box scores 1.
    // Every pixel of the box is scanned, which keeps the result between 1 and 21.
    double best = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax(best, contrast(shot.getPixelAt(x, y), background));
    return best;
}

//==============================================================================
class DSPEditorWindowTest : public ::testing::Test
{
protected:
    // One virtual console serves the whole suite: it is connected before the first test and
    // released after the last, so every test has to return it to a known state.
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    // Each test gets a fresh settings instance in its own temporary config folder, a light
    // appearance, and a console reset to the second product identity, firmware release 0x0212,
    // edit mode on and audio stopped.
    void SetUp() override
    {
        // The instance is deleted before the environment changes, so the next getInstance call,
        // inside setAppearance, runs after the new config home is set.
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("dspeditor");
        // The last argument 1 overwrites any XDG_CONFIG_HOME left by an earlier test.
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        setAppearance(false);
        console->setNormalIdentity(VirtualConsole::Identity::secondProduct);
        console->setFirmwareRelease(0x0212);
        console->setEffectsEditModeFromPanel(true);
        console->setAudioPlaying(false);
    }

    void TearDown() override
    {
        // Main is destroyed first, while the console is still plugged in. The console is then
        // unplugged, and the pump lets the disconnection go through.
        main.reset();
        // Some tests unplug the console themselves, so unplugging happens only when it is still
        // connected.
        if (console->isPluggedIn())
            console->unplug();
        pumpFor(50);
        setAppearance(false);
    }

    static void setAppearance(bool dark)
    {
        // Writes both the stored preference and the palette's live mode, so new components and the
        // settings file agree.
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", dark ? "DarkMode" : "LightMode");
        Palette::setDarkMode(dark);
    }

    void makeMain(bool windowWasOpen)
    {
        // The flag is stored before MainComponent exists; the first test shows that it decides
        // whether the window opens by itself when a console connects.
        Settings::getInstance()->setDspWindowOpen(windowWasOpen);
        main = std::make_unique<MainComponent>(&callbacks);
    }

    void plugIn(VirtualConsole::Identity identity = VirtualConsole::Identity::secondProduct)
    {
        console->plugIn(identity);
        // Waits up to 4 s for polling, then 400 ms more for the first exchanges. ASSERT_TRUE here
        // returns only from this helper, not from the calling test.
        ASSERT_TRUE(pumpUntil([&] { return main->isDevicePollingActive(); }, 4000));
        pumpFor(400);
    }

    // A console plugged in, the window open and in edit mode.
    void openWindow()
    {
        // Passing true makes the window open by itself once the console connects.
        makeMain(true);
        plugIn();
        ASSERT_TRUE(pumpUntil([&] { return window().isOnDesktopAndVisible(); }, 3000));
        // The window counts as ready once the edit-mode notice has gone.
        ASSERT_TRUE(pumpUntil([&] { return ! content().getNotice().isVisible(); }, 3000));
    }

    static PodcastComms& hub() { return *PodcastComms::getInstance(); }
    DSPEditorWIndow& window() { return main->getEffectsWindow(); }
    DSPMainComponent& content() { return window().getContent(); }

    // Reads the value straight from the virtual console's memory, with the channel converted to
    // wire numbering, so it checks what reached the device and not the application's model.
    static int consoleValue(int channel, int index)
    {
        const auto raw = console->getEffectsBlock(EffectsChannels::toWire(channel));
        EffectsBlock block {};
        std::copy(raw.begin(), raw.end(), block.begin());
        return getParameterValue(block, index);
    }

    static void setConsoleBlock(int channel, const EffectsBlock& block)
    {
        // The raw block is 48 bytes, and copying the whole EffectsBlock into it requires
        // EffectsBlock to be no longer than that.
        std::array<juce::uint8, 48> raw {};
        std::copy(block.begin(), block.end(), raw.begin());
        console->setEffectsBlock(EffectsChannels::toWire(channel), raw);
    }

    static EffectsBlock consoleBlock(int channel)
    {
        const auto raw = console->getEffectsBlock(EffectsChannels::toWire(channel));
        EffectsBlock block {};
        std::copy(raw.begin(), raw.end(), block.begin());
        return block;
    }

    // A whole block of a channel's defaults with some values changed.
    static EffectsBlock blockWith(int channel, const std::vector<ParameterChange>& changes)
    {
        // Starts from the initial record the hub builds for that channel, so every other parameter
        // keeps that record's values.
        auto block = hub().effects.makeInitialRecord(channel).block;
        for (const auto& c : changes)
            setParameterValue(block, c.index, c.value);
        return block;
    }

    // Puts values on the console through the hub and lets the edit hold pass.
    void setOnConsole(int channel, const std::vector<ParameterChange>& changes)
    {
        hub().setChannelParameters(channel, changes);
        // Every change must match at once; a single value that never arrives keeps the predicate
        // false until the 3 s timeout fails the assertion.
        ASSERT_TRUE(pumpUntil([&] {
            for (const auto& c : changes)
                if (consoleValue(channel, c.index) != c.value)
                    return false;
            return true;
        }, 3000));
        pumpFor(PodcastComms::kEditHoldMs + 100);
    }

    // Static because it is shared by the suite and set in SetUpTestSuite; it is defined outside
    // the class below.
    static std::shared_ptr<VirtualConsole> console;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
    std::unique_ptr<MainComponent> main;
};

std::shared_ptr<VirtualConsole> DSPEditorWindowTest::console;
} // namespace

//==============================================================================
TEST_F(DSPEditorWindowTest, OpensByItselfOnlyForACurrentConsoleUnderTheSecondProductId)
{
    struct Case
    {
        const char* what;
        bool wasOpen;
        VirtualConsole::Identity identity;
        juce::uint16 release;
        bool opens;
    };
    // Each row changes exactly one condition from the first row, and only the first row opens the
    // window.
    const Case cases[] = {
        { "second product, current firmware", true, VirtualConsole::Identity::secondProduct, 0x0212, true },
        { "first product", true, VirtualConsole::Identity::firstProduct, 0x0212, false },
        { "outdated firmware", true, VirtualConsole::Identity::secondProduct, 0x0200, false },
        { "closed last time", false, VirtualConsole::Identity::secondProduct, 0x0212, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The release is set before plug-in, so the console reports it when it connects.
        console->setFirmwareRelease(c.release);
        makeMain(c.wasOpen);
        EXPECT_FALSE(window().isOnDesktopAndVisible()) << "never shown at construction";
        console->plugIn(c.identity);
        // Waits for the connection itself, which every case reaches, rather than for the window.
        // It then allows 600 ms for the window to appear or stay hidden.
        ASSERT_TRUE(pumpUntil([] { return DeviceManager::getInstance()->protocol != nullptr
                                          && DeviceManager::getInstance()->protocol->isConnected(); }, 4000));
        pumpFor(600);
        EXPECT_EQ(window().isOnDesktopAndVisible(), c.opens);

        // Each case ends unplugged with main destroyed, so the next case starts from construction
        // again.
        console->unplug();
        EXPECT_TRUE(pumpUntil([&] { return ! window().isOnDesktopAndVisible(); }, 3000)) << "closes when the console goes";
        main.reset();
        pumpFor(100);
    }
}

TEST_F(DSPEditorWindowTest, CloseButtonStoresFalseAndQuittingWithTheWindowOpenStoresTrue)
{
    openWindow();
    ASSERT_NE(window().getCloseButton(), nullptr);
    // The click goes through the window's peer, like a user's click on the close button.
    click(*window().getCloseButton());
    EXPECT_FALSE(window().isOnDesktopAndVisible());
    EXPECT_FALSE(Settings::getInstance()->getDspWindowOpen());
    EXPECT_EQ(Settings::getInstance()->getUserSettings()->getValue("PAD MODES"), "L,L,L,L,L,L,L,L");

    // After a reconnection, the window stays closed because the close stored false.
    console->unplug();
    pumpFor(400);
    plugIn();
    pumpFor(400);
    EXPECT_FALSE(window().isOnDesktopAndVisible()) << "a closed window stays closed on reconnection";

    // Shown on request; the state is read before destruction so it can be compared with what
    // quitting stores.
    main->showEffectsWindow(true, true);
    EXPECT_TRUE(window().isOnDesktopAndVisible());
    const auto state = window().getWindowStateAsString();
    // Destroying main stands in for quitting the application and writes the open flag and
    // DSPWinPos.
    main.reset();
    EXPECT_TRUE(Settings::getInstance()->getDspWindowOpen()) << "quitting with the window open remembers it";
    EXPECT_EQ(Settings::getInstance()->getUserSettings()->getValue("DSPWinPos"), state);
}

TEST_F(DSPEditorWindowTest, StoredPositionIsUsedOnlyForTheWindowsOwnHeight)
{
    // The stored string holds x, y, width and height; a height of 418 matches the window's own
    // height, so the whole rectangle is used.
    Settings::getInstance()->getUserSettings()->setValue("DSPWinPos", "37 45 600 418");
    makeMain(false);
    EXPECT_EQ(window().getBounds(), juce::Rectangle<int>(37, 45, 600, 418));
    // The content gets 390 of the window's 418 pixels.
    EXPECT_EQ(content().getBounds().getHeight(), 390);
    main.reset();

    // A stored height of 500 differs from the window's height, so the stored position is ignored
    // and the window keeps its own height of 418.
    Settings::getInstance()->getUserSettings()->setValue("DSPWinPos", "37 45 600 500");
    makeMain(false);
    EXPECT_NE(window().getPosition(), juce::Point<int>(37, 45)) << "another height: centred";
    EXPECT_EQ(window().getHeight(), 418);
}

TEST_F(DSPEditorWindowTest, EditModeOffShowsTheNoticeAndTurningItOnAtTheConsoleRestores)
{
    openWindow();
    auto& editor = content().getCompressorEditor();
    // The console leaves edit mode from its own panel, without any action in the window.
    console->setEffectsEditModeFromPanel(false);
    ASSERT_TRUE(pumpUntil([&] { return content().getNotice().isVisible(); }, 2000));
    // While the notice shows, every slider is hidden through alpha 0 and set to 0.
    for (int r = 0; r < editor.getNumSliderRows(); ++r)
    {
        EXPECT_EQ(editor.getSlider(r)->getAlpha(), 0.0f);
        EXPECT_EQ(editor.getSlider(r)->getValue(), 0.0) << "every slider reads 0";
    }
    EXPECT_EQ(content().getTabButton(0).getAlpha(), 0.0f);
    EXPECT_EQ(content().getChannelButton(0).getAlpha(), 0.0f);
    EXPECT_FALSE(content().getEditModeToggle().getToggleState());
    EXPECT_FALSE(content().getProcessingToggle().isVisible());
    saveSnapshot(window(), "effects-notice-light");

    // Turning edit mode back on at the console is enough: the window hides the notice without any
    // click.
    console->setEffectsEditModeFromPanel(true);
    ASSERT_TRUE(pumpUntil([&] { return ! content().getNotice().isVisible(); }, 2000)) << "no click needed";
    EXPECT_EQ(editor.getSlider(0)->getAlpha(), 1.0f);
    EXPECT_EQ(content().getChannelButton(0).getAlpha(), 1.0f);
    EXPECT_TRUE(content().getProcessingToggle().isVisible());
    ASSERT_TRUE(pumpUntil([&] { return editor.getSlider(0)->getValue() > 0.0; }, 3000)) << "values come back from the console";

    // The switch asks the console; the window changes when the console says so.
    click(content().getEditModeToggle());
    // Clicking the toggle changes the console first; the notice follows only when the console
    // reports that edit mode is off.
    ASSERT_TRUE(pumpUntil([] { return ! console->getEffectsEditMode(); }, 2000));
    EXPECT_TRUE(pumpUntil([&] { return content().getNotice().isVisible(); }, 2000));
}

TEST_F(DSPEditorWindowTest, MasterShowsOnlyTheCompressorAndMicrophonesReturnToTheirLastTab)
{
    openWindow();
    // Tab 1 is the noise gate editor, as the screenshot names further down show.
    click(content().getTabButton(1));
    EXPECT_EQ(content().getCurrentTab(), 1);
    EXPECT_TRUE(content().getEditor(1).isVisible());

    // Channel button 4 selects the master, which the hub also records as its selected channel.
    click(content().getChannelButton(4));
    EXPECT_EQ(content().getSelectedChannel(), 4);
    EXPECT_EQ(hub().selectedChannel.load(), 4);
    // The master hides tabs 0 to 4 and shows only tab 5 and the compressor editor, with a two-bar
    // level meter and no processing toggle.
    for (int t = 0; t < 5; ++t)
        EXPECT_FALSE(content().getTabButton(t).isVisible()) << "tab " << t;
    EXPECT_TRUE(content().getTabButton(5).isVisible());
    EXPECT_FALSE(content().getProcessingToggle().isVisible());
    EXPECT_TRUE(content().getCompressorEditor().isVisible());
    EXPECT_EQ(content().getCompressorEditor().getChannel(), 4);
    EXPECT_TRUE(content().getCompressorEditor().getLevelMeter().twoBars);

    // Going back to a microphone channel restores tab 1, the tab chosen before the master was
    // selected.
    click(content().getChannelButton(2));
    EXPECT_EQ(content().getCurrentTab(), 1) << "back to the tab last chosen for a microphone";
    EXPECT_TRUE(content().getEditor(1).isVisible());
    EXPECT_FALSE(content().getCompressorEditor().isVisible());
    EXPECT_TRUE(content().getProcessingToggle().isVisible());
}

TEST_F(DSPEditorWindowTest, SliderDraggedWithTheMouseReachesTheConsole)
{
    openWindow();
    click(content().getTabButton(1));
    auto& gate = content().getEditor(1);
    auto* slider = gate.getSlider(0);
    // Row 0 of the gate editor must be its threshold, or the drag would check the wrong parameter.
    ASSERT_EQ(gate.parameterOfRow(0), kGateThreshold);
    ASSERT_TRUE(slider->isEnabled());
    const int before = consoleValue(0, kGateThreshold);

    drag(*slider, 60, 188); // along the track, right of the value box
    // Taken right after the release, so the time the console takes to receive the value can be
    // measured.
    const auto released = juce::Time::getMillisecondCounter();
    // The model changes during the drag; the console is then expected to catch up to the same
    // value.
    const int inModel = getParameterValue(hub().effects.getChannelEffects(0), kGateThreshold);
    EXPECT_NE(inModel, before);
    ASSERT_TRUE(pumpUntil([&] { return consoleValue(0, kGateThreshold) == inModel; }, 2000));
    EXPECT_LT(juce::Time::getMillisecondCounter() - released, 500u) << "sent 25 ms after the last move";
}

TEST_F(DSPEditorWindowTest, TypedValueIsReadBackInTheParametersUnits)
{
    openWindow();
    auto& comp = content().getCompressorEditor();
    auto* slider = comp.getSlider(0);
    auto* box = valueBoxOf(*slider);
    ASSERT_NE(box, nullptr);
    click(*box);
    // Clicking the value box must turn it into a text editor that takes keyboard focus.
    auto* editor = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE(editor, nullptr) << "a click on the value box opens the value for typing";
    editor->selectAll();
    auto* peer = slider->getPeer();
    // Each character goes to the window's peer as a key press, which delivers it to the focused
    // text editor.
    for (auto c : juce::String("-20.5dB"))
        peer->handleKeyPress(juce::KeyPress(0, juce::ModifierKeys(), c));
    // Return commits the typed text, so the slider converts it through its value-from-text
    // function.
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    pumpFor(20);

    // Compressor threshold is stored in tenths of a dB: typing -20.5dB gives -205, and the text
    // reads back the same.
    EXPECT_EQ(getParameterValue(hub().effects.getChannelEffects(0), kCompThreshold), -205);
    EXPECT_EQ(slider->getTextFromValue(slider->getValue()), "-20.5dB");
    EXPECT_TRUE(pumpUntil([] { return consoleValue(0, kCompThreshold) == -205; }, 2000));
}

TEST_F(DSPEditorWindowTest, StepButtonRepeatsWhileHeldAndStopsAtTheEnd)
{
    openWindow();
    auto& comp = content().getCompressorEditor();
    // Release starts at 1990 and threshold at -400, so one step from each end can be checked.
    setOnConsole(0, { { kCompRelease, 1990 }, { kCompThreshold, -400 } });
    // Refreshes the editor from the new model values, since setOnConsole changes the model through
    // the hub and not through the editor.
    comp.effectsChanged(false);
    ASSERT_TRUE(comp.getUpButton(kReleaseRow)->isEnabled());

    // One click moves release from 1990 to 2000, which the assertions treat as the top, so this
    // step is 10.
    click(*comp.getUpButton(kReleaseRow));
    EXPECT_EQ(getParameterValue(hub().effects.getChannelEffects(0), kCompRelease), 2000);
    EXPECT_FALSE(comp.getUpButton(kReleaseRow)->isEnabled()) << "at the end the up button disables itself";
    EXPECT_TRUE(comp.getDownButton(kReleaseRow)->isEnabled());
    EXPECT_TRUE(pumpUntil([&] { return consoleValue(0, kCompRelease) == 2000; }, 2000));

    // Held for a second: repeats at 300 ms and then every 140 ms, plus the release.
    click(*comp.getUpButton(0), 1000);
    // Threshold steps by one per click, as the revert test's three clicks from -100 to -103 show,
    // so the offset from -400 counts the steps. The press, the repeats at 300, 440, 580, 720 and
    // 860 ms, and timer lateness keep the count between 5 and 8.
    const int steps = getParameterValue(hub().effects.getChannelEffects(0), kCompThreshold) + 400;
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 8);
}

TEST_F(DSPEditorWindowTest, ProcessingOffDisablesEveryControlInEveryEditor)
{
    openWindow();
    // Processing is switched on first, so the click below turns it off rather than on.
    setOnConsole(0, { { kAllProcessing, 1 } });
    ASSERT_TRUE(pumpUntil([&] { return content().getProcessingToggle().getToggleState(); }, 2000));
    click(content().getProcessingToggle());
    EXPECT_EQ(getParameterValue(hub().effects.getChannelEffects(0), kAllProcessing), 0);
    EXPECT_TRUE(pumpUntil([] { return consoleValue(0, kAllProcessing) == 0; }, 2000));

    // Each editor is checked in turn, with its tab selected so it is visible.
    for (int tab : { 3, 0, 1, 2, 4 })
    {
        click(content().getTabButton(tab));
        auto& editor = content().getEditor(tab);
        ASSERT_TRUE(editor.isVisible());
        SCOPED_TRACE(tab);
        for (int r = 0; r < editor.getNumSliderRows(); ++r)
        {
            EXPECT_FALSE(editor.getSlider(r)->isEnabled());
            EXPECT_FALSE(editor.getUpButton(r)->isEnabled());
            EXPECT_FALSE(editor.getDownButton(r)->isEnabled());
        }
        // Only the first enable switch of each editor is checked.
        EXPECT_FALSE(editor.getEnableSwitch(0)->isEnabled());
        EXPECT_FALSE(editor.getRevertButton().isEnabled());
        EXPECT_FALSE(editor.getDefaultButton().isEnabled());
    }
    // Turning processing back on re-enables the controls, checked here on the exciter's first
    // slider.
    click(content().getProcessingToggle());
    EXPECT_TRUE(content().getEditor(4).getSlider(0)->isEnabled());
}

TEST_F(DSPEditorWindowTest, SetToDefaultOnTheMasterSendsTheMasterDefaults)
{
    openWindow();
    // Every value is moved away from the defaults asserted below, so a reset is visible on each
    // parameter; only the compressor parameters 13 to 17 and parameter 25 are set on the master.
    setOnConsole(EffectsChannels::master, { { kCompThreshold, -300 }, { 14, 55 }, { 15, 40 }, { kCompRelease, 500 }, { kCompGain, 20 }, { 25, 0 } });
    // Sent separately, after the compressor values have settled.
    setOnConsole(EffectsChannels::master, { { kAllProcessing, 0 } });
    click(content().getChannelButton(4));
    auto& comp = content().getCompressorEditor();
    ASSERT_TRUE(comp.getDefaultButton().isEnabled()) << "the master has no processing switch: it stays editable";
    EXPECT_FALSE(comp.getSlider(0)->isEnabled()) << "but follows its own enable";

    click(comp.getDefaultButton());
    ASSERT_TRUE(answerAlert("OK"));
    // The master's default values, as index and value pairs, expected on the console after
    // confirmation.
    const std::pair<int, int> expected[] = { { 13, -150 }, { 14, 30 }, { 15, 10 }, { 16, 960 }, { 17, 70 }, { 25, 1 } };
    EXPECT_TRUE(pumpUntil([&] {
        for (const auto& [index, value] : expected)
            if (consoleValue(EffectsChannels::master, index) != value)
                return false;
        return true;
    }, 3000));
    for (const auto& [index, value] : expected)
        EXPECT_EQ(consoleValue(EffectsChannels::master, index), value) << "index " << index;

    // "Cancel" changes nothing.
    setOnConsole(EffectsChannels::master, { { kCompThreshold, -310 } });
    click(comp.getDefaultButton());
    ASSERT_TRUE(answerAlert("Cancel"));
    // Gives any unwanted send 200 ms to reach the console before the check.
    pumpFor(200);
    EXPECT_EQ(consoleValue(EffectsChannels::master, kCompThreshold), -310);
}

TEST_F(DSPEditorWindowTest, RevertAfterAChannelSwitchRestoresThatChannelsValues)
{
    openWindow();
    setOnConsole(0, { { kCompThreshold, -250 } });
    setOnConsole(1, { { kCompThreshold, -100 } });
    click(content().getChannelButton(1));
    auto& comp = content().getCompressorEditor();
    // Selecting channel 1 takes the console's -100 as its revert point.
    EXPECT_EQ(getParameterValue(comp.getRevertPoint(), kCompThreshold), -100);

    // Three single steps take channel 1 from -100 to -103.
    for (int i = 0; i < 3; ++i)
        click(*comp.getDownButton(0));
    EXPECT_TRUE(pumpUntil([] { return consoleValue(1, kCompThreshold) == -103; }, 2000));

    click(comp.getRevertButton());
    ASSERT_TRUE(answerAlert("OK"));
    EXPECT_TRUE(pumpUntil([] { return consoleValue(1, kCompThreshold) == -100; }, 2000));
    // Reverting channel 1 leaves channel 0 at its own -250.
    EXPECT_EQ(consoleValue(0, kCompThreshold), -250);
}

TEST_F(DSPEditorWindowTest, LoadedPresetShowsInTheEditorsAndBecomesTheRevertPoint)
{
    openWindow();
    EffectsPresetFile::ChannelBlocks blocks {};
    // Four blocks, one per channel index 0 to 3, each from that channel's initial record, with
    // only channel 0 changed.
    for (int c = 0; c < 4; ++c)
        blocks[(size_t) c] = hub().effects.makeInitialRecord(c).block;
    setParameterValue(blocks[0], kCompThreshold, -333);
    setParameterValue(blocks[0], kCompGain, 12);
    const auto file = TestSupport::makeTempFolder("dsp-preset").getChildFile("voice.mvxFX");
    ASSERT_TRUE(EffectsPresetFile::writeFile(file, hub().effects, blocks));

    // Loaded directly through EffectsPresetFile, without going through the menu.
    ASSERT_EQ(EffectsPresetFile::load(hub(), file), EffectsPresetFile::LoadResult::applied);
    auto& comp = content().getCompressorEditor();
    // Sliders hold normalised positions, so the expected position is converted from the device
    // value -333.
    const double expected = hub().effects.deviceToNormalised(0, kCompThreshold, -333);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(comp.getSlider(0)->getValue() - expected) < 1e-9
                                       && getParameterValue(comp.getRevertPoint(), kCompThreshold) == -333; }, 4000))
        << "the editors refresh and take the preset as their revert point";
    EXPECT_TRUE(pumpUntil([] { return consoleValue(0, kCompGain) == 12; }, 2000));
    EXPECT_TRUE(main->isDevicePollingActive()) << "polling resumed after the load";
}

TEST_F(DSPEditorWindowTest, MetersMoveWhileTheConsolePlays)
{
    openWindow();
    auto& comp = content().getCompressorEditor();
    console->setAudioPlaying(true);

    // The extremes start at sentinels (1000 and -1000), so the first reading replaces both; the
    // loop needs the level to swing more than 4, a reduction deeper than 0.5, and more than 60
    // history entries.
    float deepestReduction = 0.0f;
    int lowest = 1000, highest = -1000;
    ASSERT_TRUE(pumpUntil([&] {
        deepestReduction = std::max(deepestReduction, comp.getGainMeter().reduction);
        lowest = std::min(lowest, comp.getLevelMeter().level);
        highest = std::max(highest, comp.getLevelMeter().level);
        return comp.getGraph().getHistory().size() > 60 && highest - lowest > 4 && deepestReduction > 0.5f;
    }, 5000)) << "levels " << lowest << ".." << highest << ", reduction " << deepestReduction;
    EXPECT_GT(comp.getLevelMeter().peak, -90.0f);
    // A curve longer than the graph's width shows a line drawn across it, and the history holds no
    // more entries than the graph has pixels of width.
    EXPECT_GT(comp.getGraph().getCurve().getLength(), (float) comp.getGraph().getWidth()) << "the curve is one line across the graph";
    EXPECT_LE(comp.getGraph().getHistory().size(), (size_t) comp.getGraph().getWidth());
    // What the compressor takes away can only bring the level down.
    bool reduced = false;
    for (const auto& entry : comp.getGraph().getHistory())
    {
        EXPECT_LE(entry.output, entry.input + 0.001f) << "the trace after reduction lies under the input";
        EXPECT_LE(entry.reduction, 0.0f);
        // At least one entry must lie more than 0.5 below its input, so the test fails if the
        // compressor never reduced anything.
        reduced = reduced || entry.output < entry.input - 0.5f;
    }
    EXPECT_TRUE(reduced);
    saveSnapshot(window(), "effects-meters-light");

    console->setAudioPlaying(false);
    // Once audio stops, the gain meter has to return to exactly 0.
    EXPECT_TRUE(pumpUntil([&] { return comp.getGainMeter().reduction == 0.0f; }, 2000)) << "no reduction clears the meter";
}

TEST_F(DSPEditorWindowTest, EditorsLabelTheirRowsAsTheConsoleNamesThem)
{
    // No console is needed: labels and row mapping exist from construction.
    makeMain(false);
    auto& gate = content().getEditor(1);
    // Each row label, paired with the parameter index the row edits.
    const std::pair<const char*, int> gateRows[] = { { "Threshold", 1 }, { "Attack", 2 }, { "Hold", 3 }, { "Release", 4 }, { "Range", 5 } };
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_EQ(gate.getLabel(r)->getText(), gateRows[r].first);
        EXPECT_EQ(gate.parameterOfRow(r), gateRows[r].second);
    }
    auto& exciter = content().getEditor(4);
    EXPECT_EQ(exciter.getLabel(3)->getText(), "Tune");
    EXPECT_EQ(exciter.parameterOfRow(3), 23);
    EXPECT_EQ(exciter.getLabel(4)->getText(), "Drive");
    EXPECT_EQ(exciter.parameterOfRow(4), 22);
    // Tune, on parameter 23, sits above Drive, on 22, even though the index order is the reverse.
    EXPECT_LT(exciter.getSlider(3)->getY(), exciter.getSlider(4)->getY()) << "Tune above Drive";
    EXPECT_GT(exciter.getSlider(3)->getX(), exciter.getSlider(0)->getX()) << "in the second column";
}

TEST_F(DSPEditorWindowTest, ScreenshotsOfEveryEditorLightAndDark)
{
    for (bool dark : { false, true })
    {
        setAppearance(dark);
        openWindow();
        main->applyTheme();
        // Every channel at its defaults, whatever earlier tests left on the console.
        for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
        {
            std::vector<ParameterChange> defaults;
            for (int index = 0; index < EffectsParameters::numParameters; ++index)
                if (channel != EffectsChannels::master || (index >= kCompThreshold && index <= kCompGain) || index == 25)
                    defaults.push_back({ index, hub().effects.getDefaultValue(index, channel) });
            setOnConsole(channel, defaults);
        }
        console->setAudioPlaying(true);
        const juce::String mode = dark ? "dark" : "light";
        {
            // The colours the window and editors are specified with.
            const auto shot = window().createComponentSnapshot(window().getLocalBounds());
            // Maps a point in a component's own coordinates to the matching pixel of the window
            // snapshot.
            const auto at = [&](juce::Component& c, int x, int y) {
                const auto p = window().getLocalPoint(&c, juce::Point<int>(x, y));
                return shot.getPixelAt(p.x, p.y);
            };
            // Exact pixel colours at fixed points, compared with fixed ARGB values for each
            // appearance.
            EXPECT_EQ(at(content().getCompressorEditor(), 300, 20), juce::Colour(dark ? 0xff262626 : 0xffebebeb)) << mode;
            EXPECT_EQ(at(content(), 320, 38), juce::Colour(dark ? 0xff474747 : 0xffbfbfbf)) << mode;
            EXPECT_EQ(at(content().getCompressorEditor().getLevelMeter(), 5, 1), juce::Colours::black) << mode;
        }
        const char* names[] = { "hipass", "noisegate", "deesser", "compressor", "exciter" };
        // The compressor tab comes last and gets 1500 ms rather than 150, with audio playing,
        // before its screenshot.
        for (int tab : { 0, 1, 2, 4, 3 })
        {
            click(content().getTabButton(tab));
            pumpFor(tab == 3 ? 1500 : 150);
            saveSnapshot(window(), juce::String("effects-") + names[tab] + "-" + mode);
        }
        click(content().getChannelButton(4));
        pumpFor(1500);
        saveSnapshot(window(), "effects-master-" + mode);

        console->setEffectsEditModeFromPanel(false);
        ASSERT_TRUE(pumpUntil([&] { return content().getNotice().isVisible(); }, 2000));
        pumpFor(100);
        saveSnapshot(window(), "effects-notice-" + mode);
        console->setEffectsEditModeFromPanel(true);
        console->setAudioPlaying(false);
        main.reset();
        console->unplug();
        pumpFor(200);
    }
}

TEST_F(DSPEditorWindowTest, PresetLoadedThroughTheMenuKeepsWhatThePresetDoesNotCarry)
{
    openWindow();
    click(content().getChannelButton(1));
    ASSERT_EQ(hub().selectedChannel.load(), 1);
    // The reverb was switched on at the console; the application has not read channel 2.
    const auto onConsole = blockWith(2, { { kReverbEnable, 1 }, { kReverbSend, 64 }, { kCompThreshold, -111 } });
    setConsoleBlock(2, onConsole);

    EffectsPresetFile::ChannelBlocks blocks {};
    for (int c = 0; c < 4; ++c)
        blocks[(size_t) c] = blockWith(c, { { kCompThreshold, -333 }, { kReverbSend, 12 } });
    const auto folder = TestSupport::makeTempFolder("dsp-menu-preset");
    ASSERT_TRUE(EffectsPresetFile::writeFile(folder.getChildFile("voice.mvxFX"), hub().effects, blocks));
    // Makes the load dialog open in the folder that holds the preset.
    Settings::getInstance()->setLastLoadPosition(folder);

    // The window's menu, then "Load Effects Preset...", by keyboard.
    ASSERT_NE(window().getMaximiseButton(), nullptr);
    // In this window, the maximise button opens the preset menu.
    click(*window().getMaximiseButton());
    auto* menu = waitForModal<juce::Component>();
    ASSERT_NE(menu, nullptr) << "the preset menu opens";
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
    {
        menu->getPeer()->handleKeyPress(juce::KeyPress(key));
        pumpFor(30);
    }

    auto* dialog = waitForModal<juce::FileChooserDialogBox>();
    ASSERT_NE(dialog, nullptr) << "the load dialog opens";
    // The dialog opens in the preset's folder: pick the file in its list, then "Open".
    auto* list = findChild<juce::FileListComponent>(*dialog, [](juce::FileListComponent&) { return true; });
    ASSERT_NE(list, nullptr);
    // Waits until the list shows exactly one row, the preset file, before clicking it.
    ASSERT_TRUE(pumpUntil([&] { return list->getNumRowsOnScreen() > 0 && list->getComponentForRowNumber(0) != nullptr
                                       && list->getModel()->getNumRows() == 1; }, 3000));
    click(*list->getComponentForRowNumber(0));
    auto* open = findChild<juce::TextButton>(*dialog, [](juce::TextButton& b) { return b.getButtonText() == "Open"; });
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return open->isEnabled(); }, 2000)) << "a file is chosen";
    click(*open);

    // Channel 2 takes the preset's threshold and send while keeping the reverb enable the console
    // already had; channel 1, which is selected, also takes -333.
    ASSERT_TRUE(pumpUntil([] { return consoleValue(2, kCompThreshold) == -333; }, 4000)) << "the preset reached channel 2";
    EXPECT_EQ(consoleValue(2, kReverbEnable), 1) << "the reverb the preset does not carry stays on";
    EXPECT_EQ(consoleValue(2, kReverbSend), 12);
    EXPECT_EQ(consoleValue(1, kCompThreshold), -333);
    EXPECT_TRUE(pumpUntil([&] { return main->isDevicePollingActive(); }, 3000));
}

TEST_F(DSPEditorWindowTest, ChannelSwitchedRightAfterAnEditShowsAndSendsThatChannelsOwnValues)
{
    openWindow();
    auto& comp = content().getCompressorEditor();
    // Channel 3 on the console differs from its initial record in five parameters, which the
    // application has not read.
    const auto onConsole = blockWith(3, { { kCompThreshold, -444 }, { kCompRatio, 55 }, { kCompGain, 33 },
                                          { kReverbEnable, 1 }, { kReverbSend, 71 } });
    setConsoleBlock(3, onConsole);
    click(content().getChannelButton(1));
    pumpFor(100);

    // An edit on channel 1, followed within 200 ms by a switch to channel 3.
    click(*comp.getDownButton(0)); // an edit on channel 1
    const auto edited = juce::Time::getMillisecondCounter();
    click(content().getChannelButton(3));
    ASSERT_LT(juce::Time::getMillisecondCounter() - edited, 200u);

    EXPECT_NEAR(comp.getSlider(0)->getValue(), hub().effects.deviceToNormalised(3, kCompThreshold, -444), 1e-9)
        << "channel 3 shows what the console holds";
    EXPECT_NEAR(comp.getSlider(kRatioRow)->getValue(), hub().effects.deviceToNormalised(3, kCompRatio, 55), 1e-9);
    // The revert point for channel 3 is exactly the block the console holds.
    EXPECT_EQ(comp.getRevertPoint(), onConsole);

    // Earlier traffic is cleared so that only requests caused by the next click are examined.
    console->clearRequests();
    click(*comp.getDownButton(0));
    auto expected = onConsole;
    setParameterValue(expected, kCompThreshold, -445);
    // One step down moves threshold from -444 to -445, and every other byte must stay as the
    // console had it.
    ASSERT_TRUE(pumpUntil([&] { return consoleBlock(3) == expected; }, 2000)) << "only the clicked value changed";
    for (const auto& r : console->getRequests())
    {
        // Each recorded request with these direction and parameter values must carry exactly the
        // expected block in its first bytes.
        if (r.direction == 0 && r.parameters[0] == 23 && r.parameters[1] == 3)
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.data.begin()))
                << "no block but the console's own, with the click, went to channel 3";
    }

    // Clicking the channel already selected takes no new revert point.
    click(content().getChannelButton(3));
    EXPECT_EQ(comp.getRevertPoint(), onConsole);
}

TEST_F(DSPEditorWindowTest, RangeArrowsStepTheValueShownAtBothEnds)
{
    openWindow();
    click(content().getTabButton(1));
    auto& gate = content().getEditor(1);
    ASSERT_EQ(gate.parameterOfRow(kGateRangeRow), kGateRange);
    struct Case
    {
        int value;
        bool upEnabled, downEnabled;
        bool clickUp;
        int after;
    };
    // Both ends and a middle value, each with which arrows are enabled and which one is clicked.
    const Case cases[] = {
        { 0, true, false, true, 1 },        // 0.0dB: only up, to 0.1dB
        { 1000, false, true, false, 999 },  // 100.0dB: only down, to 99.9dB
        { 500, true, true, true, 501 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The gate enable and processing are switched on so that only the value decides which
        // arrows are enabled.
        setOnConsole(0, { { kGateRange, c.value }, { kNoiseGateEnable, 1 }, { kAllProcessing, 1 } });
        gate.effectsChanged(false);
        auto* slider = gate.getSlider(kGateRangeRow);
        ASSERT_TRUE(pumpUntil([&] { return std::abs(slider->getValue() - hub().effects.deviceToNormalised(0, kGateRange, c.value)) < 1e-9; }, 2000));
        EXPECT_EQ(gate.getUpButton(kGateRangeRow)->isEnabled(), c.upEnabled);
        EXPECT_EQ(gate.getDownButton(kGateRangeRow)->isEnabled(), c.downEnabled);

        click(c.clickUp ? *gate.getUpButton(kGateRangeRow) : *gate.getDownButton(kGateRangeRow));
        EXPECT_EQ(getParameterValue(hub().effects.getChannelEffects(0), kGateRange), c.after);
        // The value box shows the stored value divided by 10 with one decimal, then dB: 501 reads
        // 50.1dB.
        EXPECT_EQ(slider->getTextFromValue(slider->getValue()), juce::String(c.after / 10.0, 1) + "dB");
        EXPECT_TRUE(pumpUntil([&] { return consoleValue(0, kGateRange) == c.after; }, 2000));
        // The hold passes before the next case puts a new value on the console.
        pumpFor(PodcastComms::kEditHoldMs + 100);
    }
}

TEST_F(DSPEditorWindowTest, CompressorWithMakeUpGainAndMovingMetersLightAndDark)
{
    for (bool dark : { false, true })
    {
        setAppearance(dark);
        openWindow();
        main->applyTheme();
        auto& comp = content().getCompressorEditor();
        setOnConsole(0, { { kCompThreshold, -300 }, { kCompRatio, 40 }, { 15, 10 }, { kCompRelease, 220 }, { kCompGain, 45 },
                          { 25, 1 }, { kAllProcessing, 1 } });
        comp.effectsChanged(false);
        ASSERT_TRUE(comp.getGraph().isEnabled());
        // Gain is stored in tenths of a dB: 45 gives 4.5 dB of make-up gain on the graph.
        EXPECT_FLOAT_EQ(comp.getGraph().makeUp, 4.5f) << "CompGain 45 is 4.5 dB of make-up gain";

        console->setAudioPlaying(true);
        // More than 150 history entries and a reduction deeper than 0.5 are required before the
        // screenshots.
        ASSERT_TRUE(pumpUntil([&] { return comp.getGraph().getHistory().size() > 150 && comp.getGainMeter().reduction > 0.5f; }, 6000));
        const juce::String mode = dark ? "dark" : "light";
        saveSnapshot(window(), "effects-compressor-makeup-" + mode);
        saveSnapshot(comp, "effects-compressor-makeup-editor-" + mode);
        console->setAudioPlaying(false);
        main.reset();
        console->unplug();
        pumpFor(200);
    }
}

TEST_F(DSPEditorWindowTest, EverySliderValueIsReadableOnEveryEditorInBothAppearances)
{
    // 4.5:1 is the web accessibility guidelines' minimum for normal text.
    constexpr double kMinimumContrast = 4.5;
    for (bool dark : { false, true })
    {
        setAppearance(dark);
        openWindow();
        main->applyTheme();
        setOnConsole(0, { { kAllProcessing, 1 } });
        content().effectsChanged(false);
        const juce::String mode = dark ? "dark" : "light";
        int checked = 0;
        const auto checkEditor = [&](DSPEditor& editor, const juce::String& name) {
            for (int r = 0; r < editor.getNumSliderRows(); ++r)
            {
                auto* slider = editor.getSlider(r);
                // Rows without a value box and disabled rows are skipped; neither counts toward
                // the total.
                auto* box = slider != nullptr ? valueBoxOf(*slider) : nullptr;
                if (box == nullptr || ! slider->isEnabled())
                    continue;
                for (double position : { 0.0, 0.5, 1.0 })
                {
                    // Sets the position without notification, so neither the model nor the console
                    // changes; the box text is what gets measured.
                    slider->setValue(position, juce::dontSendNotification);
                    // A new snapshot at each position, because the box text changes with the
                    // value.
                    const auto shot = window().createComponentSnapshot(window().getLocalBounds());
                    const double ratio = drawnValueContrast(shot, window(), *box);
                    EXPECT_GE(ratio, kMinimumContrast)
                        << mode << " " << name << " row " << r << " at " << position << ": \"" << box->getText() << "\"";
                    ++checked;
                }
            }
        };
        const char* names[] = { "hi-pass", "noise gate", "de-esser", "compressor", "exciter" };
        for (int tab : { 0, 1, 2, 3, 4 })
        {
            click(content().getTabButton(tab));
            pumpFor(50);
            checkEditor(content().getEditor(tab), names[tab]);
        }
        click(content().getChannelButton(4));
        pumpFor(300);
        checkEditor(content().getCompressorEditor(), "master compressor");
        // At least 60 checks means at least 20 enabled rows across all editors, each measured at
        // the 3 positions.
        EXPECT_GE(checked, 3 * 20) << mode << ": most rows are enabled at the defaults";

        main.reset();
        console->unplug();
        pumpFor(200);
    }
}

// Processing switched off: every control of the editor greyed, in both appearances.
TEST_F(DSPEditorWindowTest, ScreenshotsWithProcessingOffLightAndDark)
{
    for (bool dark : { false, true })
    {
        setAppearance(dark);
        openWindow();
        main->applyTheme();
        setOnConsole(0, { { kAllProcessing, 1 } });
        ASSERT_TRUE(pumpUntil([&] { return content().getProcessingToggle().getToggleState(); }, 2000));
        // Clicking the toggle turns processing off, and the console is checked before the
        // screenshots.
        click(content().getProcessingToggle());
        ASSERT_TRUE(pumpUntil([] { return consoleValue(0, kAllProcessing) == 0; }, 2000));
        const juce::String mode = dark ? "dark" : "light";
        for (int tab : { 3, 4 })
        {
            click(content().getTabButton(tab));
            pumpFor(tab == 3 ? 600 : 150);
            EXPECT_FALSE(content().getEditor(tab).getSlider(0)->isEnabled());
            saveSnapshot(window(), "effects-processing-off-" + juce::String(tab == 3 ? "compressor-" : "exciter-") + mode);
        }
        // Turns processing back on and waits until the console agrees before the appearance's
        // cleanup.
        click(content().getProcessingToggle());
        ASSERT_TRUE(pumpUntil([] { return consoleValue(0, kAllProcessing) == 1; }, 2000));
        main.reset();
        console->unplug();
        pumpFor(200);
    }
}
