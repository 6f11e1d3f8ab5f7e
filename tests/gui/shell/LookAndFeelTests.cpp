/*
 * Checks TarvikLookAndFeel: its colour table, taken from the palette's light or dark mode when an
 * instance is constructed and kept afterwards; how it draws toggles, title-bar buttons and the
 * console-busy mark; and screenshots in both appearances of a sample window, an alert, a pop-up
 * menu, the progress panel and JUCE's own file dialogs. The order is always palette mode first,
 * then construction of the look and feel, then its use, with AppearanceGuard putting the earlier
 * mode back afterwards. The busy mark reads a static provider, and the progress panel reads a
 * shared instance and a replaceable clock. These are process-wide, so each test that changes them
 * resets them, and Screenshots' TearDown resets them again after an early ASSERT return.
 */
#include "appearance/Palette.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "segmentedcontrol/SegmentedControl.h"
#include "support/TestSupport.h"
#include "threadwithprogress/ThreadWithProgress.h"

#include <gtest/gtest.h>

namespace
{
// Records the palette mode in force and restores it when the guard leaves scope, including after a
// failed ASSERT returns early.
class AppearanceGuard
{
public:
    explicit AppearanceGuard(bool dark) : previous(Palette::isDarkMode()) { Palette::setDarkMode(dark); }
    ~AppearanceGuard() { Palette::setDarkMode(previous); }

private:
    bool previous;
};

// A colour id with the ARGB value it must have under a look and feel built in dark mode and in
// light mode.
struct ColourCase
{
    int id;
    juce::uint32 dark, light;
};

TEST(TarvikLookAndFeelColours, TableFollowsTheAppearanceAtConstruction)
{
    // Palette entries: 1 = 0xffb2b2b2 / 0xff808080, 2 = 0xffcccccc / 0xff1a1a1a,
    // 3 = 0xff262626 / 0xffebebeb, 4 = 0xff131313 / 0xffffffff, 7 = 0xff4cb29e / 0xff3081d4.
    const ColourCase cases[] = {
        {juce::TabbedButtonBar::tabOutlineColourId, 0x7fb3b3b3, 0x7f7f7f7f},
        {juce::TextButton::buttonColourId, 0xff262626, 0xffebebeb},
        {juce::TextButton::buttonOnColourId, 0xff262626, 0xffebebeb},
        {juce::TextButton::textColourOffId, 0xffcccccc, 0xff1a1a1a},
        {juce::ToggleButton::tickColourId, 0xffb2b2b2, 0xff808080},
        {juce::TextEditor::backgroundColourId, 0x00000000, 0x00000000},
        {juce::TextEditor::highlightColourId, 0xff4cb29e, 0xff3081d4},
        {juce::CaretComponent::caretColourId, 0xff888888, 0xff888888},
        {juce::Label::textColourId, 0xffcccccc, 0xff1a1a1a},
        {juce::Label::outlineColourId, 0xffaaaaaa, 0xffaaaaaa},
        {juce::ComboBox::backgroundColourId, 0x55000000, 0x55000000},
        {juce::ComboBox::outlineColourId, 0xb2808080, 0xb2808080},
        {juce::ListBox::backgroundColourId, 0xff262626, 0xffebebeb},
        {juce::ListBox::outlineColourId, 0xffb2b2b2, 0xff808080},
        {juce::Slider::trackColourId, 0x00000000, 0x00000000},
        {juce::Slider::rotarySliderFillColourId, 0xffffd700, 0xffffd700},
        {juce::Slider::textBoxHighlightColourId, 0xff131313, 0xffffffff},
        {juce::ResizableWindow::backgroundColourId, 0xff000000, 0xff000000},
        {juce::TooltipWindow::backgroundColourId, 0xff444444, 0xff444444},
        {0x1000440, 0x66dddddd, 0x66dddddd},
        {0x1004100, 0xffffffff, 0xffffffff},
        {juce::AlertWindow::backgroundColourId, 0xffffffff, 0xffffffff},
        {juce::AlertWindow::textColourId, 0xff333333, 0xff333333},
        {juce::ProgressBar::foregroundColourId, 0xff009900, 0xff009900},
        {juce::PopupMenu::backgroundColourId, 0xff262626, 0xffebebeb},
        {juce::PopupMenu::highlightedTextColourId, 0xff262626, 0xffebebeb},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff4cb29e, 0xff3081d4},
        {juce::PopupMenu::headerTextColourId, 0xff000000, 0xff000000},
    };

    for (const bool dark : {true, false})
    {
        // The guard and the look and feel are both made inside the loop, so each instance is
        // constructed after its own mode is set.
        const AppearanceGuard appearance(dark);
        TarvikLookAndFeel lf;
        // The look and feel reports that its colour table has been applied.
        EXPECT_TRUE(lf.hasAppliedColourTable());
        for (const auto& c : cases)
            EXPECT_EQ(lf.findColour(c.id).getARGB(), dark ? c.dark : c.light)
                << (dark ? "dark" : "light") << " colour id 0x" << juce::String::toHexString(c.id);
    }
}

TEST(TarvikLookAndFeelColours, AnInstanceKeepsTheColoursOfItsConstruction)
{
    const AppearanceGuard appearance(true);
    TarvikLookAndFeel lf;
    // The palette switches to light after construction, yet the instance still gives the dark
    // button colour from the table above.
    Palette::setDarkMode(false);
    EXPECT_EQ(lf.findColour(juce::TextButton::buttonColourId).getARGB(), 0xff262626u)
        << "a mode change needs a fresh instance";
}

// Paints a component with the look and feel into an image of its size.
juce::Image render(juce::Component& c)
{
    // The image is cleared to transparent and has the component's size. paintEntireComponent with
    // true ignores the component's alpha, and the component needn't be on screen.
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

TEST(TarvikLookAndFeelDrawing, ToggleStylesByComponentIdAndName)
{
    const AppearanceGuard appearance(true);
    TarvikLookAndFeel lf;

    juce::ToggleButton ios;
    ios.setLookAndFeel(&lf);
    // The "IOSStyle" ID selects the switch drawing; its expected on colour is the dark value of
    // palette entry 7.
    ios.setComponentID("IOSStyle");
    ios.setSize(50, 26);
    ios.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(render(ios).getPixelAt(12, 13).getARGB(), 0xff4cb29eu) << "an IOS switch that is on is teal left of its knob";
    // When the switch is off, the knob covers x 12 on the left and the track shows at x 38 on the
    // right.
    ios.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(render(ios).getPixelAt(38, 13).getARGB(), 0xff131313u) << "off, the track shows right of the knob";
    EXPECT_EQ(render(ios).getPixelAt(12, 13).getARGB(), 0xffffffffu) << "off, the knob is at the left";

    // A toggle with no ID, name or text is drawn as a lamp, with a black outer frame and an inner
    // frame whose colour follows the state.
    juce::ToggleButton lamp;
    lamp.setLookAndFeel(&lf);
    lamp.setSize(20, 20);
    lamp.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(render(lamp).getPixelAt(10, 10).getARGB(), 0xff42ff00u);
    EXPECT_EQ(render(lamp).getPixelAt(0, 10).getARGB(), 0xff000000u) << "black outer frame";
    EXPECT_EQ(render(lamp).getPixelAt(1, 10).getARGB(), 0xffffffffu) << "white inner frame when on";
    // Naming the lamp "ALERT" changes its lit colour. When it is off, the centre at (10, 10) and
    // the inner frame at (1, 10) take two different colours.
    lamp.setName("ALERT");
    EXPECT_EQ(render(lamp).getPixelAt(10, 10).getARGB(), 0xffff0000u);
    lamp.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(render(lamp).getPixelAt(10, 10).getARGB(), 0xff002800u);
    EXPECT_EQ(render(lamp).getPixelAt(1, 10).getARGB(), 0xff003200u);

    // Both buttons are detached from the local look and feel before the test ends.
    ios.setLookAndFeel(nullptr);
    lamp.setLookAndFeel(nullptr);
}

TEST(TarvikLookAndFeelDrawing, TitleBarButtonsAndBusyMark)
{
    const AppearanceGuard appearance(false);
    TarvikLookAndFeel lf;
    for (const auto& [type, name] : {std::pair{juce::DocumentWindow::closeButton, "close"},
                                     std::pair{juce::DocumentWindow::minimiseButton, "minimise"},
                                     std::pair{juce::DocumentWindow::maximiseButton, "maximise"}})
    {
        // Each title-bar button the look and feel creates is its own button type, named after its
        // role.
        std::unique_ptr<juce::Button> button(lf.createDocumentWindowButton(type));
        ASSERT_NE(dynamic_cast<TarvikLookAndFeel_DocumentWindowButton*>(button.get()), nullptr);
        EXPECT_EQ(button->getName(), name);
    }

    // The last argument false keeps the window off the desktop; render paints it into an image
    // instead.
    juce::DocumentWindow window(" ", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel(&lf);
    window.setUsingNativeTitleBar(false);
    window.setSize(320, 100);
    // Counts the pixels in a 50-pixel-wide strip of the title bar, from 30 to 80 past its left
    // edge, that differ from 0xffebebeb, palette entry 3 in light mode.
    auto busyArea = [&] {
        const auto image = render(window);
        const auto bar = window.getTitleBarArea();
        int marked = 0;
        for (int x = bar.getX() + 30; x < bar.getX() + 80; ++x)
            for (int y = bar.getY(); y < bar.getBottom(); ++y)
                marked += image.getPixelAt(x, y).getARGB() != 0xffebebebu ? 1 : 0;
        return marked;
    };

    // An empty provider counts as not busy.
    TarvikLookAndFeel::setConsoleBusyProvider({});
    EXPECT_FALSE(TarvikLookAndFeel::isConsoleBusy());
    EXPECT_EQ(busyArea(), 0) << "nothing is drawn in the busy mark's place while the console is idle";
    TarvikLookAndFeel::setConsoleBusyProvider([] { return true; });
    EXPECT_GT(busyArea(), 100) << "the busy mark shows";
    // The static provider is cleared so that later tests draw no busy mark.
    TarvikLookAndFeel::setConsoleBusyProvider({});
    window.setLookAndFeel(nullptr);
}

//==============================================================================
// Sample window for looking at the drawing styles in both appearances.
class Showcase : public juce::Component
{
public:
    // One of each control style on one panel. The IDs "SquareButton", "juceStyle" and "IOSStyle",
    // the name "ALERT" and the connected edges select the look and feel's variant drawings.
    Showcase()
    {
        for (auto* b : {&plain, &square, &left, &right, &disabled})
            addAndMakeVisible(b);
        plain.setButtonText("Save Show");
        square.setButtonText("Square");
        square.setComponentID("SquareButton");
        left.setButtonText("Left");
        left.setConnectedEdges(juce::Button::ConnectedOnRight);
        right.setButtonText("Right");
        right.setConnectedEdges(juce::Button::ConnectedOnLeft);
        disabled.setButtonText("Disabled");
        disabled.setEnabled(false);

        juceTick.setComponentID("juceStyle");
        juceTick.setButtonText("Sync time");
        juceTick.setToggleState(true, juce::dontSendNotification);
        iosOn.setComponentID("IOSStyle");
        iosOn.setToggleState(true, juce::dontSendNotification);
        iosOff.setComponentID("IOSStyle");
        roundToggle.setButtonText("Loop");
        roundToggle.setToggleState(true, juce::dontSendNotification);
        lampOn.setToggleState(true, juce::dontSendNotification);
        alertOn.setName("ALERT");
        alertOn.setToggleState(true, juce::dontSendNotification);
        for (auto* t : {&juceTick, &iosOn, &iosOff, &roundToggle, &lampOn, &lampOff, &alertOn})
            addAndMakeVisible(t);

        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 24);
        slider.setRange(-24.0, 0.0, 0.1);
        slider.setValue(-8.0);
        vertical.setSliderStyle(juce::Slider::LinearVertical);
        vertical.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        vertical.setValue(0.7);
        rotary.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        rotary.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        rotary.setValue(0.6);
        for (auto* s : {&slider, &vertical, &rotary})
            addAndMakeVisible(s);

        combo.addItemList({"Spotify", "Apple Podcasts", "YouTube"}, 1);
        combo.setSelectedId(2, juce::dontSendNotification);
        addAndMakeVisible(combo);

        name.setText("Bank 1 Jingles", juce::dontSendNotification);
        name.setEditable(false, true);
        caption.setText("Compressor", juce::dontSendNotification);
        addAndMakeVisible(name);
        addAndMakeVisible(caption);

        segments.setLabels({"Sounds", "Podcasts"});
        addAndMakeVisible(segments);

        for (auto* tab : {"Gate", "EQ", "Comp", "Reverb"})
            tabs.addTab(tab, Palette::colour(11), -1);
        tabs.setCurrentTabIndex(1);
        addAndMakeVisible(tabs);

        scroll.setRangeLimits(0.0, 100.0);
        scroll.setCurrentRange(30.0, 25.0);
        addAndMakeVisible(scroll);
        // setSize comes last, so the layout in resized places children that already exist.
        setSize(320, 640);
    }

    void paint(juce::Graphics& g) override { g.fillAll(Palette::panelBackground()); }

    // Fixed positions inside the 320-pixel width; the tabs end at y 620 of the 640-pixel height.
    void resized() override
    {
        segments.setBounds(24, 12, 272, 40);
        plain.setBounds(16, 64, 140, 34);
        square.setBounds(164, 64, 140, 34);
        left.setBounds(16, 108, 70, 34);
        right.setBounds(86, 108, 70, 34);
        disabled.setBounds(164, 108, 140, 34);
        juceTick.setBounds(16, 156, 140, 26);
        roundToggle.setBounds(164, 156, 140, 26);
        iosOn.setBounds(16, 194, 50, 26);
        iosOff.setBounds(76, 194, 50, 26);
        lampOn.setBounds(164, 197, 20, 20);
        lampOff.setBounds(194, 197, 20, 20);
        alertOn.setBounds(224, 197, 20, 20);
        slider.setBounds(16, 236, 288, 30);
        caption.setBounds(16, 280, 140, 24);
        name.setBounds(164, 280, 140, 24);
        combo.setBounds(16, 320, 288, 30);
        vertical.setBounds(40, 370, 30, 180);
        rotary.setBounds(120, 400, 120, 120);
        scroll.setBounds(292, 370, 12, 180);
        tabs.setBounds(16, 580, 288, 40);
    }

    juce::TextButton plain, square, left, right, disabled;
    juce::ToggleButton juceTick, iosOn, iosOff, roundToggle, lampOn, lampOff, alertOn;
    juce::Slider slider, vertical, rotary;
    juce::ComboBox combo;
    juce::Label name, caption;
    SegmentedControl segments;
    juce::TabbedButtonBar tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::ScrollBar scroll{true};
};

juce::File screenshotFile(const juce::String& name)
{
    // The screenshot folder is created when missing; the caller writes the file.
    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder.getChildFile(name);
}

bool savePng(const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first because juce::FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

// A download arrow over a tray, standing in for a job's own icon.
std::unique_ptr<juce::Drawable> makeIcon(juce::Colour colour)
{
    // Drawn in a 100 by 74 box: a 12-wide shaft, an arrowhead from y 36 to 60 and an 8-high tray
    // at y 66.
    juce::Path p;
    p.addRectangle(44.0f, 0.0f, 12.0f, 40.0f);
    p.addTriangle(28.0f, 36.0f, 72.0f, 36.0f, 50.0f, 60.0f);
    p.addRectangle(10.0f, 66.0f, 80.0f, 8.0f);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath(p);
    icon->setFill(colour);
    return icon;
}

// Reports 42 % once, then does nothing until asked to stop, so the progress panel stays part way
// through. The destructor waits up to 2 s for the thread to end.
class PausedJob : public ThreadWithProgress
{
public:
    using ThreadWithProgress::ThreadWithProgress;
    ~PausedJob() override { stopThread(2000); }
    void run() override
    {
        setProgress(0.42);
        // The exit flag is checked every 10 ms.
        while (! threadShouldExit())
            wait(10);
    }
};

class Screenshots : public ::testing::TestWithParam<bool>
{
protected:
    // The shared progress instance, its clock, the busy provider and the default look and feel are
    // all reset here as well, for a test that returned early from an ASSERT.
    void TearDown() override
    {
        ProgressComponent::deleteSharedInstance();
        ProgressComponent::setClock({});
        TarvikLookAndFeel::setConsoleBusyProvider({});
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
};

TEST_P(Screenshots, SampleWindowAndProgressPanel)
{
    const bool dark = GetParam();
    const AppearanceGuard appearance(dark);
    const juce::String mode = dark ? "dark" : "light";
    TarvikLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    // The provider returns the test's parameter, so only the dark screenshot has the busy mark.
    TarvikLookAndFeel::setConsoleBusyProvider([dark] { return dark; }); // the dark shot shows the busy mark

    {
        // Each part is in its own block, so its window is destroyed before the next part draws.
        juce::DocumentWindow window(" ", juce::Colours::black, juce::DocumentWindow::allButtons);
        window.setUsingNativeTitleBar(false);
        window.setContentOwned(new Showcase(), true);
        window.setTopLeftPosition(20, 20);
        window.setVisible(true);
        TestSupport::pumpFor(100);
        EXPECT_TRUE(savePng(window.createComponentSnapshot(window.getLocalBounds()), screenshotFile("shell-sample-" + mode + ".png")));
    }

    {
        juce::AlertWindow alert("Moravox", "Clear all sounds from this bank?", juce::MessageBoxIconType::NoIcon);
        alert.addButton("OK", 1);
        alert.addButton("Cancel", 0);
        alert.setVisible(true);
        TestSupport::pumpFor(50);
        EXPECT_EQ(alert.getNumButtons(), 2);
        EXPECT_TRUE(savePng(alert.createComponentSnapshot(alert.getLocalBounds()), screenshotFile("shell-alert-" + mode + ".png")));
    }

    {
        // The menu's window is found as the component added to the desktop after this count.
        const int before = juce::Desktop::getInstance().getNumComponents();
        juce::PopupMenu menu;
        menu.addSectionHeader("Soundboard");
        menu.addItem(1, "Save Show...");
        menu.addItem(2, "Load Show...", true, true);
        menu.addItem(3, "Restore factory sounds", false);
        menu.addSeparator();
        juce::PopupMenu sub;
        sub.addItem(10, "English");
        menu.addSubMenu("Language", sub);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({60, 60, 1, 1}));
        ASSERT_TRUE(TestSupport::pumpUntil([before] { return juce::Desktop::getInstance().getNumComponents() > before; }));
        // A SafePointer clears itself if the menu closes on its own during the pump, which the
        // check below catches.
        juce::Component::SafePointer<juce::Component> menuWindow =
            juce::Desktop::getInstance().getComponent(juce::Desktop::getInstance().getNumComponents() - 1);
        TestSupport::pumpFor(100);
        ASSERT_NE(menuWindow.getComponent(), nullptr) << "the menu closed before its picture was taken";
        EXPECT_TRUE(savePng(menuWindow->createComponentSnapshot(menuWindow->getLocalBounds()), screenshotFile("shell-menu-" + mode + ".png")));
        // The menu is dismissed and its window removed before the progress part begins.
        juce::PopupMenu::dismissAllActiveMenus();
        TestSupport::pumpFor(50);
    }

    // The progress panel over a main-window-sized window, part way through a job.
    juce::int64 fakeNow = 0;
    // The panel reads time from this variable, which makes the remaining-time text predictable.
    ProgressComponent::setClock([&fakeNow] { return fakeNow; });
    juce::DocumentWindow mainWindow(" ", juce::Colours::black, juce::DocumentWindow::allButtons);
    mainWindow.setUsingNativeTitleBar(false);
    auto* content = new Showcase();
    // The content height is 790 minus the title bar, so the whole window is 790 tall.
    content->setSize(320, 790 - mainWindow.getTitleBarHeight());
    mainWindow.setContentOwned(content, true);
    mainWindow.setComponentID("MainWindow");
    mainWindow.setTopLeftPosition(20, 20);
    mainWindow.setVisible(true);
    TestSupport::pumpFor(50);

    PausedJob job("Podcast 2026-12-12");
    job.setIcon(makeIcon(dark ? juce::Colours::white : juce::Colours::black));
    job.launchThread();
    // Worked figure: 95 s for 0.42 of the job projects 95 / 0.42 ≈ 226.2 s in total, leaving about
    // 131 s, which is 2 mins 11 secs.
    fakeNow = 95'000; // 95 s for 42 %: a little over two minutes left
    ASSERT_TRUE(TestSupport::pumpUntil([] { return ProgressComponent::getSharedInstance()->getPercentageText() == "42%"; }));
    TestSupport::pumpFor(200); // the bar eases towards its value
    EXPECT_EQ(ProgressComponent::getSharedInstance()->getStatusLabelText(), "Time remaining : 2 mins 11 secs");
    EXPECT_TRUE(savePng(mainWindow.createComponentSnapshot(mainWindow.getLocalBounds()),
                        screenshotFile("shell-progress-" + mode + ".png")));

    // Cancelling the modal components ends the panel. The wait is for the job's timer to stop
    // before the job is destroyed at the end of the test.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE(TestSupport::pumpUntil([&job] { return ! job.isTimerRunning(); }));
    ProgressComponent::deleteSharedInstance();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// JUCE's own save and load dialogs, what users without a desktop chooser get:
// the list, path box and name box readable on the dialog's own background,
// which follows the palette up to the top edge.
TEST_P(Screenshots, JuceFileDialogsFollowThePalette)
{
    const bool dark = GetParam();
    const AppearanceGuard appearance(dark);
    const juce::String mode = dark ? "dark" : "light";
    TarvikLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);

    // Three WAV files, a text file and a folder give the list rows to show.
    const auto folder = TestSupport::makeTempFolder("dialog-files");
    for (const auto* name : { "Episode 1.wav", "Episode 2.wav", "Interview.wav", "notes.txt" })
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("x"));
    ASSERT_TRUE(folder.getChildFile("Jingles").createDirectory());

    struct Kind
    {
        const char* name;
        int flags;
    };
    for (const auto& kind : { Kind { "save", juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles },
                              Kind { "load", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles } })
    {
        SCOPED_TRACE(kind.name);
        // The fourth argument false asks for JUCE's own dialog rather than the system's. The
        // initial file Episode 3.wav fills the name box.
        juce::FileChooser chooser("Export", folder.getChildFile("Episode 3.wav"), "*.wav", false);
        // The callback ignores the result; the dialog is cancelled at the end of each pass.
        chooser.launchAsync(kind.flags, [](const juce::FileChooser&) {});
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE(TestSupport::pumpUntil([&] {
            // Every desktop component is searched from the top down for a FileChooserDialogBox.
            // The wait ends once one is found and showing.
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                if (auto* d = dynamic_cast<juce::FileChooserDialogBox*>(juce::Desktop::getInstance().getComponent(i)))
                    dialog = d;
            return dialog != nullptr && dialog->isShowing();
        }, 3000));
        TestSupport::pumpFor(300); // the folder's list is read on a thread of its own

        const auto shot = dialog->createComponentSnapshot(dialog->getLocalBounds());
        EXPECT_TRUE(savePng(shot, screenshotFile("shell-file-dialog-" + juce::String(kind.name) + "-" + mode + ".png")));
        // Two rows below the top edge, halfway across, the pixel must be palette entry 3.
        EXPECT_EQ(shot.getPixelAt(shot.getWidth() / 2, 2).getARGB(), Palette::colour(3).getARGB())
            << "the band behind the title is the dialog's background";

        // The browser is taken as the first child of the dialog's content component.
        auto* browser = dynamic_cast<juce::FileBrowserComponent*>(dialog->getContentComponent()->getChildComponent(0));
        ASSERT_NE(browser, nullptr);
        // Text against what it is drawn on: the rows on the list, the two boxes on their own backgrounds.
        const std::pair<int, int> pairs[] = {
            { juce::DirectoryContentsDisplayComponent::textColourId, juce::ListBox::backgroundColourId },
            { juce::FileBrowserComponent::currentPathBoxTextColourId, juce::FileBrowserComponent::currentPathBoxBackgroundColourId },
            { juce::FileBrowserComponent::filenameBoxTextColourId, juce::FileBrowserComponent::filenameBoxBackgroundColourId },
            { juce::FileChooserDialogBox::titleTextColourId, juce::ResizableWindow::backgroundColourId },
        };
        for (const auto& [text, background] : pairs)
        {
            // The dialog's background is taken from palette entry 3, as checked on the screenshot,
            // instead of from the browser's colour.
            const auto back = background == juce::ResizableWindow::backgroundColourId ? Palette::colour(3) : browser->findColour(background);
            // Perceived brightness runs from 0 to 1, so each text colour must differ from its
            // background by more than half that range.
            EXPECT_GT(std::abs(browser->findColour(text).getPerceivedBrightness() - back.getPerceivedBrightness()), 0.5f)
                << juce::String::toHexString(text) << " on " << juce::String::toHexString(background);
        }
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(100);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// Each test runs once per appearance, with "Light" or "Dark" appended to its name.
INSTANTIATE_TEST_SUITE_P(Appearance, Screenshots, ::testing::Values(false, true),
                         [](const auto& paramInfo) { return paramInfo.param ? std::string("Dark") : std::string("Light"); });
} // namespace
