// Every page, call-out, window, menu and alert in each interface language and
// both window sizes: each label's and button's text must fit its bounds at the
// font it is drawn with, wrapping where the component wraps. Screenshots of
// each view land in the build tree for a reviewer.

#include "VirtualConsole.h"

#include "aboutbox/AboutBox.h"
#include "dspeditor/DSPEditorWIndow.h"
#include "exportjob/DeinterleavePodcastThread.h"
#include "dspeditor/DSPMainComponent.h"
#include "firmwareupdate/FirmwareUpdateWindow.h"
#include "languageselector/LanguageSelector.h"
#include "localisation/Localisation.h"
#include "maincomponent/MainComponent.h"
#include "menu/MenuBar.h"
#include "podcastercomms/SoundboardCommands.h"
#include "segmentedcontrol/SegmentedControl.h"
#include "soundboardpage/SoundboardPadEditor.h"
#include "soundboardpage/SoundboardPage.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"
#include "threadwithprogress/TimeRemaining.h"

#include "gui/recordings/RecordingsTestSupport.h"
#include "support/ConsoleStack.h"

using namespace RecordingsTest;

namespace
{
// Interface language codes that both tests walk through; for each one, applyLanguage switches the
// translations and setFontLanguage switches the fonts before anything is built.
const char* const kLanguages[] = {"en", "zh", "fr", "de", "it", "jp", "ko", "pt", "es"};

// One failure: where joins the checker's language-and-size tag, the view and the component's
// description, and text is what did not fit. Failures are gathered across every language and size
// and reported together at the end, so one run lists them all instead of stopping at the first.
struct Misfit
{
    juce::String where, text;
};

// JUCE squeezes a line that is too wide before it breaks or cuts it; a reader
// notices below this, so a text must fit with less squeezing than JUCE allows.
constexpr float kLeastHorizontalScale = 0.9f;

// The narrowest horizontal scale any line of the arrangement is drawn at: each
// line's drawn width against the same characters' width at its font height.
float narrowestLineScale(juce::GlyphArrangement& glyphs, const juce::Font& font)
{
    // Starts at full width, so an arrangement with no measurable line reports no squeeze.
    float narrowest = 1.0f;
    // Each pass takes the run of glyphs that share the first glyph's baseline as one line, then
    // moves start past it, so every glyph is visited once.
    for (int start = 0; start < glyphs.getNumGlyphs();)
    {
        const auto& first = glyphs.getGlyph(start);
        int end = start;
        juce::String line;
        while (end < glyphs.getNumGlyphs() && glyphs.getGlyph(end).getBaselineY() == first.getBaselineY())
            line += juce::String::charToString(glyphs.getGlyph(end++).getCharacter());
        // Drawn width runs from the line's first glyph's left edge to its last glyph's right edge.
        // For example, a line drawn 90 px wide whose characters measure 100 px at that height
        // gives a scale of 0.9.
        const float drawn = glyphs.getGlyph(end - 1).getRight() - first.getLeft();
        // The natural width is measured at the glyph's own height, so a font that addFittedText
        // made smaller counts as a smaller font, not as a horizontal squeeze.
        const float natural = font.withHeight(first.getBounds().getHeight()).getStringWidthFloat(line);
        // A line whose characters measure zero width, such as one made only of spaces, would
        // divide by zero, so it is skipped.
        if (natural > 0.0f)
            narrowest = juce::jmin(narrowest, drawn / natural);
        start = end;
    }
    return narrowest;
}

// Whether drawFittedText would show the whole text without squeezing it below
// kLeastHorizontalScale: JUCE squeezes a line down to the minimum scale and
// then cuts it short with an ellipsis.
bool fitsLikeDrawFittedText(const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines,
                            float minimumScale)
{
    // Blank text has nothing to cut or squeeze, so it always passes.
    if (text.trim().isEmpty())
        return true;
    // Non-blank text can't show in an empty area.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return false;
    juce::GlyphArrangement glyphs;
    // The arrangement is laid out with the same font, area, line limit and minimum scale that the
    // component's drawing would use, so the glyphs here are the ones that would be drawn.
    glyphs.addFittedText(font, text, float(area.getX()), float(area.getY()), float(area.getWidth()),
                         float(area.getHeight()), juce::Justification::centred, maxLines, minimumScale);
    // The drawn characters are joined and compared with the text, ignoring whitespace, because
    // line breaks may replace spaces. A dropped character or an ellipsis makes the two differ.
    juce::String drawn;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        drawn += juce::String::charToString(glyphs.getGlyph(i).getCharacter());
    const auto visible = [](const juce::String& s) { return s.removeCharacters(" \n\r\t"); };
    if (visible(drawn) != visible(text))
        return false;
    // A hair under the threshold is the rounding of glyph positions, not a squeeze.
    if (narrowestLineScale(glyphs, font) < kLeastHorizontalScale - 0.005f)
        return false;
    // More lines than the height holds are drawn outside it.
    const auto box = glyphs.getBoundingBox(0, -1, true);
    // The box counts every glyph, whitespace included. Up to half a line's height of overflow is
    // allowed before the text counts as drawn outside its area.
    return box.getHeight() <= float(area.getHeight()) + 0.5f * font.getHeight();
}

// Collects misfits for one tag, either a language or a language and window size, over the views
// handed to it. Its callers copy misfits out once a pass is done.
class FitChecker
{
public:
    explicit FitChecker(juce::String languageAndSize) : context(std::move(languageAndSize)) {}

    // Every label and text-carrying button under root (root included) that
    // would be seen: hidden ones, and an alert's label for screen readers
    // (see-through text over its whole text area), are never drawn.
    void checkTree(juce::Component& root, const juce::String& view)
    {
        // The root itself is checked even when hidden, and only its children are filtered by
        // visibility. This lets checkAlert hand in an alert it has hidden, whose own children
        // still count as visible.
        checkComponent(root, view);
        for (auto* child : root.getChildren())
            if (child->isVisible())
                checkTree(*child, view);
    }

    // Records a failure only when fits is false. The stored location is prefixed with the tag, so
    // the same view in two languages gives two distinct entries.
    void require(bool fits, const juce::String& view, const juce::String& text)
    {
        if (! fits)
            misfits.push_back({context + " " + view, text});
    }

    std::vector<Misfit> misfits;

private:
    void checkComponent(juce::Component& c, const juce::String& view)
    {
        // A component with no width or height has not been laid out and draws nothing.
        if (c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        auto& lf = c.getLookAndFeel();
        const auto where = view + "/" + describe(c);

        // Each kind of component is measured the way it draws its text. A component that is none
        // of the four kinds below is only walked through, never measured.
        if (auto* label = dynamic_cast<juce::Label*>(&c))
        {
            // An alert's label for screen readers draws no text of its own.
            if (label->isBeingEdited() || label->findColour(juce::Label::textColourId).isTransparent())
                return;
            const auto font = lf.getLabelFont(*label);
            const auto area = lf.getLabelBorderSize(*label).subtractedFrom(label->getLocalBounds());
            // Line count is the number of font heights that fit the area, at least one. For
            // example, a 40 px area with a 15 px font gives 2 lines.
            const int lines = juce::jmax(1, int(float(area.getHeight()) / font.getHeight()));
            require(fitsLikeDrawFittedText(label->getText(), font, area, lines, label->getMinimumHorizontalScale()), where,
                    label->getText());
        }
        else if (auto* textButton = dynamic_cast<juce::TextButton*>(&c))
        {
            const auto font = lf.getTextButtonFont(*textButton, textButton->getHeight());
            // Buttons are measured in their bounds inset 4 px left and right and 2 px top and
            // bottom, on up to two lines, with a minimum scale of 0.8.
            require(fitsLikeDrawFittedText(textButton->getButtonText(), font, textButton->getLocalBounds().reduced(4, 2), 2,
                                           0.8f),
                    where, textButton->getButtonText());
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(&c))
        {
            const float h = float(toggle->getHeight());
            // The component ID picks the toggle's style. juceStyle trims a tick box and a 10 px
            // gap from the left. For example, h = 20 gives a tick of min(19, 12) × 1.1 = 13.2,
            // rounded to 13, so 23 px are trimmed, and a 15 px font. Ten lines and a minimum scale
            // of 0 leave squeezing to the 0.9 line-scale check alone.
            if (toggle->getComponentID() == "juceStyle")
            {
                const float tickSize = juce::jmin(0.95f * h, 12.0f) * 1.1f;
                const auto area = toggle->getLocalBounds().withTrimmedLeft(juce::roundToInt(tickSize) + 10).withTrimmedRight(2);
                require(fitsLikeDrawFittedText(toggle->getButtonText(), getFont(juce::jmin(15.0f, 0.75f * h), 0), area, 10,
                                               0.0f),
                        where, toggle->getButtonText());
            }
            else if (toggle->getComponentID() != "IOSStyle")
            {
                // Toggles other than IOSStyle keep a round part of diameter 0.7h at the right. For
                // example, width 200 and h = 20 give d = 14, so the text area ends at round(184) −
                // 4 = 180 px.
                const float d = 0.7f * h;
                const auto area = toggle->getLocalBounds().withRight(juce::roundToInt(float(toggle->getWidth()) - d - 2.0f) - 4);
                require(fitsLikeDrawFittedText(toggle->getButtonText(), getFont(0.7f * h, 0), area, 1, 0.8f), where,
                        toggle->getButtonText());
            }
        }
        else if (auto* segments = dynamic_cast<SegmentedControl*>(&c))
        {
            // Segments share the width left after a 2 px inset on each side. For example, width
            // 204 with 4 segments gives e = 50 px each. jmax guards against zero segments.
            const int n = segments->getNumSegments();
            const float inset = 2.0f, top = 2.5f;
            const float e = (float(segments->getWidth()) - 2.0f * inset) / float(juce::jmax(1, n));
            // The segment font is a fixed proportion of the control's height, the same for every
            // segment.
            const auto font = getFont(segments->getTextProportion() * float(segments->getHeight()), 0);
            for (int i = 0; i < n; ++i)
            {
                // Each segment's text area starts 2.5 px down and loses 5 px of height, 2.5 px at
                // the top and 2.5 px at the bottom.
                const auto area = juce::Rectangle<float>(inset + float(i) * e, top, e, float(segments->getHeight()) - 5.0f);
                require(fitsLikeDrawFittedText(segments->getLabels()[i], font, area.toNearestInt(), 1, 0.8f), where,
                        segments->getLabels()[i]);
            }
        }
    }

    // Names the component in reports: its name first, then its component ID, and otherwise the C++
    // type name, whose spelling depends on the compiler.
    static juce::String describe(juce::Component& c)
    {
        if (c.getName().isNotEmpty())
            return c.getName();
        if (c.getComponentID().isNotEmpty())
            return c.getComponentID();
        return typeid(c).name();
    }

    // Tag put in front of every misfit's location.
    juce::String context;
};

// Shared setup for both tests: one virtual console for the whole suite, and fresh settings, light
// mode and an appearance scope for each test.
class TextFit : public ::testing::Test
{
protected:
    // The console is connected once for the suite and released in TearDownTestSuite.
    static void SetUpTestSuite() { console = TestSupport::connectVirtualConsole(); }
    static void TearDownTestSuite()
    {
        TestSupport::releaseConsoleStack(console);
        // English is restored so that suites run afterwards start in English.
        applyLanguage("en");
    }

    void SetUp() override
    {
        // Each test starts from new settings, and light mode is forced so that colours, and with
        // them the screenshots, match from run to run.
        useFreshSettings("text-fit");
        Settings::getInstance()->getUserSettings()->setValue("Light Dark Mode", "LightMode");
        appearance = std::make_unique<AppearanceScope>(false);
    }

    void TearDown() override
    {
        // Modal components such as call-outs and alerts are cancelled and the message loop is
        // pumped so they go away before the shared progress panel and the appearance scope are
        // torn down.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        ProgressComponent::deleteSharedInstance();
        appearance.reset();
        setFontLanguage("en");
    }

    static void shoot(juce::Component& c, const juce::String& name)
    {
        // EXPECT_TRUE marks a failed save without stopping the text checks that follow.
        EXPECT_TRUE(RecordingsTest::savePng(c.createComponentSnapshot(c.getLocalBounds()), "fit-" + name + ".png"));
    }

    // An alert as the application builds them: a message and its buttons.
    static void checkAlert(FitChecker& checker, const juce::String& message, const juce::StringArray& buttons,
                           const juce::String& shotName = {})
    {
        // The alert is built and its buttons are added, then it is hidden, so it is never shown on
        // screen. checkTree still measures it because it checks the root regardless and the
        // alert's children remain visible.
        juce::AlertWindow alert(AppInfo::name(), message, juce::MessageBoxIconType::QuestionIcon);
        for (int i = 0; i < buttons.size(); ++i)
            alert.addButton(buttons[i], i);
        alert.setVisible(false);
        // The first 24 characters of the message are enough to tell the alerts apart in reports.
        checker.checkTree(alert, "alert(" + message.substring(0, 24) + ")");
        // An alert wider than 800 px counts as a misfit in its own right, whatever its text.
        checker.require(alert.getWidth() <= 800, "alert width", message);
        if (shotName.isNotEmpty())
            shoot(alert, shotName);
    }

    // Suite-wide console, set in SetUpTestSuite and used by the tests that plug and unplug it.
    static std::shared_ptr<VirtualConsole> console;
    std::unique_ptr<AppearanceScope> appearance;
    ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
};

std::shared_ptr<VirtualConsole> TextFit::console;

juce::String sizeName(bool small) { return small ? "small" : "large"; }
} // namespace

TEST_F(TextFit, MainWindowPadEditorEffectsUpdatePromptAndDialogsInEveryLanguage)
{
    // The console is plugged in before any main component is built, so the waits below can see the
    // device once polling starts.
    console->plugIn(VirtualConsole::Identity::secondProduct);
    std::vector<Misfit> misfits;
    for (const auto* code : kLanguages)
    {
        // Translations are switched first and fonts second, the same order both tests and the
        // teardown use.
        applyLanguage(code);
        setFontLanguage(code);
        for (const bool small : {false, true})
        {
            const auto tag = juce::String(code) + "-" + sizeName(small);
            FitChecker checker(tag);
            // Window mode is set before the MainComponent is built in the block below, so each
            // block's component sees this pass's mode.
            Settings::getInstance()->setSmallWindowMode(small);
            {
                // The block scopes the main component and its window, so both are destroyed before
                // the next size or language pass.
                MainComponent main(&callbacks);
                TestWindow window(main, main.getWidth(), main.getHeight());
                // Neither wait's result is checked. If a wait times out after 3000 ms, the checks
                // still run on whatever is shown.
                TestSupport::pumpUntil([&] { return main.isDevicePollingActive(); }, 3000);
                TestSupport::pumpUntil([&] { return main.getSoundboardPage().getMemoryLabel().getText().isNotEmpty(); },
                                       3000);
                TestSupport::pumpFor(100);
                checker.checkTree(main, "sounds");
                shoot(main, tag + "-sounds");

                // Pad editor, for a pad in each play mode's worst case: the longest label row is the same for all.
                SoundboardPadEditor editor(main.getSoundboardPage().getPad(0));
                checker.checkTree(editor, "pad editor");
                shoot(editor, tag + "-pad-editor");

                // Selecting the segment and calling segmentChanged directly switches to the
                // podcasts page at index 1. The same pair at index 0 returns to the sounds page
                // for the checks that follow.
                main.getPageSelector().setSelectedIndex(1);
                main.segmentChanged(&main.getPageSelector(), 1);
                TestSupport::pumpFor(250);
                checker.checkTree(main.getRecordingsPage(), "podcasts");
                shoot(main, tag + "-podcasts");
                main.getPageSelector().setSelectedIndex(0);
                main.segmentChanged(&main.getPageSelector(), 0);

                // Effects window: every tab of a microphone channel and the master.
                auto& effects = main.getEffectsWindow().getContent();
                // Content with no size yet gets 600 by 500 px, so its children have room to be
                // laid out and measured.
                effects.setSize(effects.getWidth() > 0 ? effects.getWidth() : 600,
                                effects.getHeight() > 0 ? effects.getHeight() : 500);
                effects.refreshDeviceState(true, true); // edit mode: the editors show
                // Five tabs are visited by clicking each tab button. Tabs 0 and 3 are also
                // photographed.
                for (int tab = 0; tab < 5; ++tab)
                {
                    effects.buttonClicked(&effects.getTabButton(tab));
                    TestSupport::pumpFor(20);
                    checker.checkTree(effects, "effects tab " + juce::String(tab));
                    checker.checkTree(effects.getEditor(tab), "effects editor " + juce::String(tab));
                    if (tab == 0 || tab == 3)
                        shoot(effects, tag + "-effects-" + juce::String(tab));
                    if (tab == 4) // the two-column editor, whose labels have the least room
                        shoot(effects.getEditor(tab), tag + "-effects-editor-" + juce::String(tab));
                }
                {
                    // The notice's font height is a twentieth of the notice's height. Its text
                    // area starts 10 px in and 0.75h down, and is the notice's width less 20 px by
                    // 120 px. For example, a 300 px notice gives a 15 px font. Up to three lines
                    // at a minimum scale of 1.0 allow no squeeze at all.
                    const float h = float(effects.getNotice().getHeight()) / 20.0f;
                    const auto area = juce::Rectangle<float>(10.0f, 0.75f * h, float(effects.getNotice().getWidth() - 20),
                                                             120.0f)
                                          .toNearestInt();
                    checker.require(fitsLikeDrawFittedText(TRANS("To edit effects enable effects edit mode above or on your Moravox"),
                                                           getFont(h, 0), area, 3, 1.0f),
                                    "effects notice", "edit mode notice");
                }

                // The update prompt in its three states.
                auto& prompt = main.getFirmwareUpdateWindow().getPage();
                // The prompt page is sized to the window's content less 60 px of height.
                prompt.setSize(FirmwareUpdateWindow::kContentWidth, FirmwareUpdateWindow::kContentHeight - 60);
                const VersionRecord older { 1, 0, 0, 0 }, newer { 9, 9, 9, 0 };
                const struct
                {
                    VersionRecord console;
                    bool interrupted;
                    const char* name;
                } states[] = { { older, false, "outdated" }, { newer, false, "current" }, { older, true, "interrupted" } };
                for (const auto& state : states)
                {
                    prompt.consoleVersion = state.console;
                    prompt.referenceVersion = { 2, 1, 2, 0 };
                    prompt.interruptedUpdate = state.interrupted;
                    juce::TextLayout layout;
                    // The prompt's text is wrapped 16 px narrower than the page and must fit the
                    // page's text height.
                    createWrappedLayout(layout, prompt.buildText(), float(prompt.getWidth() - 16));
                    checker.require(layout.getHeight() <= float(FWPage1::kTextHeight), "update prompt " + juce::String(state.name),
                                    prompt.buildText().getText());
                    // resized is called after each state change so the page lays out its children
                    // again before they are checked.
                    prompt.resized();
                    checker.checkTree(prompt, "update prompt");
                    if (juce::String(state.name) == "outdated")
                        shoot(prompt, tag + "-update-prompt");
                }

                // Menu bar: the top-level names side by side in the window's width.
                {
                    juce::MenuBarComponent bar(&main.getMenuModel());
                    bar.setSize(main.getWidth(), 24);
                    // The widths of all the top-level names, added together, must not exceed the
                    // main window's width.
                    int width = 0;
                    const auto names = main.getMenuModel().getMenuBarNames();
                    for (int i = 0; i < names.size(); ++i)
                        width += bar.getLookAndFeel().getMenuBarItemWidth(bar, i, names[i]);
                    checker.require(width <= main.getWidth(), "menu bar", names.joinIntoString(" | "));
                    // Popup items size their menu to the widest one; it must still fit the screen beside the window.
                    for (int i = 0; i < names.size(); ++i)
                    {
                        auto menu = main.getMenuModel().getMenuForIndex(i, names[i]);
                        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
                        {
                            int w = 0, h = 0;
                            bar.getLookAndFeel().getIdealPopupMenuItemSize(it.getItem().text, false, 24, w, h);
                            // A popup item may be up to twice the window's width.
                            checker.require(w <= 2 * main.getWidth(), "menu " + names[i], it.getItem().text);
                        }
                    }
                }
            }
            // Each size pass's misfits are kept before its checker goes out of scope.
            for (auto& m : checker.misfits)
                misfits.push_back(m);
        }

        // Windows and dialogs whose size does not follow the window size.
        FitChecker checker(code);
        {
            // The selector's prompt is measured at a 15 px style-1 font, across the selector's
            // width and 50 px high, on one line with a minimum scale of 0.7.
            LanguageSelector selector;
            checker.checkTree(selector, "language selector");
            checker.require(fitsLikeDrawFittedText(TRANS("Please select your preferred language."), getFont(15.0f, 1),
                                                   {0, 0, selector.getWidth(), 50}, 1, 0.7f),
                            "language selector", "prompt");
            shoot(selector, juce::String(code) + "-language-selector");
        }
        // What the boxes below measure is only true in the application's look and fonts.
        ASSERT_NE(dynamic_cast<TarvikLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr) << code;
        {
            AboutBox about;
            about.setSize(300, 400);
            checker.require(getFont(15.0f, 0).getStringWidthFloat(TRANS("All rights reserved")) <= float(about.getWidth()),
                            "about", "All rights reserved");
            checker.checkTree(about, "about");
            shoot(about, juce::String(code) + "-about");
        }
        {
            // The panel is sized to the small window's width less 16 px and 250 px high. It is
            // checked twice: once with a short status, and once with a remaining time of 3725 s (1
            // h 2 min 5 s) and progress at 0.032.
            auto& panel = ProgressComponent::getOrCreateSharedInstance();
            panel.setSize(MainComponent::kSmallWidth - 16, 250);
            panel.prepareForJob(TRANS("Updating Firmware"));
            panel.setStatusText(TRANS("Please wait ..."));
            checker.checkTree(panel, "progress");
            panel.setStatusText(fillIn(TRANS("Time remaining : {time}"), {{"time", TimeRemaining::durationText(3725.0)}}));
            panel.setPanelProgress(0.032);
            TestSupport::pumpFor(50); // the panel takes both on its next async update
            checker.checkTree(panel, "progress");
            shoot(panel, juce::String(code) + "-progress");
            // The panel is deleted here so the next language gets a new one. TearDown deletes it
            // again in case a check stops the test first.
            ProgressComponent::deleteSharedInstance();
        }

        // Every alert below is built with the same translated labels the application gives its
        // buttons.
        const juce::StringArray okCancel{TRANS("OK"), TRANS("Cancel")};
        checkAlert(checker, TRANS("Are you sure you want to clear all sounds on the bank?"), okCancel);
        checkAlert(checker, TRANS("Are you sure you want to restore the factory sounds?"), okCancel);
        checkAlert(checker, TRANS("Are you sure you want to quit the application? You will need to restart to change the language"),
                   okCancel);
        checkAlert(checker, TRANS("Are you sure you want to clear the pad?"), okCancel);
        // Three buttons is the widest button row among these alerts, so this one is also
        // photographed.
        checkAlert(checker, TRANS("Would you like to keep the existing sound?\n\nPress 'Yes' to keep it\nPress 'No' to replace it with a 'beep' tone"),
                   {TRANS("Keep"), TRANS("Replace"), TRANS("Cancel")}, juce::String(code) + "-alert-keep");
        // The name filled in is a sample recording title, so the alert is measured with a
        // realistic name.
        checkAlert(checker, fillIn(TRANS("Are you sure you want to delete {name}?"), {{"name", "Interview with Ana"}}),
                   {TRANS("Delete"), TRANS("Cancel")}, juce::String(code) + "-alert-delete");
        checkAlert(checker, TRANS("Are you sure you would like to switch to Podcast Transfer Mode?"), okCancel);
        checkAlert(checker, TRANS("Are you sure you would like to leave Podcast Transfer Mode?"), okCancel);
        checkAlert(checker, TRANS("Are you sure you want to revert the effect parameters?"), okCancel);
        checkAlert(checker, TRANS("Are you sure you want to set the effect parameters to default values?"), okCancel);
        checkAlert(checker, TRANS("Error deleting podcast - is card write protected?"), {TRANS("OK")});
        // The failure report is measured with two sample files and reasons, the second one long.
        checkAlert(checker,
                   SoundboardCommands::describeFailures({{"Interview intro.wav", 0, NEEDS_TRANS("Corrupt audio file")},
                                                         {"Applause (long).mp3", 1, NEEDS_TRANS("Not enough memory to transfer the file")}},
                                                        false),
                   {TRANS("OK")}, juce::String(code) + "-alert-failures");
        checkAlert(checker, fillIn(TRANS("The firmware update did not complete. It is offered again as soon as your {product} is connected."),
                                   {{"product", AppInfo::name()}}),
                   {TRANS("OK")});
        checkAlert(checker, fillIn(TRANS("Your {product} has its new firmware, but its fonts were not sent. Finishing the update is "
                                         "offered as soon as your {product} is connected."),
                                   {{"product", AppInfo::name()}}),
                   {TRANS("OK")});
        for (auto& m : checker.misfits)
            misfits.push_back(m);
    }
    // The console is unplugged only after every language, and the loop is pumped so the unplug
    // completes before teardown.
    console->unplug();
    TestSupport::pumpFor(50);

    // One failure is raised per misfit.
    for (const auto& m : misfits)
        ADD_FAILURE() << m.where << ": \"" << m.text << "\" is cut short or squeezed below 90 % width";
}

TEST_F(TextFit, PodcastMenuAndExportPanelInEveryLanguage)
{
    std::vector<Misfit> misfits;
    // A temporary card folder holds one recording with three markers, so the list has exactly one
    // entry to show.
    const auto card = TestSupport::makeTempFolder("fit-card");
    auto r = recordingOn(3, 10, 48000 * 3, 14);
    r.markers = {10, 100, 1000};
    writeToCard(card, "S0001A.WAV", r);
    for (const auto* code : kLanguages)
    {
        applyLanguage(code);
        setFontLanguage(code);
        for (const bool small : {false, true})
        {
            const auto tag = juce::String(code) + "-" + sizeName(small);
            FitChecker checker(tag);
            RecordingsPage page(std::make_shared<FolderVolumeSource>(juce::Array<juce::File>{card}),
                                std::make_unique<FakeDialogs>());
            // The page gets its own fixed window sizes, 272 × 481 for small and 312 × 642 for
            // large.
            TestWindow window(page, small ? 272 : 312, small ? 481 : 642);
            page.startRescanning();
            auto& list = page.getList();
            // This wait is asserted, because without exactly one scanned recording the menu checks
            // below have nothing to open.
            ASSERT_TRUE(TestSupport::pumpUntil([&] { return list.getRecordings().size() == 1 && ! list.isScanPending(); },
                                               3000));
            // Sample loudness figures are given to the recording so the list has loudness figures
            // to show.
            AudioUtils::DeinterleavePodcastThread::LoudnessSummary loudness;
            loudness.measured = true;
            loudness.integratedLoudness = -22.4;
            loudness.peak = -3.2;
            loudness.loudnessRange = 6.1;
            loudness.gain = 6.4;
            loudness.limited = true;
            list.setLoudness(list.getRecordings()[0], loudness);
            TestSupport::pumpFor(80);
            checker.checkTree(page, "podcasts list");
            shoot(window, tag + "-podcast-list");

            // The options panel is expanded, and the test waits up to 1000 ms for the menu to
            // reach its expanded height before checking it.
            auto* menu = openMenu(list, 0);
            ASSERT_NE(menu, nullptr) << tag;
            click(menu->optionsPanel.expandButton);
            TestSupport::pumpUntil([&] { return menu->getHeight() == PodcastMenuCallout::kExpandedHeight; }, 1000);
            checker.checkTree(*menu, "podcast menu");
            // The call-out box around the menu is photographed only when there is one.
            if (auto* box = menu->findParentComponentOfClass<juce::CallOutBox>())
                shoot(*box, tag + "-export-panel");
            // The panel with WAV chosen shows "N/A" for the bit rate.
            menu->optionsPanel.formatCombo.setSelectedId(ExportOptions::formatWav, juce::sendNotificationSync);
            checker.checkTree(*menu, "podcast menu (WAV)");
            // Cancelling the modal components closes the call-out before the page and its window
            // are destroyed at the end of this pass.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            TestSupport::pumpFor(80);
            for (auto& m : checker.misfits)
                misfits.push_back(m);
        }
    }
    for (const auto& m : misfits)
        ADD_FAILURE() << m.where << ": \"" << m.text << "\" is cut short or squeezed below 90 % width";
}
