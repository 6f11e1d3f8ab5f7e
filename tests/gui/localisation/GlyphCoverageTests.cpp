// Every interface text in every language, drawn with the application's
// typefaces, must have a real glyph for each character: checked against the
// font file's own character map and against what JUCE would draw.

#include "languageselector/LanguageSelector.h"
#include "localisation/Localisation.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include "support/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <set>

namespace
{
// The file fontconfig serves for a family name.
juce::File fontFileFor(const juce::String& family)
{
    // Asks fc-list for the file path of each face matching the family, one per line, and uses only
    // the first. A failed start or empty output gives a default File, which the caller's
    // existsAsFile check rejects.
    juce::ChildProcess fcList;
    if (! fcList.start(juce::StringArray{"fc-list", "-f", "%{file}\n", family}))
        return {};
    const auto lines = juce::StringArray::fromLines(fcList.readAllProcessOutput().trim());
    return lines.isEmpty() || lines[0].isEmpty() ? juce::File() : juce::File(lines[0]);
}

// The font file's character map, read with FreeType.
class CharacterMap
{
public:
    // Opens face 0 of the file. On any FreeType error the face stays null so isOpen reports false,
    // and the destructor frees only what was created.
    explicit CharacterMap(const juce::File& file)
    {
        if (FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Face(library, file.getFullPathName().toRawUTF8(), 0, &face) != 0)
            face = nullptr;
    }
    ~CharacterMap()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    bool isOpen() const { return face != nullptr; }
    juce::String familyName() const { return face != nullptr ? juce::String(face->family_name) : juce::String(); }
    // FreeType returns index 0 for a missing glyph, so any other index means the character map has
    // it. Callers check isOpen first.
    bool contains(juce::juce_wchar c) const { return FT_Get_Char_Index(face, FT_ULong(c)) != 0; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Every text of one language: the translations (or the English keys) and the
// language selector's own texts, which are shown whatever the language.
juce::StringArray textsOf(const juce::String& code)
{
    juce::StringArray texts;
    // When the translation text is empty, the English keys are used as the shown texts.
    const auto translation = translationText(code);
    const juce::LocalisedStrings strings(translation, false);
    // A key listed by both sources is checked twice, which only repeats work.
    auto keys = InterfaceTexts::translatedKeys();
    keys.addArray(strings.getMappings().getAllKeys()); // and every text added since
    for (const auto& key : keys)
        texts.add(translation.isEmpty() ? key : strings.translate(key));
    for (const auto& language : languageTable())
        texts.add(language.displayText);
    return texts;
}

juce::String describe(juce::juce_wchar c)
{
    // Formats a character for failure messages, for example 0x41 as U+0041 'A': upper-case hex
    // padded to at least four digits.
    return "U+" + juce::String::toHexString(int(c)).toUpperCase().paddedLeft('0', 4) + " '"
           + juce::String::charToString(c) + "'";
}

class GlyphCoverage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Both tests change the process-wide font and interface language; resetting here returns
        // later suites to English with the default font language.
        setFontLanguage({});
        applyLanguage("en");
    }
};
} // namespace

TEST_F(GlyphCoverage, EveryTextInEveryLanguageIsInTheTypefacesCharacterMap)
{
    for (const auto& language : languageTable())
    {
        for (int weight : {0, 1})
        {
            // Each weight is a separate font file with its own character map, so regular and bold
            // are both checked.
            const auto family = typefaceName(language.code, weight);
            const auto file = fontFileFor(family);
            ASSERT_TRUE(file.existsAsFile()) << "fontconfig has no file for " << family;
            const CharacterMap map(file);
            ASSERT_TRUE(map.isOpen()) << file.getFullPathName();
            // Confirms fontconfig served the requested family and not a substitute for an unknown
            // name.
            EXPECT_EQ(map.familyName(), family);

            // A set reports each missing character once per family, however many texts use it.
            std::set<juce::juce_wchar> missing;
            for (const auto& text : textsOf(language.code))
                for (auto p = text.getCharPointer(); ! p.isEmpty();)
                {
                    const auto c = p.getAndAdvance();
                    // Line breaks are layout, not glyphs.
                    if (c != '\n' && c != '\r' && ! map.contains(c))
                        missing.insert(c);
                }
            for (auto c : missing)
                ADD_FAILURE() << family << " has no glyph for " << describe(c) << " (" << language.code << ")";
        }
    }
}

TEST_F(GlyphCoverage, JuceDrawsEveryCharacterWithARealGlyphOfTheApplicationsTypeface)
{
    for (const auto& language : languageTable())
    {
        // getFont picks its family from the font language, so the language is set before that
        // language's fonts are made.
        setFontLanguage(language.code);
        for (int weight : {0, 1})
        {
            const auto font = getFont(15.0f, weight);
            auto typeface = font.getTypefacePtr();
            ASSERT_NE(typeface, nullptr);
            // An empty name means JUCE found no face by that name and would draw nothing.
            ASSERT_EQ(typeface->getName(), typefaceName(language.code, weight));

            // A character the face lacks comes out as its .notdef box.
            juce::Path box;
            // The outline for this index is kept as the reference box shape, and a later glyph
            // with the same path string counts as drawn without a real glyph.
            typeface->getOutlineForGlyph(int(0x10FFFD), box);
            ASSERT_FALSE(box.isEmpty()) << "the .notdef reference should be the box outline";
            const auto boxShape = box.toString();

            std::map<juce::juce_wchar, bool> checked;
            for (const auto& text : textsOf(language.code))
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                typeface->getGlyphPositions(text, glyphs, offsets);
                // One glyph per character lets index walk glyphs and characters together.
                // offsets[index + 1] is read for every character, so each advance is offsets[index
                // + 1] - offsets[index].
                ASSERT_EQ(glyphs.size(), text.length()) << text;
                int index = 0;
                for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
                {
                    const auto c = p.getAndAdvance();
                    // Whitespace and the no-break space 0xa0 have no outline to compare and are
                    // skipped for the width check too.
                    if (juce::CharacterFunctions::isWhitespace(c) || c == 0xa0)
                        continue;
                    EXPECT_GT(offsets[index + 1], offsets[index]) << describe(c) << " has no width in " << text;
                    // Outlines are compared once per character, but the width check above runs for
                    // every occurrence.
                    if (checked.count(c) != 0)
                        continue;
                    juce::Path outline;
                    const bool found = typeface->getOutlineForGlyph(glyphs[index], outline);
                    // A glyph counts as real only when an outline is found, is not empty and
                    // differs from the box shape.
                    checked[c] = found && ! outline.isEmpty() && outline.toString() != boxShape;
                    EXPECT_TRUE(checked[c]) << describe(c) << " is drawn as an empty box in " << text;
                }
            }
        }
    }
}

TEST_F(GlyphCoverage, PlainFontsFollowTheLanguagesTypefaceUnderTheApplicationsLookAndFeel)
{
    for (const char* code : {"jp", "ko", "zh", "de"})
    {
        setFontLanguage(code);
        // Built after setFontLanguage for each code; a plain Font with no typeface name must
        // resolve to the language's regular face while this look-and-feel is the default.
        TarvikLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        const juce::Font plain(15.0f);
        EXPECT_EQ(plain.getTypefacePtr()->getName(), typefaceName(code, 0)) << code;
        // Cleared before lookAndFeel leaves scope at the end of the iteration, so the default
        // never refers to a destroyed object.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
}
