/*
 * Builds the interface-language table, installs JUCE translation mappings for a chosen code, and
 * formats numbers, percentages, lists and sentences by that language's rules. applyLanguage stores
 * the code under a mutex and swaps the global LocalisedStrings mappings. The formatting functions
 * read the stored code through getCurrentLanguage on each call, so their output follows the latest
 * applyLanguage. fillIn is the shared placeholder filler that joinList and nameWithReason build
 * on, over sentences looked up with TRANS.
 */
#include "localisation/Localisation.h"

#include "BinaryData.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace
{
// One "display text,code" line per language, in selector order; English has no entry in
// embeddedTranslations, so choosing it installs no mappings.
constexpr const char* kLanguageTable = "English,en\n"
                                       "简体中文 - Chinese (Simplified),zh\n"
                                       "Français - French,fr\n"
                                       "Deutsch - German,de\n"
                                       "Italiano - Italian,it\n"
                                       "日本語 - Japanese,jp\n"
                                       "한국어 - Korean,ko\n"
                                       "Português - Portuguese,pt\n"
                                       "Español - Spanish,es\n";

// One translation text built into the binary, with its length in bytes.
struct EmbeddedTranslation
{
    const char* code;
    const char* data;
    // translationText decodes exactly this many bytes, so the text needs no terminator.
    int size;
};

// In the order the codes are compared when a language is applied.
const EmbeddedTranslation embeddedTranslations[] = {
    {"zh", BinaryData::translation_zh_txt, BinaryData::translation_zh_txtSize},
    {"fr", BinaryData::translation_fr_txt, BinaryData::translation_fr_txtSize},
    {"de", BinaryData::translation_de_txt, BinaryData::translation_de_txtSize},
    {"it", BinaryData::translation_it_txt, BinaryData::translation_it_txtSize},
    {"jp", BinaryData::translation_jp_txt, BinaryData::translation_jp_txtSize},
    {"ko", BinaryData::translation_ko_txt, BinaryData::translation_ko_txtSize},
    {"pt", BinaryData::translation_pt_txt, BinaryData::translation_pt_txtSize},
    {"es", BinaryData::translation_es_txt, BinaryData::translation_es_txtSize},
};

// Languages that write a decimal comma, and those that set the per cent sign
// apart with a no-break space.
const char* const decimalCommaLanguages[] = {"fr", "de", "it", "pt", "es"};
const char* const spacedPercentLanguages[] = {"fr", "de", "es"};

// Exact, case-sensitive match against each code in [first, last).
bool languageIsOneOf(const juce::String& code, const char* const* first, const char* const* last)
{
    return std::any_of(first, last, [&code](const char* c) { return code == c; });
}

// Replaced whole under the mutex, so a reader on any thread sees a complete string.
std::mutex languageMutex;
juce::String currentLanguage; // guarded by languageMutex
} // namespace

// Builds a new String from the UTF-8 literal on every call.
juce::String languageTableText()
{
    return juce::String::fromUTF8(kLanguageTable);
}

std::vector<InterfaceLanguage> languageTable()
{
    std::vector<InterfaceLanguage> languages;
    juce::StringArray lines;
    lines.addLines(languageTableText());
    for (const auto& line : lines)
    {
        const int comma = line.indexOfChar(',');
        // A line with no comma, such as a trailing empty one, is skipped.
        if (comma < 0)
            continue;
        // Split at the first comma: "English,en" gives {"English", "en"}.
        languages.push_back({line.substring(0, comma), line.substring(comma + 1)});
    }
    return languages;
}

juce::String translationText(const juce::String& code)
{
    // A code with no entry, "en" included, falls through and gets the empty text.
    for (const auto& translation : embeddedTranslations)
        if (code == translation.code) // exact: "JP" or "ja" are not ours
            return juce::String::fromUTF8(translation.data, translation.size);
    return {};
}

void applyLanguage(const juce::String& code)
{
    {
        std::lock_guard<std::mutex> lock(languageMutex);
        // Stored even when the code has no translation, so getCurrentLanguage reports "ja" after
        // applyLanguage("ja") while the interface stays English.
        currentLanguage = code;
    }

    // The old mappings are dropped first, so a code without a translation leaves English rather
    // than the previous language; setCurrentMappings takes ownership of the object passed below.
    juce::LocalisedStrings::setCurrentMappings(nullptr);

    const auto text = translationText(code);
    if (text.isNotEmpty())
        juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(text, false));
}

juce::String getCurrentLanguage()
{
    std::lock_guard<std::mutex> lock(languageMutex);
    return currentLanguage;
}

juce::String formatDecimal(double value, int decimals)
{
    // JUCE prints a double differently when given zero or fewer places, so that case is rounded to
    // a whole number instead: 98.66 with 0 decimals gives "99".
    auto text = juce::String(value, decimals);
    if (decimals <= 0)
        text = juce::String(juce::roundToInt(value));
    const auto code = getCurrentLanguage();
    // 98.66 with 1 decimal is "98.7", then "98,7" in "fr".
    if (languageIsOneOf(code, std::begin(decimalCommaLanguages), std::end(decimalCommaLanguages)))
        text = text.replaceCharacter('.', ',');
    return text;
}

juce::String formatPercent(double percent, int decimals)
{
    const auto code = getCurrentLanguage();
    const bool spaced = languageIsOneOf(code, std::begin(spacedPercentLanguages), std::end(spacedPercentLanguages));
    const auto sign = spaced ? juce::String(juce::CharPointer_UTF8("\xc2\xa0%")) : juce::String("%");
    // 98.66 with 1 decimal gives "98,7", a no-break space and "%" in "de", and "98.7%" in "zh".
    return formatDecimal(percent, decimals) + sign;
}

juce::String fillIn(const juce::String& translated,
                    std::initializer_list<std::pair<const char*, juce::String>> values)
{
    // One pass over the sentence: a value that itself holds a placeholder (a
    // file named "{reason}.wav") is put in as it is, never filled in again.
    juce::String text;
    // At each '{', the placeholders are tried in the order given and the first match is copied in;
    // the output is never scanned again.
    for (auto p = translated.getCharPointer(); ! p.isEmpty();)
    {
        bool filled = false;
        if (*p == '{')
        {
            for (const auto& [name, value] : values)
            {
                const auto placeholder = "{" + juce::String(name) + "}";
                if (juce::String(p).startsWith(placeholder))
                {
                    text << value;
                    p += placeholder.length();
                    filled = true;
                    break;
                }
            }
        }
        // Text outside placeholders, and a '{' that matches no given name, is copied one character
        // at a time, so "{x}" with no "x" value stays as it is.
        if (! filled)
            text << juce::String::charToString(p.getAndAdvance());
    }
    return text;
}

juce::String joinList(const juce::StringArray& items)
{
    if (items.isEmpty())
        return {};
    // Folds left through the translated pattern: "3", then "3, 4", then "3, 4, 5" when TRANS
    // returns the English pattern.
    auto text = items[0];
    for (int i = 1; i < items.size(); ++i)
        text = fillIn(TRANS("{items}, {item}"), {{"items", text}, {"item", items[i]}});
    return text;
}

juce::String nameWithReason(const juce::String& name, const juce::String& reason)
{
    // The translation decides the punctuation and spacing around the name.
    return fillIn(TRANS("{name}: {reason}"), {{"name", name}, {"reason", reason}});
}
