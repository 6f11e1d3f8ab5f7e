#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The break opportunities of the Unicode line-breaking algorithm, from the
// system's text library: libunibreak on Linux, DirectWrite's line-break
// analysis on Windows (LineBreaks_<system>.cpp).
namespace LineBreaks
{
// For each character, whether a line may end after it. language is an ISO
// code ("ja", "zh", "ko") or null, for the languages' own tailorings.
std::vector<bool> opportunities(const std::vector<juce::juce_wchar>& text, const char* language);
} // namespace LineBreaks
