/*
 * Keeps the current font language behind a mutex and builds the application's typeface names from
 * it: the Hindi family for "hi", the CJK family for anything else, with R or B marking the weight.
 * The same names are checked against a list of installed typefaces to tell whether all the fonts
 * are present.
 */
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <memory>
#include <mutex>

namespace
{
// Replaced whole under the mutex so that readers on any thread see a complete string.
std::mutex languageMutex;
juce::String fontLanguage; // guarded by languageMutex
} // namespace

// For example, "hi" with weight 1 gives "TARVIK Noto Sans Hindi B". Any weight other than 0 or 1
// asserts and returns the name with no weight suffix.
juce::String typefaceName(const juce::String& language, int weight)
{
    juce::String name = "TARVIK Noto Sans ";
    name << (language == "hi" ? "Hindi " : "CJK SC ");
    if (weight == 0)
        return name + "R";
    if (weight == 1)
        return name + "B";
    jassertfalse; // only regular and bold exist
    return name;
}

void setFontLanguage(const juce::String& language)
{
    std::lock_guard<std::mutex> lock(languageMutex);
    fontLanguage = language;
}

juce::String getFontLanguage()
{
    std::lock_guard<std::mutex> lock(languageMutex);
    return fontLanguage;
}

juce::Font getFont(float height, int weight)
{
    return juce::Font(typefaceName(getFontLanguage(), weight), "Regular", height);
}

juce::Font getFont(float height, juce::uint8 weight)
{
    return getFont(height, weight == 1 ? 1 : 0);
}

juce::StringArray requiredTypefaceNames()
{
    // The order is Hindi regular, Hindi bold, CJK regular, CJK bold; an empty language selects
    // CJK.
    return {typefaceName("hi", 0), typefaceName("hi", 1), typefaceName({}, 0), typefaceName({}, 1)};
}

juce::String firstMissingTypeface(const juce::StringArray& installedNames)
{
    // Names are compared case-sensitively, and the first one missing is reported.
    for (const auto& name : requiredTypefaceNames())
        if (! installedNames.contains(name, false))
            return name;
    return {};
}

bool fontsInstalled(const juce::StringArray& installedNames)
{
    return firstMissingTypeface(installedNames).isEmpty();
}

bool fontsInstalled()
{
    return fontsInstalled(juce::Font::findAllTypefaceNames());
}
