// The application's alerts as the look and feel builds them for JUCE's
// show...Box calls, light and dark: the icon badge and the text inside the
// window and centred as one block over the buttons. Each alert is
// screenshotted for a reviewer.

#include "appearance/Palette.h"
#include "common/AppInfo.h"
#include "localisation/Localisation.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "maincomponent/MainComponent.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// One alert to build: name labels the trace and the screenshot file. buildAlert reads buttons 0 to
// 2, and juce::StringArray gives an empty string past its end, so cases with one or two buttons
// also work.
struct AlertCase
{
    const char* name;
    juce::MessageBoxIconType icon;
    juce::String message;
    juce::StringArray buttons;
};

// Every alert of the application that carries an icon, and the firmware failure without one.
std::vector<AlertCase> applicationAlerts()
{
    // TRANS translates when this function runs. The East Asian test therefore calls it again after
    // each applyLanguage to get translated messages and buttons.
    const juce::StringArray okCancel { TRANS("OK"), TRANS("Cancel") };
    using Icon = juce::MessageBoxIconType;
    // Nine cases. The East Asian test takes index 1, the clear-pad question, so the order matters.
    return {
        { "keep-or-replace", Icon::QuestionIcon,
          TRANS("Would you like to keep the existing sound?\n\nPress 'Yes' to keep it\nPress 'No' to replace it with a 'beep' tone"),
          { TRANS("Keep"), TRANS("Replace"), TRANS("Cancel") } },
        { "clear-pad", Icon::QuestionIcon, TRANS("Are you sure you want to clear the pad?"), okCancel },
        { "delete-recording", Icon::QuestionIcon,
          fillIn(TRANS("Are you sure you want to delete {name}?"), { { "name", "Interview with Ana" } }),
          { TRANS("Delete"), TRANS("Cancel") } },
        { "enter-transfer-mode", Icon::QuestionIcon, TRANS("Are you sure you would like to switch to Podcast Transfer Mode?"),
          okCancel },
        { "leave-transfer-mode", Icon::QuestionIcon, TRANS("Are you sure you would like to leave Podcast Transfer Mode?"),
          okCancel },
        { "revert", Icon::WarningIcon, TRANS("Are you sure you want to revert the effect parameters?"), okCancel },
        { "default", Icon::WarningIcon, TRANS("Are you sure you want to set the effect parameters to default values?"), okCancel },
        { "write-protected", Icon::WarningIcon, TRANS("Error deleting podcast - is card write protected?"), { TRANS("OK") } },
        { "firmware-failed", Icon::NoIcon, MainComponent::updateFailedMessage(false), { TRANS("OK") } },
    };
}

// As JUCE's static show...Box functions build an alert: through the look and feel.
std::unique_ptr<juce::AlertWindow> buildAlert(const AlertCase& c)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    // The look and feel builds the window as the static show...Box calls do: titled with the
    // application's name, with as many buttons as the case lists and no associated component. The
    // caller owns the returned window.
    std::unique_ptr<juce::AlertWindow> alert(lf.createAlertWindow(AppInfo::name(), c.message, c.buttons[0], c.buttons[1],
                                                                  c.buttons[2], c.icon, c.buttons.size(), nullptr));
    return alert;
}

// A pixel counts as badge colour when each of its red, green and blue values is within 40 of one
// of the two reference colours. For example, a pixel 10, 7 and 4 away from 0xff3081d4 is a badge
// pixel.
bool isBadge(juce::Colour c)
{
    const auto near = [c](juce::uint32 argb) {
        const juce::Colour b(argb);
        return std::abs(c.getRed() - b.getRed()) < 40 && std::abs(c.getGreen() - b.getGreen()) < 40
               && std::abs(c.getBlue() - b.getBlue()) < 40;
    };
    return near(0xff3081d4) || near(0xffec004e);
}

struct Ink
{
    juce::Rectangle<int> text, badge;
};

// What is drawn above the buttons, apart from the frame: the badge's pixels and the text's.
Ink inkAboveButtons(const juce::Image& shot, int buttonsTop, juce::Colour background)
{
    Ink ink;
    // A 3-pixel margin on the left, top and right keeps the window's frame out of the scan, and
    // rows stop 3 pixels above the first button.
    for (int y = 3; y < buttonsTop - 3; ++y)
        for (int x = 3; x < shot.getWidth() - 3; ++x)
        {
            const auto c = shot.getPixelAt(x, y);
            // A pixel within 0.25 of the background's brightness is skipped as background, unless
            // it has badge colour. Badge pixels therefore count even when their brightness matches
            // the background.
            if (std::abs(c.getBrightness() - background.getBrightness()) < 0.25f && ! isBadge(c))
                continue;
            auto& area = isBadge(c) ? ink.badge : ink.text;
            const juce::Rectangle<int> pixel(x, y, 1, 1);
            // Each kind of ink grows to the bounding box of every pixel found for it, starting
            // from the first pixel.
            area = area.isEmpty() ? pixel : area.getUnion(pixel);
        }
    return ink;
}

// Parameterised on dark mode. SetUp sets the palette before constructing the look and feel,
// because an instance keeps the colours of the mode it was built in, then installs it as the
// desktop default for JUCE's alert code.
class AlertLayout : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        Palette::setDarkMode(GetParam());
        lookAndFeel = std::make_unique<TarvikLookAndFeel>();
        desktop.install(*lookAndFeel);
    }
    void TearDown() override
    {
        desktop.release();
        Palette::setDarkMode(false);
    }

    std::unique_ptr<TarvikLookAndFeel> lookAndFeel;
    DefaultLookAndFeelScope desktop;
};
} // namespace

TEST_P(AlertLayout, IconAndTextSitInsideTheWindowCentredOverTheButtons)
{
    const juce::String mode = GetParam() ? "dark" : "light";
    // The tolerance is 6 pixels, doubled for the badge-and-text block.
    constexpr int kTolerance = 6; // a glyph's side bearings
    for (const auto& c : applicationAlerts())
    {
        SCOPED_TRACE(c.name);
        auto alert = buildAlert(c);
        ASSERT_NE(alert, nullptr);
        alert->setTopLeftPosition(40, 40);
        alert->setVisible(true);
        TestSupport::pumpFor(40);
        const auto shot = alert->createComponentSnapshot(alert->getLocalBounds());
        EXPECT_TRUE(TestSupport::savePng(shot, "alert-" + juce::String(c.name) + "-" + mode + ".png"));

        // The scan area ends at the top of the highest TextButton. With no buttons, the whole
        // height of the window is scanned.
        int buttonsTop = alert->getHeight();
        for (auto* child : alert->getChildren())
            if (dynamic_cast<juce::TextButton*>(child) != nullptr)
                buttonsTop = juce::jmin(buttonsTop, child->getY());
        const auto ink = inkAboveButtons(shot, buttonsTop, alert->findColour(juce::AlertWindow::backgroundColourId));
        ASSERT_FALSE(ink.text.isEmpty());
        const int w = alert->getWidth();

        if (c.icon == juce::MessageBoxIconType::NoIcon)
        {
            EXPECT_TRUE(ink.badge.isEmpty());
            // With no icon, the text's left margin must equal its right margin: for a width of 400
            // and text from 40 to 358, the margins are 40 and 42, within 6.
            EXPECT_NEAR(ink.text.getX(), w - ink.text.getRight(), kTolerance)
                << "text from " << ink.text.getX() << " to " << ink.text.getRight() << " in " << w;
            continue;
        }
        ASSERT_FALSE(ink.badge.isEmpty()) << "the icon shows";
        EXPECT_GE(ink.badge.getX(), 10) << "inside the window";
        EXPECT_LE(ink.badge.getRight(), ink.text.getX()) << "left of the text";
        EXPECT_LT(ink.badge.getY(), ink.text.getY() + 30) << "beside the title";
        // The badge sits in the middle of an 80-pixel column; that column and the
        // text are one block with equal margins.
        const int blockLeft = ink.badge.getCentreX() - 40;
        // Worked case: for a width of 420, a badge centre of 70 gives blockLeft 30; text ending at
        // 386 leaves a right margin of 34, within 12.
        EXPECT_NEAR(blockLeft, w - ink.text.getRight(), 2 * kTolerance)
            << "block from " << blockLeft << " to " << ink.text.getRight() << " in " << w;
        alert->setVisible(false);
    }
}

// The same in Korean, Chinese and Japanese: the glyphs are drawn, not empty boxes.
TEST_P(AlertLayout, EastAsianAlertsShowTheirGlyphs)
{
    const juce::String mode = GetParam() ? "dark" : "light";
    // Translation and font language are switched together for each code, as given.
    for (const char* code : { "ko", "zh", "jp" })
    {
        applyLanguage(code);
        setFontLanguage(code);
        const auto alerts = applicationAlerts();
        const auto& c = alerts[1]; // clear a pad
        auto alert = buildAlert(c);
        alert->setVisible(true);
        TestSupport::pumpFor(40);
        EXPECT_TRUE(TestSupport::savePng(alert->createComponentSnapshot(alert->getLocalBounds()),
                                         "alert-clear-pad-" + juce::String(code) + "-" + mode + ".png"));
        const auto font = lookAndFeel->getAlertWindowMessageFont();
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // One glyph comes out per character of the message here, and glyph i is checked against
        // character i of the message.
        font.getGlyphPositions(c.message, glyphs, offsets);
        auto* typeface = font.getTypefacePtr().get();
        ASSERT_NE(typeface, nullptr);
        for (int i = 0; i < glyphs.size(); ++i)
        {
            juce::Path outline;
            typeface->getOutlineForGlyph(glyphs[i], outline);
            const auto ch = c.message[i];
            if (juce::CharacterFunctions::isWhitespace(ch))
                continue;
            // A character is drawn only when its glyph number is above zero and its outline has
            // something in it. Whitespace is skipped because its outline is empty.
            EXPECT_TRUE(glyphs[i] > 0 && ! outline.isEmpty()) << code << ": no glyph for U+" << juce::String::toHexString((int) ch);
        }
    }
    // English text and fonts are restored for the tests that run after this one.
    applyLanguage("en");
    setFontLanguage("en");
}

// Each test runs once per appearance, with "Light" or "Dark" appended to its name.
INSTANTIATE_TEST_SUITE_P(Appearance, AlertLayout, ::testing::Values(false, true),
                         [](const auto& look) { return look.param ? std::string("Dark") : std::string("Light"); });
