#include "localisation/Localisation.h"

#include "support/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using InterfaceTexts::translatedLanguages;

namespace
{
struct Entry
{
    juce::String key, value;
};

// A strict reading of the file, independent of JUCE's lenient parser: every
// entry line must be exactly "key" = "value" with no stray quotes.
bool parseStrictly(const juce::String& text, juce::StringArray& header, std::vector<Entry>& entries,
                   juce::String& problem)
{
    if (text.containsChar('\r'))
    {
        problem = "carriage return in the file";
        return false;
    }
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove(lines.size() - 1); // the final line feed
    if (lines.size() < 3 || lines[2].isNotEmpty())
    {
        problem = "expected two header lines and an empty line";
        return false;
    }
    header = {lines[0], lines[1]};
    static const std::regex entryLine("^\"([^\"\\\\]*)\" = \"([^\"\\\\]*)\"$");
    for (int i = 3; i < lines.size(); ++i)
    {
        const std::string line = lines[i].toStdString();
        std::smatch m;
        if (! std::regex_match(line, m, entryLine))
        {
            problem = "line " + juce::String(i + 1) + " is not an entry: " + lines[i];
            return false;
        }
        entries.push_back({juce::String::fromUTF8(m[1].str().c_str()), juce::String::fromUTF8(m[2].str().c_str())});
    }
    return true;
}

class TranslationFile : public ::testing::TestWithParam<InterfaceTexts::TranslatedLanguage>
{
protected:
    juce::String text() const { return translationText(GetParam().code); }
};
} // namespace

TEST_P(TranslationFile, HasTheHeaderAndExactlyTheKeysInOrder)
{
    const auto expectedKeys = InterfaceTexts::translatedKeys();
    // The first 114 keys are exactly the original ones, in order; new ones are appended.
    ASSERT_GE(expectedKeys.size(), InterfaceTexts::kOriginalKeyCount);
    EXPECT_EQ(expectedKeys[InterfaceTexts::kOriginalKeyCount - 1], "No thanks");
    const auto content = text();
    ASSERT_TRUE(content.isNotEmpty()) << "no embedded translation for " << GetParam().code;

    juce::StringArray header;
    std::vector<Entry> entries;
    juce::String problem;
    ASSERT_TRUE(parseStrictly(content, header, entries, problem)) << problem;
    EXPECT_EQ(header[0], GetParam().languageLine);
    EXPECT_EQ(header[1], GetParam().countriesLine);
    ASSERT_EQ(int(entries.size()), expectedKeys.size());
    for (int i = 0; i < expectedKeys.size(); ++i)
    {
        EXPECT_EQ(entries[size_t(i)].key, expectedKeys[i]) << "entry " << i + 1;
        EXPECT_TRUE(entries[size_t(i)].value.isNotEmpty()) << "empty translation of \"" << expectedKeys[i] << "\"";
    }

    // What JUCE itself makes of the text: the same keys, in the same order, nothing dropped.
    const juce::LocalisedStrings strings(content, false);
    EXPECT_EQ(strings.getMappings().getAllKeys(), expectedKeys);
    EXPECT_EQ(strings.getLanguageName(), header[0].fromFirstOccurrenceOf("language: ", false, false));
    EXPECT_EQ(strings.getCountryCodes()[0], GetParam().code);
}

TEST_P(TranslationFile, KeepsTheSpacesAndFixedPartsTheCodeJoinsTextsWith)
{
    const juce::LocalisedStrings strings(text(), false);
    for (const auto& key : InterfaceTexts::translatedKeys())
    {
        const auto value = strings.translate(key);
        EXPECT_EQ(value.startsWithChar(' '), key.startsWithChar(' ')) << "\"" << key << "\" -> \"" << value << "\"";
        EXPECT_EQ(value.endsWithChar(' '), key.endsWithChar(' ')) << "\"" << key << "\" -> \"" << value << "\"";
        // Whole sentences must not be left in English.
        if (key.trim().containsChar(' ') && key.length() > 20)
        {
            EXPECT_NE(value, key) << "untranslated in " << GetParam().code;
        }
    }

    // The bleep mode's label is a symbol in every language; numbers and units stay as they are.
    EXPECT_EQ(strings.translate("!@#*"), "!@#*");
    EXPECT_TRUE(strings.translate("% of available memory free.").startsWithChar('%'));
    EXPECT_TRUE(strings.translate("part %s onwards").contains("%s")) << "the part letter goes in its place";
    EXPECT_TRUE(strings.translate(" MB available of 512 MB").contains("512"));
    EXPECT_TRUE(strings.translate("Loudness (LuFs)").contains("LUFS"));
    EXPECT_TRUE(strings.translate("To edit effects enable effects edit mode above or on your Moravox").contains("Moravox"));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslationFile, ::testing::ValuesIn(translatedLanguages),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.code); });

TEST(LanguageTable, NineLanguagesInOrderWithTheApplicationsOwnCodes)
{
    const auto table = languageTable();
    const std::vector<std::pair<juce::String, juce::String>> expected = {
        {juce::String::fromUTF8("English"), "en"},
        {juce::String::fromUTF8("中文 - Chinese"), "zh"},
        {juce::String::fromUTF8("Français - French"), "fr"},
        {juce::String::fromUTF8("Deutsche - German"), "de"},
        {juce::String::fromUTF8("Italiano - Italian"), "it"},
        {juce::String::fromUTF8("日本人 - Japanese"), "jp"},
        {juce::String::fromUTF8("한국어 - Korean"), "ko"},
        {juce::String::fromUTF8("Português - Portuguese"), "pt"},
        {juce::String::fromUTF8("Español - Spanish"), "es"},
    };
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(table[i].displayText, expected[i].first);
        EXPECT_EQ(table[i].code, expected[i].second);
    }
    EXPECT_TRUE(languageTableText().endsWithChar('\n'));
    EXPECT_EQ(juce::StringArray::fromLines(languageTableText().trimEnd()).size(), 9);
}

namespace
{
class ApplyLanguage : public ::testing::Test
{
protected:
    void TearDown() override { applyLanguage("en"); }
};
} // namespace

TEST_F(ApplyLanguage, InstallsOnlyTheApplicationsOwnCodesExactly)
{
    struct Case
    {
        const char* code;
        const char* cancel; // UTF-8
    };
    const Case cases[] = {
        {"de", "Abbrechen"}, {"fr", "Annuler"}, {"it", "Annulla"},  {"es", "Cancelar"},
        {"pt", "Cancelar"},  {"zh", "取消"},    {"jp", "キャンセル"}, {"ko", "취소"},
        // English, and codes that are not in the table (ISO Japanese, capitals, nothing).
        {"en", "Cancel"},    {"ja", "Cancel"},  {"JP", "Cancel"},    {"EN", "Cancel"}, {"", "Cancel"},
    };
    for (const auto& c : cases)
    {
        applyLanguage("de"); // a translation in force beforehand must not linger
        applyLanguage(c.code);
        EXPECT_EQ(getCurrentLanguage(), juce::String(c.code));
        EXPECT_EQ(TRANS("Cancel"), juce::String::fromUTF8(c.cancel)) << "code \"" << c.code << "\"";
    }
}

TEST_F(ApplyLanguage, TextsOutsideTheKeysStayEnglishInEveryLanguage)
{
    // Texts the application shows that have no entry, and near misses of keys.
    const char* untranslated[] = {"Trash-talk", "Tone (Default)", "Updating Firmware", "Updating Fonts",
                                  "Please wait ...", "30 secs", "About Moravox", "Moravox",
                                  "cancel", "CANCEL", "Version", "Firmware Update", "Ok"};
    for (const auto& language : translatedLanguages)
    {
        applyLanguage(language.code);
        EXPECT_NE(TRANS("Cancel"), "Cancel") << language.code;
        for (const auto* text : untranslated)
            EXPECT_EQ(TRANS(text), juce::String(text)) << language.code;
    }
}
