/*
 * Holds the language table and the embedded translations and installs a translation as JUCE's
 * current mappings. The last applied code is kept under a mutex so any thread can read it.
 * languageTable parses the table text, and applyLanguage looks the code up through
 * translationText.
 */
#include "localisation/Localisation.h"

#include "BinaryData.h"

#include <mutex>

namespace
{
// English is listed but has no entry in embeddedTranslations.
constexpr const char* kLanguageTable = "English,en\n"
                                       "中文 - Chinese,zh\n"
                                       "Français - French,fr\n"
                                       "Deutsche - German,de\n"
                                       "Italiano - Italian,it\n"
                                       "日本人 - Japanese,jp\n"
                                       "한국어 - Korean,ko\n"
                                       "Português - Portuguese,pt\n"
                                       "Español - Spanish,es\n";

struct EmbeddedTranslation
{
    const char* code;
    const char* data;
    // The byte count handed to fromUTF8, so the text is read by length.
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

// Replaced whole under the mutex, so a reader on any thread sees a complete string.
std::mutex languageMutex;
juce::String currentLanguage; // guarded by languageMutex
} // namespace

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
        // Lines without a comma are skipped; a display text containing a comma would be cut at its
        // first one.
        if (comma < 0)
            continue;
        // For example, "Français - French,fr" gives display text "Français - French" and code
        // "fr".
        languages.push_back({line.substring(0, comma), line.substring(comma + 1)});
    }
    return languages;
}

juce::String translationText(const juce::String& code)
{
    for (const auto& translation : embeddedTranslations)
        if (code == translation.code) // exact: "JP" or "ja" are not ours
            return juce::String::fromUTF8(translation.data, translation.size);
    return {};
}

void applyLanguage(const juce::String& code)
{
    {
        std::lock_guard<std::mutex> lock(languageMutex);
        // Stored before the mappings change, so getCurrentLanguage returns the code even when it
        // has no translation.
        currentLanguage = code;
    }

    // Dropped first so that a code with no translation, such as "en", leaves the untranslated
    // English texts.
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
