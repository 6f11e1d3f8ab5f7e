// Alert windows and call-out boxes.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

#include "appearance/DesktopCompositing.h"
#include "tarvik_modules/fonts/TextWrapping.h"

using namespace TarvikDrawing;

namespace
{
constexpr int kAlertButtonWidth = 120;
constexpr int kAlertButtonHeight = 40;
constexpr int kAlertIconColumn = 80; // the room AlertWindow::updateLayout keeps for an icon
constexpr float kAlertBadgeSize = 44.0f;

// From the left edge of the first glyph that has ink to the right edge of the
// last, over every line, in the layout's coordinates.
juce::Range<float> drawnRange(const juce::TextLayout& layout)
{
    juce::Range<float> range;
    bool any = false;
    for (const auto& line : layout)
        for (const auto* run : line.runs)
        {
            auto* typeface = run->font.getTypefacePtr().get();
            for (const auto& glyph : run->glyphs)
            {
                juce::Path outline;
                if (typeface != nullptr)
                    typeface->getOutlineForGlyph(glyph.glyphCode, outline);
                if (outline.isEmpty())
                    continue; // a blank
                const float x = line.lineOrigin.x + glyph.anchor.x;
                const juce::Range<float> extent(x, x + glyph.width);
                range = any ? range.getUnionWith(extent) : extent;
                any = true;
            }
        }
    return any ? range : juce::Range<float>(0.0f, layout.getWidth());
}
} // namespace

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

    // JUCE gives the text the whole width from x 10 whether or not there is an
    // icon, and that text area keeps the width of an earlier layout when the
    // window then grows for its buttons (50 pixels for the firmware failure):
    // the icon and the text are centred here, as one block, in the window's
    // own width, on what is drawn.
    const auto ink = drawnRange(textLayout);
    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    const float blockWidth = ink.getLength() + (hasIcon ? float(kAlertIconColumn) : 0.0f);
    const float room = float(alert.getWidth() - 2 * textArea.getX());
    const float left = float(textArea.getX()) + juce::jmax(0.0f, (room - blockWidth) * 0.5f);

    if (hasIcon)
    {
        // A round badge in the icon's column, beside the title: the accent, or red for warnings.
        const juce::Rectangle<float> badge(left + (float(kAlertIconColumn) - kAlertBadgeSize) * 0.5f,
                                           float(textArea.getY()) + 4.0f, kAlertBadgeSize, kAlertBadgeSize);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        g.setColour(warning ? juce::Colour(0xffec004e) : juce::Colour(0xff3081d4));
        g.fillEllipse(badge);
        g.setColour(juce::Colours::white);
        g.setFont(getFont(30.0f, 1));
        const char* mark = warning ? "!" : (alert.getAlertType() == juce::MessageBoxIconType::QuestionIcon ? "?" : "i");
        g.drawText(mark, badge, juce::Justification::centred, false);
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    const float textLeft = left + (hasIcon ? float(kAlertIconColumn) : 0.0f) - ink.getStart();
    textLayout.draw(g, juce::Rectangle<float>(textLeft, float(textArea.getY()), textLayout.getWidth(),
                                              float(textArea.getHeight())));
}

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
