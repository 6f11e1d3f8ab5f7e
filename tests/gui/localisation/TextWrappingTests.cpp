/*
 * Checks the project's own wrapping, createWrappedLayout and withLineBreaksForWidth, on the
 * firmware prompt and on an alert message in several languages. The tests check that each line
 * fits its width, that only line breaks are added, that each coloured part keeps its colour, that
 * no line starts with closing punctuation, and that languages with spaces between words break
 * where JUCE would. One test shows JUCE's own layout overflowing with Japanese. Another checks
 * that the firmware warning prefers a whole-sentence translation and falls back to the older
 * pieces. Each test switches its language and font language first and returns to English
 * afterwards, and some save screenshots to the screenshot folder.
 */
#include "firmwareupdate/FirmwareUpdateWindow.h"
#include "localisation/Localisation.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <gtest/gtest.h>

namespace
{
// The firmware prompt's text as the update page builds it: 17-pixel regular
// type, 434 pixels wide.
constexpr float kPromptWidth = 434.0f;

// The prompt is built in three runs of the same font, the first black and the other two blue, with
// two explicit line breaks, so it always has at least three lines.
juce::AttributedString firmwarePrompt()
{
    const auto font = getFont(17.0f, 0);
    juce::AttributedString text;
    text.setJustification(juce::Justification::centred);
    text.append(TRANS("Your firmware version ") + "2.1.1" + TRANS(" is out of date.") + "\r\n", font,
                juce::Colours::black);
    text.append(TRANS("Would you like to update it now?"), font, juce::Colours::blue);
    text.append("\r\n" + FWPage1::warningText(), font, juce::Colours::blue);
    return text;
}

// Strips spaces, carriage returns and newlines, so the comparison sees only whether characters
// were lost or reordered.
juce::String withoutBreaksOrSpaces(const juce::String& s)
{
    return s.removeCharacters(juce::String::fromUTF8(" \r\n"));
}

class TextWrapping : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The language comes from the test parameter, for both the translations and the fonts.
        applyLanguage(GetParam());
        setFontLanguage(GetParam());
    }
    void TearDown() override
    {
        applyLanguage("en");
        setFontLanguage({});
    }
};
} // namespace

TEST_P(TextWrapping, EveryLineOfTheFirmwarePromptFitsItsBox)
{
    const auto text = firmwarePrompt();
    juce::TextLayout wrapped;
    createWrappedLayout(wrapped, text, kPromptWidth);
    // The two explicit breaks already make three lines.
    ASSERT_GT(wrapped.getNumLines(), 2);
    for (int i = 0; i < wrapped.getNumLines(); ++i)
    {
        const auto& line = wrapped.getLine(i);
        // Half a pixel of slack absorbs rounding in the line bounds.
        EXPECT_LE(line.getLineBoundsX().getLength(), kPromptWidth + 0.5f) << GetParam() << " line " << i;
    }

    // As the update page draws it, for a person to look at.
    juce::Image image(juce::Image::RGB, 450, 100, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xffebebeb));
        wrapped.draw(g, {8.0f, 0.0f, kPromptWidth, 100.0f});
    }
    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile("firmware-prompt-text-" + juce::String(GetParam()) + ".png");
    // Any old screenshot is removed first, so a failed write can't leave a stale image behind.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));

    // Nothing is lost or reordered: only line breaks went in (some in place of spaces).
    const auto broken = withLineBreaksForWidth(text, kPromptWidth);
    EXPECT_EQ(withoutBreaksOrSpaces(broken.getText()), withoutBreaksOrSpaces(text.getText()));
    // The prompt has three attributed runs, and adding breaks must not merge or split them.
    EXPECT_EQ(broken.getNumAttributes(), text.getNumAttributes()) << "each part keeps its colour";

    // No line begins with closing punctuation.
    const auto closing = juce::String::fromUTF8("、。，！？ー");
    for (const auto& line : juce::StringArray::fromLines(broken.getText()))
        EXPECT_FALSE(closing.containsChar(line[0])) << line;
}

// Languages written with spaces between words.
using SpacedTextWrapping = TextWrapping;

TEST_P(SpacedTextWrapping, BreaksWhereJuceWouldBreakIt)
{
    const auto text = firmwarePrompt();

    juce::TextLayout ours, juces;
    createWrappedLayout(ours, text, kPromptWidth);
    juces.createLayout(text, kPromptWidth);
    // Both layouts must give the same number of lines, and each line must hold the same number of
    // characters.
    ASSERT_EQ(ours.getNumLines(), juces.getNumLines());
    for (int i = 0; i < ours.getNumLines(); ++i)
        EXPECT_EQ(ours.getLine(i).stringRange.getLength(), juces.getLine(i).stringRange.getLength()) << i;
}

// Japanese, Chinese, Korean, German, French and English. Only the four languages written with
// spaces are compared against JUCE's breaks.
INSTANTIATE_TEST_SUITE_P(LongestTexts, TextWrapping, ::testing::Values("jp", "zh", "ko", "de", "fr", "en"));
INSTANTIATE_TEST_SUITE_P(LongestTexts, SpacedTextWrapping, ::testing::Values("ko", "de", "fr", "en"));

TEST(TextWrappingFault, JucesOwnLayoutOverflowsWithJapanese)
{
    // Why the wrapping exists: the same text through JUCE alone is wider than its box.
    applyLanguage("jp");
    setFontLanguage("jp");
    juce::TextLayout juces;
    juces.createLayout(firmwarePrompt(), kPromptWidth);
    float widest = 0.0f;
    for (int i = 0; i < juces.getNumLines(); ++i)
        widest = juce::jmax(widest, juces.getLine(i).getLineBoundsX().getLength());
    EXPECT_GT(widest, kPromptWidth);
    applyLanguage("en");
    setFontLanguage({});
}

// With an English mapping, the warning reads as one sentence. With a mapping that has both the
// whole sentence and the pieces, the sentence wins. With only the pieces, the pieces are joined
// around the product name.
TEST(FirmwareWarning, ReadsAsOneSentenceAndAnOlderTranslationStillGetsItsPieces)
{
    applyLanguage("en");
    EXPECT_EQ(FWPage1::warningText(),
              "Please ensure your Moravox is not Recording and do not unplug while the firmware is updating!");

    const juce::String pieces = "\"Please ensure your \" = \"[A] \"\n"
                                "\" is not Recording and do not unplug while the firmware is updating!\" = \" [B]\"\n";
    const juce::String sentence = "\"Please ensure your {product} is not Recording and do not unplug while the firmware "
                                  "is updating!\" = \"[{product} first, then the rest]\"\n";
    // The whole sentence wins where a translation has it, so the name goes where the language puts it.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings("language: X\ncountries: xx\n\n" + pieces + sentence, false));
    EXPECT_EQ(FWPage1::warningText(), "[Moravox first, then the rest]");
    // A translation made before the whole sentence existed still gets its pieces.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings("language: X\ncountries: xx\n\n" + pieces, false));
    EXPECT_EQ(FWPage1::warningText(), "[A] Moravox [B]");
    applyLanguage("en");
}

TEST(AlertWrapping, JapaneseMessageIsBrokenBetweenCharactersToFitTheAlert)
{
    applyLanguage("jp");
    setFontLanguage("jp");
    TarvikLookAndFeel lookAndFeel;
    const auto message = TRANS("Your {product} has its new firmware, but its fonts were not sent. Finishing the update is "
                               "offered as soon as your {product} is connected.")
                             .replace("{product}", "Moravox");
    std::unique_ptr<juce::AlertWindow> alert(lookAndFeel.createAlertWindow(
        "Moravox", message, "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    alert->setLookAndFeel(&lookAndFeel);

    // Its lines end inside the box: the text's widest line at the message font is narrower than the alert.
    const auto font = lookAndFeel.getAlertWindowMessageFont();
    // Breaks are placed for the alert's width less 40 px, and each line must measure within the
    // width less 20 px. For example, a 400 px alert breaks at 360 px and allows lines up to 380
    // px.
    const auto wrapped = withLineBreaksForWidth(message, font, float(alert->getWidth() - 40));
    for (const auto& line : juce::StringArray::fromLines(wrapped))
        EXPECT_LE(font.getStringWidthFloat(line), float(alert->getWidth() - 20)) << line;
    // More than one line shows that the message was actually broken.
    EXPECT_GT(juce::StringArray::fromLines(wrapped).size(), 1);

    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile("alert-message-jp.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(alert->createComponentSnapshot(alert->getLocalBounds()), out));
    alert->setLookAndFeel(nullptr);
    applyLanguage("en");
    setFontLanguage({});
}
