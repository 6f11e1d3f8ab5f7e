#include "lookandfeel/TarvikLookAndFeel.h"

#include "appearance/DesktopCompositing.h"
#include "appearance/Palette.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
juce::CriticalSection busyLock; // guards busyProvider
TarvikLookAndFeel::BusyProvider busyProvider;

bool dark()
{
    return Palette::isDarkMode();
}

juce::Colour pick(juce::uint32 darkValue, juce::uint32 lightValue)
{
    return juce::Colour(dark() ? darkValue : lightValue);
}

// The accent: teal in the dark appearance, blue in the light one.
juce::Colour accent()
{
    return pick(0xff4cb29e, 0xff3081d4);
}

juce::Colour titleBarBackground()
{
    return pick(0xff262626, 0xffebebeb);
}

juce::Colour titleBarText()
{
    return pick(0xffcccccc, 0xff191919);
}

juce::Colour buttonOutline()
{
    return pick(0xffb3b3b3, 0xff7f7f7f);
}

juce::Colour fieldBackground()
{
    return pick(0xff131313, 0xffffffff);
}

constexpr juce::uint32 kWordmarkSuffixColour = 0xffb49759;
constexpr float kButtonCorner = 4.0f;
constexpr float kJoinedButtonCorner = 6.0f;
constexpr int kAlertButtonWidth = 120;
constexpr int kAlertButtonHeight = 40;
constexpr int kBestTabWidth = 44;
constexpr float kPopupMenuFontHeight = 17.0f;
constexpr float kSliderTextBoxFontHeight = 16.0f;
constexpr float kTooltipFontHeight = 15.0f;
constexpr int kWordmarkMaxWidth = 600;
constexpr int kBusyMarkX = 30;
constexpr int kBusyMarkWidth = 50;

bool isBoldFont(const juce::Font& font)
{
    return font.isBold() || font.getTypefaceName().endsWith(" B");
}

float sliderAlpha(const juce::Slider& slider)
{
    return slider.isEnabled() ? 1.0f : 0.5f; // isEnabled() also covers a disabled parent
}

void drawKnobShadow(juce::Graphics& g, const juce::Path& knob)
{
    juce::DropShadow(juce::Colours::black.withAlpha(0.4f), 4, {}).drawForPath(g, knob);
}

// Draws text runs one after the other from x, vertically centred in the bar.
float drawRun(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
              int height, float maxRight)
{
    g.setFont(font);
    g.setColour(colour);
    const float width = font.getStringWidthFloat(text);
    g.drawText(text, juce::Rectangle<float>(x, 0.0f, juce::jmax(0.0f, juce::jmin(width + 1.0f, maxRight - x)), float(height)),
               juce::Justification::centredLeft, true);
    return x + width;
}

class TarvikCaret : public juce::CaretComponent
{
public:
    explicit TarvikCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner) {}

    void paint(juce::Graphics& g) override
    {
        g.setColour(findColour(caretColourId));
        const auto area = getLocalBounds().toFloat();
        g.fillRoundedRectangle(area.withWidth(juce::jmin(2.0f, area.getWidth())), 1.0f);
    }
};
} // namespace

//==============================================================================
TarvikLookAndFeel::TarvikLookAndFeel()
{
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
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        auto& desktop = juce::Desktop::getInstance();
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
    return busyProvider ? busyProvider() : false;
}

void TarvikLookAndFeel::applyColourTable()
{
    const bool d = dark();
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

    colourTableApplied = true;
}

//==============================================================================
// The file dialog takes the alert windows' white as its background; in dark
// mode that left a white band behind its title over a dark browser.
void TarvikLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                                      juce::ResizableWindow& window)
{
    if (dynamic_cast<juce::FileChooserDialogBox*>(&window) == nullptr)
    {
        LookAndFeel_V4::fillResizableWindowBackground(g, w, h, border, window);
        return;
    }
    g.fillAll(Palette::colour(3));
}

juce::Font TarvikLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return getFont(0.99f * float(box.getHeight()), 0);
}

juce::Font TarvikLookAndFeel::getLabelFont(juce::Label& label)
{
    if (dynamic_cast<juce::Slider*>(label.getParentComponent()) != nullptr)
        return getFont(kSliderTextBoxFontHeight, 0);
    return getFont(0.7f * float(label.getHeight()), isBoldFont(label.getFont()) ? 1 : 0);
}

juce::Font TarvikLookAndFeel::getPopupMenuFont()
{
    return getFont(kPopupMenuFontHeight, 0);
}

juce::Font TarvikLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return getFont(juce::jmin(17.0f, 0.6f * float(buttonHeight)), 0);
}

juce::Font TarvikLookAndFeel::getMenuBarFont(juce::MenuBarComponent& bar, int, const juce::String&)
{
    return getFont(0.7f * float(bar.getHeight()), 0);
}

//==============================================================================
int TarvikLookAndFeel::getAlertWindowButtonHeight()
{
    return kAlertButtonHeight;
}

juce::Array<int> TarvikLookAndFeel::getWidthsForTextButtons(juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    widths.insertMultiple(0, kAlertButtonWidth, buttons.size());
    return widths;
}

juce::Font TarvikLookAndFeel::getAlertWindowTitleFont()
{
    return getFont(24.0f, 1);
}

juce::Font TarvikLookAndFeel::getAlertWindowMessageFont()
{
    return getFont(20.0f, 0);
}

juce::AlertWindow* TarvikLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                        const juce::String& button1, const juce::String& button2,
                                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                                        int numButtons, juce::Component* associatedComponent)
{
    // The width AlertWindow::updateLayout gives its text, less its edges and icon.
    constexpr float kEdges = 40.0f, kIconWidth = 80.0f, kWidestShare = 0.7f;
    const auto font = getAlertWindowMessageFont();
    const float widest = juce::jmax(font.getStringWidthFloat(message), font.getStringWidthFloat(title));
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const float screenWidth = display != nullptr ? float(display->userArea.getWidth()) : 1024.0f;
    const float width = juce::jmin(300.0f + 2.0f * std::sqrt(font.getHeight() * widest), kWidestShare * screenWidth)
                        - kEdges - (iconType == juce::MessageBoxIconType::NoIcon ? 0.0f : kIconWidth);
    // Where only spaces had to become breaks JUCE manages alone, with its balanced lines.
    const auto wrapped = withLineBreaksForWidth(message, font, width);
    return juce::LookAndFeel_V4::createAlertWindow(title, wrapped.length() == message.length() ? message : wrapped,
                                                   button1, button2, button3, iconType, numButtons,
                                                   associatedComponent);
}

juce::Font TarvikLookAndFeel::getAlertWindowFont()
{
    return getFont(14.0f, 0);
}

void TarvikLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds, kButtonCorner);
    g.setColour(juce::Colour(0xffb3b3b3));
    g.drawRoundedRectangle(bounds.reduced(0.5f), kButtonCorner, 1.0f);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A round badge left of the text, in the accent (or red for warnings).
        const float size = 44.0f;
        const juce::Rectangle<float> badge(float(textArea.getX()) - size - 14.0f, float(textArea.getY()) + 4.0f, size, size);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        g.setColour(warning ? juce::Colour(0xffec004e) : juce::Colour(0xff3081d4));
        g.fillEllipse(badge);
        g.setColour(juce::Colours::white);
        g.setFont(getFont(30.0f, 1));
        const char* mark = warning ? "!" : (alert.getAlertType() == juce::MessageBoxIconType::QuestionIcon ? "?" : "i");
        g.drawText(mark, badge, juce::Justification::centred, false);
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    textLayout.draw(g, textArea.toFloat());
}

//==============================================================================
int TarvikLookAndFeel::getTabButtonBestWidth(juce::TabBarButton&, int)
{
    return kBestTabWidth;
}

void TarvikLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.isFrontTab();
    auto& bar = button.getTabbedButtonBar();

    auto fill = front ? Palette::panelBackground() : button.getTabBackgroundColour();
    if (! front && (isMouseOver || isMouseDown))
        fill = fill.contrasting(isMouseDown ? 0.12f : 0.06f);

    // Rounded on the side away from the content; the front tab opens into the content.
    const bool top = bar.getOrientation() == juce::TabbedButtonBar::TabsAtTop;
    const bool bottom = bar.getOrientation() == juce::TabbedButtonBar::TabsAtBottom;
    const auto shapeArea = area.reduced(0.5f, 0.0f).withTrimmedTop(top ? 0.5f : 0.0f);
    juce::Path shape;
    shape.addRoundedRectangle(shapeArea.getX(), shapeArea.getY(), shapeArea.getWidth(), shapeArea.getHeight(), 4.0f, 4.0f,
                              top, top, bottom, bottom);
    g.setColour(fill);
    g.fillPath(shape);
    g.setColour(bar.findColour(juce::TabbedButtonBar::tabOutlineColourId));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
    if (front)
    {
        g.setColour(fill);
        const auto edge = top ? area.withTop(area.getBottom() - 1.0f) : area.withHeight(1.0f);
        g.fillRect(edge.reduced(1.0f, 0.0f));
    }

    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

void TarvikLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto area = button.getTextArea();
    auto& bar = button.getTabbedButtonBar();
    const bool front = button.isFrontTab();
    const int colourId = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;
    auto colour = front ? titleBarText() : Palette::colour(2).withAlpha(0.7f);
    if (bar.isColourSpecified(colourId) || isColourSpecified(colourId))
        colour = bar.findColour(colourId);
    g.setColour(colour.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getFont(juce::jmin(16.0f, 0.6f * float(area.getHeight())), 0));
    g.drawFittedText(button.getButtonText().trim(), area, juce::Justification::centred, 1, 0.8f);
}

void TarvikLookAndFeel::drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&)
{
}

void TarvikLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    g.setColour(bar.findColour(juce::TabbedButtonBar::tabOutlineColourId));
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtTop: g.fillRect(0, h - 1, w, 1); break;
        case juce::TabbedButtonBar::TabsAtBottom: g.fillRect(0, 0, w, 1); break;
        case juce::TabbedButtonBar::TabsAtLeft: g.fillRect(w - 1, 0, 1, h); break;
        case juce::TabbedButtonBar::TabsAtRight: g.fillRect(0, 0, 1, h); break;
    }
}

//==============================================================================
void TarvikLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto id = button.getComponentID();
    const auto bounds = button.getLocalBounds().toFloat();
    const float h = bounds.getHeight();
    const bool on = button.getToggleState();

    if (id == "juceStyle")
    {
        const float tickSize = juce::jmin(0.95f * h, 12.0f) * 1.1f;
        drawTickBox(g, button, 4.0f, (h - tickSize) * 0.5f, tickSize, tickSize, on, button.isEnabled(), highlighted, down);
        g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.setFont(getFont(juce::jmin(15.0f, 0.75f * h), 0));
        const int textX = juce::roundToInt(tickSize) + 10;
        g.drawFittedText(button.getButtonText(), button.getLocalBounds().withTrimmedLeft(textX).withTrimmedRight(2),
                         juce::Justification::centredLeft, 10);
        return;
    }

    if (id == "IOSStyle")
    {
        const float alpha = button.isEnabled() ? 1.0f : 0.5f;
        const auto track = bounds.reduced(2.0f);
        const float radius = track.getHeight() * 0.5f;
        if (on)
        {
            g.setColour(pick(0xff4cb29e, 0xff3081d4).withMultipliedAlpha(alpha));
            g.fillRoundedRectangle(track, radius);
        }
        else
        {
            g.setColour(pick(0xff131313, 0xffffffff).withMultipliedAlpha(alpha));
            g.fillRoundedRectangle(track, radius);
            g.setColour(Palette::colour(1).withMultipliedAlpha(0.5f * alpha));
            g.drawRoundedRectangle(track, radius, 1.0f);
        }

        const float d = track.getHeight();
        const float knobX = on ? track.getRight() - d : track.getX();
        juce::Path knob;
        knob.addEllipse(knobX, track.getY(), d, d);
        if (button.isEnabled())
            drawKnobShadow(g, knob);
        g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
        g.fillPath(knob);
        return;
    }

    if (button.getButtonText().isNotEmpty())
    {
        const float d = 0.7f * h;
        const juce::Rectangle<float> circle(bounds.getRight() - d - 2.0f, (h - d) * 0.5f, d, d);
        const float alpha = button.isEnabled() ? 1.0f : 0.5f;
        g.setColour(Palette::colour(2).withMultipliedAlpha(alpha));
        g.drawEllipse(circle, 1.0f);
        if (on)
            g.fillEllipse(circle.reduced(2.0f));
        else if (highlighted)
        {
            g.setColour(Palette::colour(2).withMultipliedAlpha(0.2f * alpha));
            g.fillEllipse(circle.reduced(2.0f));
        }

        g.setColour(button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(alpha));
        g.setFont(getFont(0.7f * h, 0));
        g.drawFittedText(button.getButtonText(),
                         button.getLocalBounds().withRight(juce::roundToInt(circle.getX()) - 4),
                         juce::Justification::centredLeft, 1, 0.8f);
        return;
    }

    // No text: a lamp filling the whole button.
    const bool alert = button.getName() == "ALERT";
    g.setColour(on ? juce::Colour(alert ? 0xffff0000 : 0xff42ff00) : juce::Colour(0xff002800));
    g.fillRect(bounds);
    g.setColour(juce::Colours::black);
    g.drawRect(bounds, 1.0f);
    g.setColour(on ? juce::Colours::white : juce::Colour(0xff003200));
    g.drawRect(bounds.reduced(1.0f), 1.0f);
}

void TarvikLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const float alpha = button.isEnabled() ? 1.0f : 0.5f;

    if (button.getComponentID() == "SquareButton")
    {
        g.setColour(down ? juce::Colour(0xff666666) : backgroundColour);
        g.fillRect(bounds);
        return;
    }

    auto fill = backgroundColour;
    if (down)
        fill = fill.contrasting(0.15f);
    else if (highlighted)
        fill = fill.contrasting(0.07f);
    fill = fill.withMultipliedAlpha(alpha);

    if (dynamic_cast<juce::TextButton*>(&button) == nullptr)
    {
        // Image buttons: no frame, only a quiet response to the mouse.
        if (highlighted || down || ! backgroundColour.isTransparent())
        {
            g.setColour(fill);
            g.fillRoundedRectangle(bounds.reduced(1.0f), kButtonCorner);
        }
        return;
    }

    const auto outline = buttonOutline().withMultipliedAlpha(alpha);
    const auto area = bounds.reduced(1.0f);
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() || button.isConnectedOnBottom())
    {
        juce::Path path;
        const bool freeLeft = ! button.isConnectedOnLeft(), freeRight = ! button.isConnectedOnRight();
        const bool freeTop = ! button.isConnectedOnTop(), freeBottom = ! button.isConnectedOnBottom();
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), kJoinedButtonCorner,
                                 kJoinedButtonCorner, freeLeft && freeTop, freeRight && freeTop, freeLeft && freeBottom,
                                 freeRight && freeBottom);
        g.setColour(fill);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }

    g.setColour(fill);
    g.fillRoundedRectangle(area, kButtonCorner);
    g.setColour(outline);
    g.drawRoundedRectangle(area, kButtonCorner, 1.0f);
}

void TarvikLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds().reduced(4, 2), juce::Justification::centred, 2, 0.8f);
}

void TarvikLookAndFeel::drawDrawableButton(juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    auto background = button.findColour(on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId);
    if (highlighted || down)
        background = background.isTransparent() ? Palette::colour(2).withAlpha(down ? 0.18f : 0.08f)
                                                : background.contrasting(down ? 0.15f : 0.07f);
    g.setColour(background);
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), kButtonCorner);

    if (button.getStyle() == juce::DrawableButton::ImageAboveTextLabel)
    {
        const int textH = juce::jmin(16, button.proportionOfHeight(0.25f));
        const auto area = button.getLocalBounds().removeFromBottom(textH + 2);
        g.setFont(getFont(float(textH), 0));
        g.setColour(button.findColour(on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId)
                        .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.drawFittedText(button.getButtonText(), area.reduced(2, 0), juce::Justification::centred, 1);
    }
}

//==============================================================================
void TarvikLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                   int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    if (w * h == 0)
        return;

    g.fillAll(titleBarBackground());
    const auto text = titleBarText();
    const float fontHeight = 0.65f * float(h);
    const auto title = window.getName().trim();

    if (title.isNotEmpty())
    {
        int x = titleSpaceX;
        if (icon != nullptr && icon->isValid())
        {
            const int iconSize = juce::jmax(0, h - 6);
            g.drawImageWithin(*icon, x, 3, iconSize, iconSize, juce::RectanglePlacement::centred, false);
            x += iconSize + 6;
        }
        g.setColour(text);
        g.setFont(getFont(fontHeight, 0));
        g.drawText(title, x, 0, juce::jmax(0, titleSpaceX + titleSpaceW - x), h, juce::Justification::centredLeft, true);
    }
    else
    {
        // The wordmark starts right of the busy mark's place, so the two never overlap.
        const float left = float(kBusyMarkX + kBusyMarkWidth + 6);
        const float right = juce::jmin(float(titleSpaceX + titleSpaceW), left + float(kWordmarkMaxWidth));
        const juce::String suffix = juce::String(" ") + kWordmarkSuffix;
        juce::Font bold("Arial", fontHeight, juce::Font::bold);
        juce::Font regular("Arial", fontHeight, juce::Font::plain);
        // A narrow window gets a smaller wordmark rather than a cut-off one.
        const float needed = bold.getStringWidthFloat(kMakerName) + regular.getStringWidthFloat(kProductName)
                             + bold.getStringWidthFloat(suffix);
        if (needed > right - left && needed > 0.0f)
        {
            const float scaled = juce::jmax(9.0f, fontHeight * (right - left) / needed);
            bold.setHeight(scaled);
            regular.setHeight(scaled);
        }
        float x = drawRun(g, kMakerName, bold, text, left, h, right);
        x = drawRun(g, kProductName, regular, Palette::colour(2), x, h, right);
        drawRun(g, suffix, bold, juce::Colour(kWordmarkSuffixColour), x, h, right);
    }

    if (isConsoleBusy())
    {
        const juce::Rectangle<float> area(float(kBusyMarkX), 0.0f, float(kBusyMarkWidth), float(h));
        const auto badge = area.withSizeKeepingCentre(area.getWidth() - 10.0f, juce::jmin(float(h) - 8.0f, 18.0f));
        g.setColour(accent());
        g.fillRoundedRectangle(badge, 4.0f);
        g.setColour(juce::Colours::white);
        g.setFont(getFont(juce::jmin(13.0f, badge.getHeight() - 4.0f), 1));
        g.drawText("DM", badge, juce::Justification::centred, false);
    }
}

juce::Button* TarvikLookAndFeel::createDocumentWindowButton(int buttonType)
{
    constexpr float kStroke = 0.1f;
    juce::Path shape;
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, kStroke);
        shape.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, kStroke);
        return new TarvikLookAndFeel_DocumentWindowButton("close", shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, kStroke);
        return new TarvikLookAndFeel_DocumentWindowButton("minimise", shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        for (float y : {0.1f, 0.5f, 0.9f})
            shape.addLineSegment({0.0f, y, 1.0f, y}, kStroke);
        return new TarvikLookAndFeel_DocumentWindowButton("maximise", shape);
    }
    jassertfalse;
    return nullptr;
}

TarvikLookAndFeel_DocumentWindowButton::TarvikLookAndFeel_DocumentWindowButton(const juce::String& name, const juce::Path& s)
    : juce::Button(name), shape(s)
{
}

void TarvikLookAndFeel_DocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    g.fillAll(titleBarBackground());
    const auto colour = titleBarText();
    if (highlighted || down)
    {
        g.setColour(colour.withAlpha(down ? 0.25f : 0.12f));
        g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(2.0f), 3.0f);
    }

    // The unit square keeps its margins so that the strokes' ends are not cut off.
    const float side = float(juce::jmin(getWidth(), getHeight())) * 0.36f;
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre(side, side);
    juce::Path scaled(shape);
    scaled.applyTransform(juce::AffineTransform::scale(side, side).translated(box.getX(), box.getY()));
    g.setColour(isEnabled() ? colour : colour.withAlpha(0.5f));
    g.fillPath(scaled);
}

//==============================================================================
juce::CaretComponent* TarvikLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    return new TarvikCaret(keyFocusOwner);
}

juce::Rectangle<int> TarvikLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    const auto font = getFont(kTooltipFontHeight, 0);
    const int w = juce::jmin(parentArea.getWidth(), juce::roundToInt(font.getStringWidthFloat(tipText)) + 16);
    const int h = juce::roundToInt(font.getHeight()) + 10;
    // Below and right of the pointer, or above it when there is no room below.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 12;
    const int y = screenPos.y + h + 24 > parentArea.getBottom() ? screenPos.y - (h + 6) : screenPos.y + 20;
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void TarvikLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, float(width), float(height));
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.setFont(getFont(kTooltipFontHeight, 0));
    g.drawFittedText(text, area.toNearestInt().reduced(8, 2), juce::Justification::centred, 3);
}

//==============================================================================
void TarvikLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void TarvikLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                   float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float alpha = sliderAlpha(slider);
    if (style == juce::Slider::LinearVertical)
    {
        constexpr float kBarWidth = 5.0f;
        const float centreX = float(x) + float(width) * 0.5f;
        g.setColour(juce::Colour(0xffd3d3d3).withMultipliedAlpha(alpha));
        g.fillRect(centreX - kBarWidth * 0.5f, 0.0f, kBarWidth, float(slider.getHeight()));
        return;
    }

    constexpr float kTrackHeight = 1.5f;
    constexpr float kTrackCorner = 0.75f;
    const float top = float(y) + float(height) * 0.5f - kTrackHeight * 0.5f;
    g.setColour(fieldBackground().withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(0.0f, top, float(slider.getWidth()), kTrackHeight, kTrackCorner);

    auto fill = slider.findColour(juce::Slider::trackColourId);
    if (fill.isTransparent())
        fill = accent();
    g.setColour(fill.withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(0.0f, top, juce::jmax(0.0f, sliderPos), kTrackHeight, kTrackCorner);
}

void TarvikLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float radius = float(getSliderThumbRadius(slider)) - 2.0f;
    if (radius <= 0.0f)
        return;
    const auto centre = slider.isHorizontal() ? juce::Point<float>(sliderPos, float(y) + float(height) * 0.5f)
                                              : juce::Point<float>(float(x) + float(width) * 0.5f, sliderPos);
    juce::Path thumb;
    thumb.addEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);

    const bool enabled = slider.isEnabled();
    if (enabled)
        drawKnobShadow(g, thumb);
    auto colour = juce::Colours::white.withMultipliedAlpha(sliderAlpha(slider));
    if (! enabled)
        colour = colour.withBrightness(0.5f);
    g.setColour(colour);
    g.fillPath(thumb);
}

juce::Label* TarvikLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(getFont(kSliderTextBoxFontHeight, 0));
    label->setJustificationType(juce::Justification::centredLeft);
    label->setColour(juce::Label::backgroundColourId, fieldBackground());
    label->setColour(juce::Label::textColourId, titleBarText());
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::backgroundWhenEditingColourId, fieldBackground());
    label->setColour(juce::Label::textWhenEditingColourId, titleBarText());
    label->setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    label->setColour(juce::TextEditor::highlightColourId, accent());
    label->setColour(juce::TextEditor::textColourId, titleBarText());
    label->setColour(juce::TextEditor::backgroundColourId, fieldBackground());
    return label;
}

void TarvikLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    const float alpha = sliderAlpha(slider);
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(4.0f);
    const float radius = juce::jmin(bounds.getWidth(), bounds.getHeight()) * 0.5f;
    if (radius <= 2.0f)
        return;
    const auto centre = bounds.getCentre();
    const float lineW = juce::jmax(2.0f, radius * 0.14f);
    const float arcRadius = radius - lineW * 0.5f;
    const float angle = startAngle + position * (endAngle - startAngle);

    juce::Path track;
    track.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour(Palette::colour(11).withMultipliedAlpha(alpha));
    g.strokePath(track, juce::PathStrokeType(lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (position > 0.0f)
    {
        juce::Path value;
        value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId).withMultipliedAlpha(alpha));
        g.strokePath(value, juce::PathStrokeType(lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float knobRadius = arcRadius - lineW * 1.5f;
    juce::Path knob;
    knob.addEllipse(centre.x - knobRadius, centre.y - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);
    if (slider.isEnabled())
        drawKnobShadow(g, knob);
    g.setColour(Palette::colour(6).withMultipliedAlpha(alpha));
    g.fillPath(knob);
    g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId).withMultipliedAlpha(alpha));
    g.strokePath(knob, juce::PathStrokeType(1.0f));

    const auto tip = centre.getPointOnCircumference(knobRadius * 0.8f, angle);
    const auto base = centre.getPointOnCircumference(knobRadius * 0.25f, angle);
    g.setColour(slider.findColour(juce::Slider::thumbColourId).withMultipliedAlpha(alpha));
    g.drawLine({base, tip}, juce::jmax(1.5f, lineW * 0.7f));
}

//==============================================================================
void TarvikLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    const float alpha = box.isEnabled() ? 1.0f : 0.5f;
    const juce::Rectangle<float> area(0.5f, 0.5f, float(width) - 1.0f, float(height) - 1.0f);
    auto fill = box.findColour(juce::ComboBox::backgroundColourId);
    if (isButtonDown || box.isMouseOver(true))
        fill = fill.withMultipliedAlpha(isButtonDown ? 1.6f : 1.3f);
    g.setColour(fill.withMultipliedAlpha(alpha));
    g.fillRoundedRectangle(area, kButtonCorner);
    g.setColour(box.findColour(box.hasKeyboardFocus(true) ? juce::ComboBox::focusedOutlineColourId
                                                           : juce::ComboBox::outlineColourId)
                    .withMultipliedAlpha(alpha));
    if (! box.hasKeyboardFocus(true))
        g.setColour(box.findColour(juce::ComboBox::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(area, kButtonCorner, 1.0f);

    // A chevron in the right-hand end.
    const float arrowW = juce::jmin(10.0f, float(height) * 0.35f);
    const float cx = float(width) - float(height) * 0.5f - 2.0f;
    const float cy = float(height) * 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath(cx - arrowW * 0.5f, cy - arrowW * 0.25f);
    chevron.lineTo(cx, cy + arrowW * 0.25f);
    chevron.lineTo(cx + arrowW * 0.5f, cy - arrowW * 0.25f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(alpha));
    g.strokePath(chevron, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TarvikLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(6, 1, juce::jmax(0, box.getWidth() - box.getHeight() - 6), juce::jmax(0, box.getHeight() - 2));
    label.setFont(getComboBoxFont(box));
}

void TarvikLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.fillAll(label.findColour(juce::Label::backgroundColourId).withMultipliedAlpha(alpha));

    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        g.drawFittedText(label.getText(), textArea, label.getJustificationType(),
                         juce::jmax(1, int(float(textArea.getHeight()) / font.getHeight())),
                         label.getMinimumHorizontalScale());
        // Only editable labels get a frame: it tells the user where to click.
        if (label.isEditable())
        {
            g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
            g.drawRect(label.getLocalBounds());
        }
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineWhenEditingColourId));
        g.drawRect(label.getLocalBounds());
    }
}

//==============================================================================
void TarvikLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    g.setColour(Palette::colour(11));
    g.drawRect(0, 0, width, height, 1);
}

void TarvikLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour(Palette::colour(11));
        g.fillRect(area.reduced(8, 0).withSizeKeepingCentre(area.getWidth() - 16, 1));
        return;
    }

    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1, 0);
    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle(r.toFloat().reduced(2.0f, 1.0f), 3.0f);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    colour = colour.withMultipliedAlpha(isActive ? 1.0f : 0.4f);
    g.setColour(colour);

    r.reduce(8, 0);
    const auto font = getPopupMenuFont();
    g.setFont(font);
    const auto markArea = r.removeFromLeft(juce::roundToInt(font.getHeight())).toFloat();
    if (icon != nullptr)
        icon->drawWithin(g, markArea.reduced(2.0f), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(markArea.reduced(markArea.getWidth() * 0.22f), true));
    }
    r.removeFromLeft(6);

    if (hasSubMenu)
    {
        const float arrow = font.getHeight() * 0.3f;
        const float cx = float(r.getRight()) - arrow;
        const float cy = float(r.getCentreY());
        juce::Path chevron;
        chevron.startNewSubPath(cx - arrow * 0.5f, cy - arrow);
        chevron.lineTo(cx + arrow * 0.5f, cy);
        chevron.lineTo(cx - arrow * 0.5f, cy + arrow);
        g.strokePath(chevron, juce::PathStrokeType(1.5f));
        r.removeFromRight(juce::roundToInt(arrow * 3.0f));
    }

    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont(getFont(font.getHeight() * 0.8f, 0));
        g.setColour(colour.withMultipliedAlpha(0.7f));
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void TarvikLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    // The header colour of the table is black, which vanishes on the dark menu.
    g.setFont(getFont(kPopupMenuFontHeight * 0.8f, 1));
    g.setColour(Palette::colour(1));
    g.drawFittedText(sectionName, area.reduced(10, 0).withTrimmedTop(4), juce::Justification::centredLeft, 1);
}

void TarvikLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                  int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    const auto font = getPopupMenuFont();
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt(font.getHeight() * 1.6f);
    idealWidth = juce::roundToInt(font.getStringWidthFloat(text)) + idealHeight * 2 + 16;
}

void TarvikLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.fillAll(Palette::colour(3));
    g.setColour(Palette::colour(11));
    g.fillRect(0, height - 1, width, 1);
}

void TarvikLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                                        const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                        juce::MenuBarComponent& bar)
{
    auto colour = Palette::colour(2);
    if (! bar.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour(Palette::colour(7));
        g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 0.0f, float(width), float(height)).reduced(1.0f, 2.0f), 3.0f);
        colour = Palette::colour(3);
    }
    g.setColour(colour);
    g.setFont(getMenuBarFont(bar, itemIndex, itemText));
    g.drawFittedText(itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
void TarvikLookAndFeel::drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                 juce::Image& cachedImage)
{
    // Without a compositing manager the see-through margin around the bubble
    // would be drawn black: the call-out becomes a plain framed panel instead.
    if (! DesktopCompositing::isActive())
    {
        const auto bounds = box.getLocalBounds().toFloat();
        g.setColour(Palette::colour(3));
        g.fillRect(bounds);
        g.setColour(Palette::colour(11));
        g.drawRect(bounds, 1.5f);
        return;
    }
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image(juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics g2(cachedImage);
        juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 12, {0, 2}).drawForPath(g2, path);
    }
    g.setColour(juce::Colours::black);
    g.drawImageAt(cachedImage, 0, 0);

    g.setColour(Palette::colour(3));
    g.fillPath(path);
    g.setColour(Palette::colour(11));
    g.strokePath(path, juce::PathStrokeType(1.5f));
}

void TarvikLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                      bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.fillAll(bar.findColour(juce::ScrollBar::backgroundColourId));
    if (thumbSize <= 0)
        return;
    const auto thumb = isVertical ? juce::Rectangle<int>(x, thumbStart, width, thumbSize)
                                  : juce::Rectangle<int>(thumbStart, y, thumbSize, height);
    const float alpha = isMouseDown ? 0.7f : (isMouseOver ? 0.55f : 0.35f);
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId).withMultipliedAlpha(alpha));
    const auto r = thumb.toFloat().reduced(isVertical ? 2.5f : 1.0f, isVertical ? 1.0f : 2.5f);
    g.fillRoundedRectangle(r, juce::jmin(r.getWidth(), r.getHeight()) * 0.5f);
}

void TarvikLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                        double progress, const juce::String& textToShow)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, float(width), float(height));
    const float corner = juce::jmin(4.0f, area.getHeight() * 0.5f);
    g.setColour(Palette::colour(4));
    g.fillRoundedRectangle(area, corner);

    if (progress >= 0.0 && progress <= 1.0)
    {
        g.saveState();
        g.reduceClipRegion(area.withWidth(area.getWidth() * float(progress)).toNearestIntEdges());
        g.setColour(Palette::colour(7));
        g.fillRoundedRectangle(area, corner);
        g.restoreState();
    }
    else
    {
        // Unknown progress: a band sweeping across.
        const float phase = float(juce::Time::getMillisecondCounter() % 1500) / 1500.0f;
        const float bandW = area.getWidth() * 0.3f;
        g.saveState();
        g.reduceClipRegion(area.toNearestInt());
        g.setColour(Palette::colour(7));
        g.fillRoundedRectangle(area.withX(-bandW + phase * (area.getWidth() + bandW)).withWidth(bandW), corner);
        g.restoreState();
    }

    g.setColour(Palette::colour(11));
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.0f);

    if (textToShow.isNotEmpty())
    {
        g.setFont(getFont(juce::jmin(16.0f, area.getHeight() * 0.7f), 1));
        // Readable over both the filled and the empty part.
        g.setColour(Palette::colour(2));
        g.drawText(textToShow, area, juce::Justification::centred, false);
        if (progress > 0.0)
        {
            g.saveState();
            g.reduceClipRegion(area.withWidth(area.getWidth() * float(juce::jmin(1.0, progress))).toNearestIntEdges());
            g.setColour(juce::Colours::white);
            g.drawText(textToShow, area, juce::Justification::centred, false);
            g.restoreState();
        }
    }
    juce::ignoreUnused(bar);
}
