/*
 * Tests the embedded translation files, one run per translated language. A strict parser of the
 * line format is checked against what JUCE's LocalisedStrings makes of the same text. Each file
 * must start with the 114 expected keys in order, and its texts must keep the spaces, placeholders
 * and line breaks that the code relies on. Separate tests cover the language table and, through a
 * fixture that restores English afterwards, what applyLanguage installs. They also cover the
 * language-dependent output of formatDecimal, formatPercent, joinList, nameWithReason and fillIn.
 */
#include "localisation/Localisation.h"

#include "support/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using InterfaceTexts::translatedLanguages;

namespace
{
// One key/value pair, with each \n escape already turned into a real line break.
struct Entry
{
    juce::String key, value;
};

// A strict reading of the file, independent of JUCE's lenient parser: every
// entry line must be exactly "key" = "value" with no stray quotes; the only
// escape is \n, for texts that break lines.
bool parseStrictly(const juce::String& text, juce::StringArray& header, std::vector<Entry>& entries,
                   juce::String& problem)
{
    // A carriage return would leave a stray \r at the end of each line and break the line match
    // below.
    if (text.containsChar('\r'))
    {
        problem = "carriage return in the file";
        return false;
    }
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    // A file ending with a line feed leaves one empty last token; dropping it lets the final entry
    // be the last line.
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove(lines.size() - 1); // the final line feed
    if (lines.size() < 3 || lines[2].isNotEmpty())
    {
        problem = "expected two header lines and an empty line";
        return false;
    }
    header = {lines[0], lines[1]};
    // Each quoted part is any run of characters other than a quote or backslash, or the two
    // characters backslash and n. So "a\nb" matches, while an inner quote or any other escape such
    // as \t fails.
    static const std::regex entryLine("^\"((?:[^\"\\\\]|\\\\n)*)\" = \"((?:[^\"\\\\]|\\\\n)*)\"$");
    for (int i = 3; i < lines.size(); ++i)
    {
        const std::string line = lines[i].toStdString();
        std::smatch m;
        if (! std::regex_match(line, m, entryLine))
        {
            // Reported numbers count from one, as an editor shows them.
            problem = "line " + juce::String(i + 1) + " is not an entry: " + lines[i];
            return false;
        }
        entries.push_back({juce::String::fromUTF8(m[1].str().c_str()).replace("\\n", "\n"),
                           juce::String::fromUTF8(m[2].str().c_str()).replace("\\n", "\n")});
    }
    return true;
}

// The parameter is one translated language; text() loads that language's embedded file by its
// code.
class TranslationFile : public ::testing::TestWithParam<InterfaceTexts::TranslatedLanguage>
{
protected:
    juce::String text() const { return translationText(GetParam().code); }
};
} // namespace

TEST_P(TranslationFile, HasTheHeaderAndStartsWithTheKeysInOrder)
{
    const auto expectedKeys = InterfaceTexts::translatedKeys();
    // Checked first so that a change to the key list fails here rather than as a mismatch in every
    // language.
    ASSERT_EQ(expectedKeys.size(), 114);
    const auto content = text();
    ASSERT_TRUE(content.isNotEmpty()) << "no embedded translation for " << GetParam().code;

    juce::StringArray header;
    std::vector<Entry> entries;
    juce::String problem;
    ASSERT_TRUE(parseStrictly(content, header, entries, problem)) << problem;
    EXPECT_EQ(header[0], GetParam().languageLine);
    EXPECT_EQ(header[1], GetParam().countriesLine);
    // The first 114 keys are exactly these, in order; texts added since follow them.
    ASSERT_GE(int(entries.size()), expectedKeys.size());
    juce::StringArray allKeys;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (int(i) < expectedKeys.size())
            EXPECT_EQ(entries[i].key, expectedKeys[int(i)]) << "entry " << i + 1;
        EXPECT_TRUE(entries[i].value.isNotEmpty()) << "empty translation of \"" << entries[i].key << "\"";
        EXPECT_FALSE(allKeys.contains(entries[i].key)) << "\"" << entries[i].key << "\" twice";
        allKeys.add(entries[i].key);
    }

    // What JUCE itself makes of the text: the same keys, in the same order, nothing dropped.
    const juce::LocalisedStrings strings(content, false);
    EXPECT_EQ(strings.getMappings().getAllKeys(), allKeys);
    EXPECT_EQ(allKeys, juce::LocalisedStrings(translationText("de"), false).getMappings().getAllKeys())
        << "every language lists the same keys, the appended ones too";
    EXPECT_EQ(strings.getLanguageName(), header[0].fromFirstOccurrenceOf("language: ", false, false));
    EXPECT_EQ(strings.getCountryCodes()[0], GetParam().code);
}

// The code joins these texts with other strings, so a leading or trailing space in a key must
// survive translation. For example, " MB available of 512 MB" must translate to a text starting
// with a space.
TEST_P(TranslationFile, KeepsTheSpacesAndFixedPartsTheCodeJoinsTextsWith)
{
    const juce::LocalisedStrings strings(text(), false);
    for (const auto& key : InterfaceTexts::translatedKeys())
    {
        const auto value = strings.translate(key);
        EXPECT_EQ(value.startsWithChar(' '), key.startsWithChar(' ')) << "\"" << key << "\" -> \"" << value << "\"";
        // A full-width colon carries its own space in Chinese and Japanese.
        const bool fullWidthEnd = value.endsWithChar(0xff1a);
        EXPECT_EQ(value.endsWithChar(' ') || fullWidthEnd, key.endsWithChar(' '))
            << "\"" << key << "\" -> \"" << value << "\"";
        // Whole sentences must not be left in English.
        if (key.trim().containsChar(' ') && key.length() > 20)
        {
            EXPECT_NE(value, key) << "untranslated in " << GetParam().code;
        }
    }

    // The bleep mode's label is a symbol in every language; numbers and units stay as they are.
    EXPECT_EQ(strings.translate("!@#*"), "!@#*");
    EXPECT_TRUE(strings.translate("% of available memory free.").startsWithChar('%'));
    EXPECT_TRUE(strings.translate(" MB available of 512 MB").contains("512"));
    EXPECT_TRUE(strings.translate("Loudness (LuFs)").contains("LUFS"));
    EXPECT_TRUE(strings.translate("To edit effects enable effects edit mode above or on your Moravox").contains("Moravox"));
}

TEST_P(TranslationFile, FirmwareUpdateSentencesAreWholeAndNameTheProductWhereTheEnglishDoes)
{
    // Whole sentences with the product name as a placeholder, so each language
    // puts it where its word order needs it.
    const juce::LocalisedStrings strings(text(), false);
    const char* const sentences[] = {
        "Please ensure your {product} is not Recording and do not unplug while the firmware is updating!",
        "Your {product} has its new firmware, but its fonts were not sent.",
        "Would you like to finish the update now?",
        "The firmware update did not complete. It is offered again as soon as your {product} is connected.",
        "Your {product} has its new firmware, but its fonts were not sent. Finishing the update is offered as soon as "
        "your {product} is connected.",
        "Waiting for your {product} to start its new firmware. This can take up to a minute.",
    };
    for (const juce::String key : sentences)
    {
        ASSERT_TRUE(strings.getMappings().containsKey(key)) << key;
        const auto value = strings.translate(key);
        EXPECT_NE(value, key);
        // Counts characters removed, so each "{product}" adds nine. The fifth sentence, with two,
        // gives 18 for both key and translation.
        const auto placeholders = [](const juce::String& s) { return s.length() - s.replace("{product}", "").length(); };
        EXPECT_EQ(placeholders(value), placeholders(key)) << value;
    }
}

TEST_P(TranslationFile, WholeSentencesKeepTheirPlaceholdersAndLineBreaks)
{
    const juce::LocalisedStrings strings(text(), false);
    const auto keys = strings.getMappings().getAllKeys();
    int sentencesWithPlaceholders = 0;
    for (const auto& key : keys)
    {
        const auto value = strings.translate(key);
        // Each placeholder runs from a '{' to the next '}' after it. Every occurrence is counted,
        // so the final check shows the loop saw more than ten placeholders in all.
        for (int open = key.indexOfChar('{'); open >= 0; open = key.indexOfChar(open + 1, '{'))
        {
            const auto placeholder = key.substring(open, key.indexOfChar(open, '}') + 1);
            EXPECT_TRUE(value.contains(placeholder)) << "\"" << value << "\" lost " << placeholder;
            ++sentencesWithPlaceholders;
        }
        // A translation may not add a brace or a line break that the key lacks, nor drop one.
        EXPECT_EQ(value.containsChar('{'), key.containsChar('{')) << value;
        EXPECT_EQ(value.containsChar('\n'), key.containsChar('\n')) << value;
    }
    EXPECT_GT(sentencesWithPlaceholders, 10);
}

// Names each instance by its code, so a failure reads as …/de and names the language.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslationFile, ::testing::ValuesIn(translatedLanguages),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.code); });

// The codes are the application's own, such as "jp" rather than "ja". The text form ends with a
// line feed and has one line per language.
TEST(LanguageTable, NineLanguagesInOrderWithTheApplicationsOwnCodes)
{
    const auto table = languageTable();
    const std::vector<std::pair<juce::String, juce::String>> expected = {
        {juce::String::fromUTF8("English"), "en"},
        {juce::String::fromUTF8("简体中文 - Chinese (Simplified)"), "zh"},
        {juce::String::fromUTF8("Français - French"), "fr"},
        {juce::String::fromUTF8("Deutsch - German"), "de"},
        {juce::String::fromUTF8("Italiano - Italian"), "it"},
        {juce::String::fromUTF8("日本語 - Japanese"), "jp"},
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
// The language applied is global, so each test leaves English in force for the tests after it.
class ApplyLanguage : public ::testing::Test
{
protected:
    void TearDown() override { applyLanguage("en"); }
};
} // namespace

// German is applied before each case so that a code which installs nothing shows as "Cancel", not
// as a leftover "Abbrechen". getCurrentLanguage returns every code as given, even the ones that
// install no translation.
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

// "Cancel" must change in each language, proving a translation is in force. Meanwhile names and
// case variants of keys such as "cancel" and "CANCEL" must stay English, so lookup matches keys
// exactly.
TEST_F(ApplyLanguage, TextsOutsideTheKeysStayEnglishInEveryLanguage)
{
    // Names, and near misses of keys.
    const char* untranslated[] = {"Moravox", "Tarvik", "cancel", "CANCEL", "Version", "Firmware Update", "Ok",
                                  "Trash talk", "30 secs", "About Moravox"};
    for (const auto& language : translatedLanguages)
    {
        applyLanguage(language.code);
        EXPECT_NE(TRANS("Cancel"), "Cancel") << language.code;
        for (const auto* text : untranslated)
            EXPECT_EQ(TRANS(text), juce::String(text)) << language.code;
    }
}

// -23.44 to one place gives -23.4, with a comma in French, German, Spanish, Italian and
// Portuguese. 98.73 gives 98.7, and the percent sign follows a no-break space only in French,
// German and Spanish.
TEST_F(ApplyLanguage, NumbersAndPlaceholdersFollowTheLanguage)
{
    const juce::String nbsp = juce::String::fromUTF8("\xc2\xa0");
    struct Case
    {
        const char* code;
        const char* decimal;
        juce::String percent;
    };
    const Case cases[] = {
        {"en", "-23.4", "98.7%"},         {"fr", "-23,4", "98,7" + nbsp + "%"}, {"de", "-23,4", "98,7" + nbsp + "%"},
        {"es", "-23,4", "98,7" + nbsp + "%"}, {"it", "-23,4", "98,7%"},          {"pt", "-23,4", "98,7%"},
        {"zh", "-23.4", "98.7%"},         {"jp", "-23.4", "98.7%"},          {"ko", "-23.4", "98.7%"},
    };
    for (const auto& c : cases)
    {
        applyLanguage(c.code);
        EXPECT_EQ(formatDecimal(-23.44, 1), c.decimal) << c.code;
        EXPECT_EQ(formatPercent(98.73, 1), c.percent) << c.code;
        // Cutting at a no-break space or a percent sign must leave "47" in every language, so zero
        // places rounds 47.2 down with no separator.
        EXPECT_EQ(formatPercent(47.2, 0).upToFirstOccurrenceOf(nbsp, false, false).upToFirstOccurrenceOf("%", false, false),
                  "47")
            << c.code;
    }

    EXPECT_EQ(fillIn("Delete {name}? {name}!", {{"name", "A"}}), "Delete A? A!");
    EXPECT_EQ(fillIn("No placeholder", {{"name", "A"}}), "No placeholder");
    // A name that looks like a placeholder is a name: it is not filled in again.
    EXPECT_EQ(fillIn("{name}: {reason}", {{"name", "{reason}.wav"}, {"reason", "Corrupt"}}), "{reason}.wav: Corrupt");
    EXPECT_EQ(fillIn("{unknown} {", {{"name", "A"}}), "{unknown} {");
}

// Chinese and Japanese join list items with an ideographic comma and put a full-width colon before
// the reason. French puts a no-break space before its colon. A single item is returned bare and an
// empty list gives an empty string.
TEST_F(ApplyLanguage, ListsAndFaultsArePunctuatedAsEachLanguageWritesThem)
{
    const juce::String nbsp = juce::String::fromUTF8("\xc2\xa0");
    struct Case
    {
        const char* code;
        juce::String list, fault;
    };
    const Case cases[] = {
        {"en", "3, 4, 5", "a.wav: Corrupt audio file"},
        {"de", "3, 4, 5", juce::String::fromUTF8("a.wav: Beschädigte Audiodatei")},
        {"fr", "3, 4, 5", "a.wav" + nbsp + juce::String::fromUTF8(": Fichier audio corrompu")},
        {"es", "3, 4, 5", juce::String::fromUTF8("a.wav: Archivo de audio dañado")},
        {"it", "3, 4, 5", "a.wav: File audio danneggiato"},
        {"pt", "3, 4, 5", juce::String::fromUTF8("a.wav: Arquivo de áudio corrompido")},
        {"jp", juce::String::fromUTF8("3、4、5"), juce::String::fromUTF8("a.wav：オーディオファイルが破損しています")},
        {"zh", juce::String::fromUTF8("3、4、5"), juce::String::fromUTF8("a.wav：音频文件已损坏")},
        {"ko", "3, 4, 5", juce::String::fromUTF8("a.wav: 손상된 오디오 파일입니다")},
    };
    for (const auto& c : cases)
    {
        applyLanguage(c.code);
        EXPECT_EQ(joinList({"3", "4", "5"}), c.list) << c.code;
        EXPECT_EQ(nameWithReason("a.wav", TRANS("Corrupt audio file")), c.fault) << c.code;
        EXPECT_EQ(joinList({"3"}), "3") << c.code;
        EXPECT_EQ(joinList({}), "") << c.code;
    }
}

// The Japanese sentence must begin with the name in corner brackets and contain the question
// particle once. The loop then checks every language except French for " ?", since the condition
// fails only when both hold.
TEST_F(ApplyLanguage, SentencesAroundNamesReadInTheLanguagesOwnOrder)
{
    // Japanese puts the name first and asks once; German quotes it; neither ends in " ?".
    applyLanguage("jp");
    const auto jp = fillIn(TRANS("Are you sure you want to delete {name}?"), {{"name", "Ana"}});
    EXPECT_TRUE(jp.startsWith(juce::String::fromUTF8("「Ana」"))) << jp;
    EXPECT_EQ(jp.indexOf(juce::String::fromUTF8("か")), jp.lastIndexOf(juce::String::fromUTF8("か"))) << jp;
    applyLanguage("de");
    const auto de = fillIn(TRANS("Your firmware version {version} is out of date."), {{"version", "2.1.2"}});
    EXPECT_EQ(de, juce::String::fromUTF8("Ihre Firmware-Version 2.1.2 ist veraltet."));
    for (const auto& language : InterfaceTexts::translatedLanguages)
    {
        applyLanguage(language.code);
        EXPECT_FALSE(fillIn(TRANS("Are you sure you want to delete {name}?"), {{"name", "Ana"}}).contains(" ?")
                     && juce::String(language.code) != "fr")
            << language.code;
    }
}
