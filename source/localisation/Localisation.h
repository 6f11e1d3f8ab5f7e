#pragma once

#include <juce_core/juce_core.h>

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
