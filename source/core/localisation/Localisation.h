#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

// The interface languages: English, in which every text is written, and eight
// translations embedded in the application. The codes are the application's
// own ("jp" for Japanese), not locale names.

struct InterfaceLanguage
{
    juce::String displayText; // as offered in the language selector
    juce::String code;        // stored in "DisplayLanguage"
};

// The language table as one UTF-8 text, one "display text,code" line per language.
juce::String languageTableText();

// The table's lines, each split at its first comma, in order.
std::vector<InterfaceLanguage> languageTable();

// The embedded translation for a code, in JUCE's LocalisedStrings text format;
// empty for "en" and for every code without a translation.
juce::String translationText(const juce::String& code);

// Makes the code the interface language: the current translation is dropped
// and, when the code has one, its translation is installed. Any other code
// leaves the interface in English.
void applyLanguage(const juce::String& code);

// The code last handed to applyLanguage (empty before the first call).
juce::String getCurrentLanguage();

// A number as the interface language writes it: "98,7" in French, "98.7" in English.
juce::String formatDecimal(double value, int decimals);

// A percentage as the interface language writes it: "98,7\u00a0%" in French
// and German, "98.7%" in English and the East Asian languages.
juce::String formatPercent(double percent, int decimals);

// Puts values into the placeholders of a translated sentence, so that each
// language can place a name or number where its grammar wants it:
// fillIn(TRANS("Bank {number}"), {{"number", "3"}}).
juce::String fillIn(const juce::String& translated,
                    std::initializer_list<std::pair<const char*, juce::String>> values);

// Items as the interface language lists them: "3, 4, 5" in English, "3、4、5"
// in Japanese and Chinese. The separator is the translation's own rule.
juce::String joinList(const juce::StringArray& items);

// A file or pad and what is said of it (its fault, its name), punctuated as
// the interface language writes it: "a.wav: reason", "a.wav : raison", "a.wav：理由".
juce::String nameWithReason(const juce::String& name, const juce::String& reason);
