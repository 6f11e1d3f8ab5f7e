// The look and feel itself: its colour table, its fonts and the console-busy hook.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

namespace
{
// The lock and the provider are file-wide statics shared by every instance, so a provider set once
// still answers after a fresh look and feel replaces this one.
juce::CriticalSection busyLock; // guards busyProvider
TarvikLookAndFeel::BusyProvider busyProvider;

// A face counts as bold when the font is flagged bold or its typeface name ends in " B", so a bold
// weight shipped as its own typeface is recognised too.
bool isBoldFont(const juce::Font& font)
{
    return font.isBold() || font.getTypefaceName().endsWith(" B");
}
} // namespace

TarvikLookAndFeel::TarvikLookAndFeel()
{
    // Every colour ID is set before any component asks for it; hasAppliedColourTable reports that
    // this step finished.
    applyColourTable();
    // Text drawn with a plain juce::Font (a text editor, a stock dialog) uses
    // the language's typeface too, so no script falls back to empty boxes.
    setDefaultSansSerifTypefaceName(typefaceName(getFontLanguage(), 0));
}

TarvikLookAndFeel::~TarvikLookAndFeel()
{
    // Windows must not go on drawing with a look and feel that is gone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
    {
        // Clearing the default first means that when the windows below re-read their look and feel
        // they no longer find this object.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        auto& desktop = juce::Desktop::getInstance();
        // Only top-level desktop windows are walked; sendLookAndFeelChange passes the change on to
        // their children.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i))
                c->sendLookAndFeelChange();
    }
}

void TarvikLookAndFeel::setConsoleBusyProvider(BusyProvider provider)
{
    const juce::ScopedLock sl(busyLock);
    busyProvider = std::move(provider);
}

bool TarvikLookAndFeel::isConsoleBusy()
{
    const juce::ScopedLock sl(busyLock);
    // With no provider set, the console counts as not busy.
    return busyProvider ? busyProvider() : false;
}

void TarvikLookAndFeel::applyColourTable()
{
    const bool d = dark();
    // both picks the first value in the dark appearance and the second in the light one, e.g. a
    // text button's colour is 0xff262626 when dark and 0xffebebeb when light; palette entries come
    // from Palette::colour as it resolves at build time.
    auto both = [d](juce::uint32 darkValue, juce::uint32 lightValue) { return juce::Colour(d ? darkValue : lightValue); };
    auto palette = [](int entry) { return Palette::colour(entry); };
    const juce::Colour transparent(0x00000000);

    setColour(juce::TabbedButtonBar::tabOutlineColourId, both(0x7fb3b3b3, 0x7f7f7f7f));
    setColour(juce::TextButton::buttonColourId, both(0xff262626, 0xffebebeb));
    setColour(juce::TextButton::buttonOnColourId, both(0xff262626, 0xffebebeb));
    setColour(juce::TextButton::textColourOnId, palette(2));
    setColour(juce::TextButton::textColourOffId, palette(2));
    setColour(juce::ToggleButton::textColourId, palette(2));
    setColour(juce::ToggleButton::tickColourId, palette(1));
    setColour(juce::ToggleButton::tickDisabledColourId, palette(1));
    // Text editors get a transparent background, outline, focus outline and shadow, so they show
    // the surface behind them.
    setColour(juce::TextEditor::backgroundColourId, transparent);
    setColour(juce::TextEditor::textColourId, palette(2));
    setColour(juce::TextEditor::highlightColourId, both(0xff4cb29e, 0xff3081d4));
    setColour(juce::TextEditor::highlightedTextColourId, palette(2));
    setColour(juce::TextEditor::outlineColourId, transparent);
    setColour(juce::TextEditor::focusedOutlineColourId, transparent);
    setColour(juce::TextEditor::shadowColourId, transparent);
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xff888888));
    setColour(juce::Label::backgroundColourId, transparent);
    setColour(juce::Label::textColourId, palette(2));
    setColour(juce::Label::outlineColourId, juce::Colour(0xffaaaaaa));
    setColour(juce::Label::backgroundWhenEditingColourId, transparent);
    setColour(juce::Label::textWhenEditingColourId, palette(2));
    setColour(juce::Label::outlineWhenEditingColourId, transparent);
    setColour(juce::ScrollBar::backgroundColourId, transparent);
    setColour(juce::ScrollBar::thumbColourId, palette(2));
    setColour(juce::ComboBox::textColourId, palette(2));
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0x55000000));
    setColour(juce::ComboBox::arrowColourId, palette(2));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0xb2808080));
    setColour(juce::ListBox::backgroundColourId, palette(3));
    setColour(juce::ListBox::outlineColourId, palette(1));
    setColour(juce::ListBox::textColourId, juce::Colour(0xff000000));
    setColour(juce::Slider::thumbColourId, palette(2));
    setColour(juce::Slider::trackColourId, transparent);
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(0xffffd700));
    setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0x66000000));
    setColour(juce::Slider::textBoxTextColourId, transparent);
    setColour(juce::Slider::textBoxBackgroundColourId, transparent);
    setColour(juce::Slider::textBoxHighlightColourId, palette(4));
    setColour(juce::Slider::textBoxOutlineColourId, transparent);
    setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xff444444));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xffeeeeee));
    setColour(juce::TooltipWindow::outlineColourId, transparent);
    setColour(0x1000440 /* lasso fill */, juce::Colour(0x66dddddd));
    setColour(0x1000441 /* lasso outline */, juce::Colour(0x99111111));
    setColour(0x100ad00 /* key-mapping editor background */, transparent);
    setColour(0x100ad01 /* key-mapping editor text */, juce::Colour(0xff000000));
    setColour(0x1004100 /* file search path list background */, juce::Colour(0xffffffff));
    setColour(juce::FileChooserDialogBox::titleTextColourId, palette(2));
    setColour(juce::DrawableButton::textColourId, juce::Colour(0xff000000));
    setColour(juce::DrawableButton::backgroundOnColourId, transparent);
    setColour(juce::DrawableButton::backgroundColourId, transparent);
    setColour(juce::AlertWindow::backgroundColourId, juce::Colour(0xffffffff));
    setColour(juce::AlertWindow::textColourId, juce::Colour(0xff333333));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xff999999));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff009900));
    setColour(juce::PopupMenu::backgroundColourId, palette(3));
    setColour(juce::PopupMenu::textColourId, palette(2));
    // A highlighted menu item inverts the menu: its text takes the menu's background entry and
    // sits on palette entry 7.
    setColour(juce::PopupMenu::highlightedTextColourId, palette(3));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette(7));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xff000000));

    // JUCE's own file browser, which users without a desktop chooser get:
    // the list, path box and file name box in the page's colours.
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, palette(2));
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, palette(7));
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colour(0xffffffff));
    setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, palette(4));
    setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, palette(2));
    setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, palette(2));
    setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, palette(4));
    setColour(juce::FileBrowserComponent::filenameBoxTextColourId, palette(2));

    // Set last, so hasAppliedColourTable is true only after every colour above has been stored.
    colourTableApplied = true;
}

//==============================================================================
juce::Font TarvikLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The combo box text is 99% of the box height, e.g. 24 px for a 24 px box.
    return getFont(0.99f * float(box.getHeight()), 0);
}

juce::Font TarvikLookAndFeel::getLabelFont(juce::Label& label)
{
    // A label whose parent is a slider is that slider's text box and gets the fixed text-box
    // height, whatever the label's own size.
    if (dynamic_cast<juce::Slider*>(label.getParentComponent()) != nullptr)
        return getFont(kSliderTextBoxFontHeight, 0);
    // Other labels are 70% of their height, e.g. 14 px for a 20 px label, and stay bold when their
    // current font passes isBoldFont.
    return getFont(0.7f * float(label.getHeight()), isBoldFont(label.getFont()) ? 1 : 0);
}

juce::Font TarvikLookAndFeel::getPopupMenuFont()
{
    return getFont(kPopupMenuFontHeight, 0);
}

juce::Font TarvikLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // 60% of the button height, capped at 17: a 24 px button gets 14.4, and a 40 px button gets
    // 17.
    return getFont(juce::jmin(17.0f, 0.6f * float(buttonHeight)), 0);
}

juce::Font TarvikLookAndFeel::getMenuBarFont(juce::MenuBarComponent& bar, int, const juce::String&)
{
    // 70% of the bar height, e.g. 14 px for a 20 px menu bar.
    return getFont(0.7f * float(bar.getHeight()), 0);
}
