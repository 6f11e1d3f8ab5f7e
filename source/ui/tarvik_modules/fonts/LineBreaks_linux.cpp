/*
 * Computes break opportunities with libunibreak: a character is marked true only where the library
 * reports an optional break after it, so mandatory breaks and forbidden breaks both read false.
 */
#include "tarvik_modules/fonts/LineBreaks.h"

#include <linebreak.h>

#include <mutex>

namespace LineBreaks
{
std::vector<bool> opportunities(const std::vector<juce::juce_wchar>& text, const char* language)
{
    // The library's tables are set up once per process, safely across threads, before any
    // analysis.
    static std::once_flag initialised;
    std::call_once(initialised, [] { init_linebreak(); });

    std::vector<utf32_t> characters(text.begin(), text.end());
    std::vector<char> breaks(text.size(), LINEBREAK_NOBREAK);
    // An empty text skips the library call and yields an empty vector.
    if (! characters.empty())
        set_linebreaks_utf32(characters.data(), characters.size(), language, breaks.data());
    std::vector<bool> allowed(text.size());
    for (size_t i = 0; i < breaks.size(); ++i)
        allowed[i] = breaks[i] == LINEBREAK_ALLOWBREAK;
    return allowed;
}
} // namespace LineBreaks
