#pragma once

#include <juce_core/juce_core.h>

namespace AppInfo
{
inline juce::String name() { return MORAVOX_APP_NAME; }
inline juce::String version() { return MORAVOX_APP_VERSION; }
} // namespace AppInfo

// A version whose text ends in "b" is a beta build.
bool isBetaBuild(const juce::String& version);
bool isBetaBuild();
