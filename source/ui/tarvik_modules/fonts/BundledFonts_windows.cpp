/*
 * Registers every .ttf and .otf file in the "fonts" folder beside the executable with Windows,
 * private to this process.
 */
#include "tarvik_modules/fonts/BundledFonts.h"

#include <juce_core/juce_core.h>

#include <windows.h>

namespace BundledFonts
{
void registerBesideProgram()
{
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("fonts");
    // Only the folder's top level is searched; a missing folder yields no files, and each
    // registration's result is not checked.
    for (const auto& font : folder.findChildFiles(juce::File::findFiles, false, "*.ttf;*.otf"))
        ::AddFontResourceExW(font.getFullPathName().toWideCharPointer(), FR_PRIVATE, nullptr);
}
} // namespace BundledFonts
