/*
 * Shortens a thread name to the byte limit Linux keeps.
 */
#include "common/SystemThreadName.h"

namespace
{
constexpr int kSystemNameBytes = 15;
}

juce::String systemThreadName(const juce::String& name)
{
    auto kept = name;
    // Whole characters are dropped, so the UTF-8 stays valid.
    while (kept.getNumBytesAsUTF8() > size_t(kSystemNameBytes))
        kept = kept.dropLastCharacters(1);
    return kept;
}
