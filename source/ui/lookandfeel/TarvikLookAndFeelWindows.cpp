// Window decorations: backgrounds, the title bar and its buttons.

#include "lookandfeel/TarvikLookAndFeel.h"
#include "lookandfeel/TarvikLookAndFeelDrawing.h"

using namespace TarvikDrawing;

namespace
{
constexpr juce::uint32 kWordmarkSuffixColour = 0xffb49759;
// The wordmark's right limit is at most this far past its left start.
constexpr int kWordmarkMaxWidth = 600;
// The busy badge's slot is 50 px wide and starts 30 px from the bar's left edge.
constexpr int kBusyMarkX = 30;
constexpr int kBusyMarkWidth = 50;

// Draws text runs one after the other from x, vertically centred in the bar.
float drawRun(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
              int height, float maxRight)
{
    // Returns x plus the full text width even when the text was clipped. A later run therefore
    // starts at or past maxRight and gets zero width. The extra 1 px keeps the last glyph's edge
    // from being cut.
    g.setFont(font);
    g.setColour(colour);
    const float width = font.getStringWidthFloat(text);
    g.drawText(text, juce::Rectangle<float>(x, 0.0f, juce::jmax(0.0f, juce::jmin(width + 1.0f, maxRight - x)), float(height)),
               juce::Justification::centredLeft, true);
    return x + width;
}
} // namespace

juce::String TarvikLookAndFeel::wordmarkTypefaceName()
{
    // Looked up once: the list of installed faces is slow to fetch. Liberation
    // Sans has Arial's metrics, so the wordmark keeps its width where Arial is missing.
    static const juce::String name = [] {
        // The static initialiser runs this lambda only on the first call.
        const auto installed = juce::Font::findAllTypefaceNames();
        // Arial is tried first, then Liberation Sans, and otherwise the default sans-serif face is
        // used.
        for (const char* candidate : { "Arial", "Liberation Sans" })
            if (installed.contains(candidate))
                return juce::String(candidate);
        return juce::Font::getDefaultSansSerifFontName();
    }();
    return name;
}

// The file dialog takes the alert windows' white as its background; in dark
// mode that left a white band behind its title over a dark browser.
void TarvikLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                                      juce::ResizableWindow& window)
{
    // Only file chooser dialog boxes get the palette fill; every other window keeps the base
    // drawing.
    if (dynamic_cast<juce::FileChooserDialogBox*>(&window) == nullptr)
    {
        LookAndFeel_V4::fillResizableWindowBackground(g, w, h, border, window);
        return;
    }
    // The border is not used; the whole window area is filled.
    g.fillAll(Palette::colour(3));
}

void TarvikLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                   int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    // A zero-sized bar draws nothing.
    if (w * h == 0)
        return;

    g.fillAll(titleBarBackground());
    const auto text = titleBarText();
    // The font is 65% of the bar height, so a 30 px bar gives 19.5.
    const float fontHeight = 0.65f * float(h);
    // A blank title, after trimming, shows the wordmark instead.
    const auto title = window.getName().trim();

    if (title.isNotEmpty())
    {
        int x = titleSpaceX;
        if (icon != nullptr && icon->isValid())
        {
            // The icon is a square h-6 px wide, set 3 px from the top. The title then starts 6 px
            // after it.
            const int iconSize = juce::jmax(0, h - 6);
            g.drawImageWithin(*icon, x, 3, iconSize, iconSize, juce::RectanglePlacement::centred, false);
            x += iconSize + 6;
        }
        g.setColour(text);
        g.setFont(getFont(fontHeight, 0));
        // The text width runs to the end of the title space, or is zero when the icon has used
        // that space up.
        g.drawText(title, x, 0, juce::jmax(0, titleSpaceX + titleSpaceW - x), h, juce::Justification::centredLeft, true);
    }
    else
    {
        // The wordmark starts right of the busy mark's place, so the two never overlap.
        const float left = float(kBusyMarkX + kBusyMarkWidth + 6);
        // The right limit is the end of the title space or 600 px past left, whichever is nearer.
        const float right = juce::jmin(float(titleSpaceX + titleSpaceW), left + float(kWordmarkMaxWidth));
        const juce::String suffix = juce::String(" ") + kWordmarkSuffix;
        juce::Font bold(wordmarkTypefaceName(), fontHeight, juce::Font::bold);
        juce::Font regular(wordmarkTypefaceName(), fontHeight, juce::Font::plain);
        // A narrow window gets a smaller wordmark rather than a cut-off one.
        const float needed = bold.getStringWidthFloat(kMakerName) + regular.getStringWidthFloat(kProductName)
                             + bold.getStringWidthFloat(suffix);
        // Both fonts are scaled by the available width over the needed width. For example, 300
        // over 400 turns 19.5 into 14.6. The 9 px floor means very narrow bars can still clip in
        // drawRun, and the needed > 0 test guards the division.
        if (needed > right - left && needed > 0.0f)
        {
            const float scaled = juce::jmax(9.0f, fontHeight * (right - left) / needed);
            bold.setHeight(scaled);
            regular.setHeight(scaled);
        }
        // The three runs go left to right, each starting where the previous one ended.
        float x = drawRun(g, kMakerName, bold, text, left, h, right);
        x = drawRun(g, kProductName, regular, Palette::colour(2), x, h, right);
        drawRun(g, suffix, bold, juce::Colour(kWordmarkSuffixColour), x, h, right);
    }

    // The badge is drawn after the title, in the slot that the wordmark's left start keeps free.
    if (isConsoleBusy())
    {
        const juce::Rectangle<float> area(float(kBusyMarkX), 0.0f, float(kBusyMarkWidth), float(h));
        // The badge is 10 px narrower than its slot, capped at 18 px high, and centred in the
        // slot.
        const auto badge = area.withSizeKeepingCentre(area.getWidth() - 10.0f, juce::jmin(float(h) - 8.0f, 18.0f));
        g.setColour(accent());
        g.fillRoundedRectangle(badge, 4.0f);
        g.setColour(juce::Colours::white);
        // The font is at most 13 px and 4 px shorter than the badge.
        g.setFont(getFont(juce::jmin(13.0f, badge.getHeight() - 4.0f), 1));
        g.drawText("DM", badge, juce::Justification::centred, false);
    }
}

juce::Button* TarvikLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Shapes are built in a unit square with a stroke of 0.1; paintButton scales both together.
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
        // The maximise shape is three evenly spaced horizontal lines.
        for (float y : {0.1f, 0.5f, 0.9f})
            shape.addLineSegment({0.0f, y, 1.0f, y}, kStroke);
        return new TarvikLookAndFeel_DocumentWindowButton("maximise", shape);
    }
    // An unknown button type asserts in debug builds and returns no button.
    jassertfalse;
    return nullptr;
}

// Keeps its own copy of the unit-square shape, which paintButton rescales on every paint.
TarvikLookAndFeel_DocumentWindowButton::TarvikLookAndFeel_DocumentWindowButton(const juce::String& name, const juce::Path& s)
    : juce::Button(name), shape(s)
{
}

void TarvikLookAndFeel_DocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Filling with the title bar colour makes the button blend into the bar.
    g.fillAll(titleBarBackground());
    const auto colour = titleBarText();
    if (highlighted || down)
    {
        // The hover and press overlays are the text colour at 12% and 25% alpha.
        g.setColour(colour.withAlpha(down ? 0.25f : 0.12f));
        g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(2.0f), 3.0f);
    }

    // The unit square keeps its margins so that the strokes' ends are not cut off.
    const float side = float(juce::jmin(getWidth(), getHeight())) * 0.36f;
    // The icon box is 36% of the smaller side, centred. For example, a 30x24 button gives 8.64 px.
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre(side, side);
    juce::Path scaled(shape);
    // Scales the unit shape to the box size, then moves it to the box's top-left corner. The
    // stroke scales too, so 0.1 becomes about 0.86 px.
    scaled.applyTransform(juce::AffineTransform::scale(side, side).translated(box.getX(), box.getY()));
    // Disabled buttons draw their shape at half alpha.
    g.setColour(isEnabled() ? colour : colour.withAlpha(0.5f));
    g.fillPath(scaled);
}
