/*
 * Derives the About box's build tag from the description compiled into the build.
 */
#include "versions/BuildTag.h"

#include "MoravoxBuildDescription.h"

namespace BuildTag
{
juce::String fromDescription(const juce::String& text)
{
    auto result = text.trim();
    // A description starting with "V" but holding no "g" becomes empty, and so kFallback.
    if (result.startsWith("V"))
        result = result.contains("g") ? result.fromFirstOccurrenceOf("g", false, false) : juce::String();
    result = result.replace("-dirty", "");
    return result.isEmpty() ? juce::String(kFallback) : result;
}

juce::String description() { return MORAVOX_BUILD_DESCRIPTION; }

juce::String tag() { return fromDescription(description()); }
} // namespace BuildTag
