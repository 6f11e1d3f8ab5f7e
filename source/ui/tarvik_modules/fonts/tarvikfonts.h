#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's typefaces: Noto Sans Hindi for Hindi, Noto Sans CJK SC for
// every other language (it covers Latin, Cyrillic and CJK), installed on the
// system under our own names.

juce::String typefaceName(const juce::String& language, int weight);

// The font for the current font language; weight 1 is bold, 0 regular.
juce::Font getFont(float height, int weight);
// Same, but any weight other than 1 counts as regular.
juce::Font getFont(float height, juce::uint8 weight);

void setFontLanguage(const juce::String& language);
juce::String getFontLanguage();

// The four names the application needs, in the order they are checked.
juce::StringArray requiredTypefaceNames();

// The first required name missing from the installed list, or empty when all are present.
juce::String firstMissingTypeface(const juce::StringArray& installedNames);

// True when all four required typefaces are installed on the system.
bool fontsInstalled();
bool fontsInstalled(const juce::StringArray& installedNames);
