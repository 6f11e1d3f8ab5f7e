#pragma once

#include <juce_core/juce_core.h>

// Dates as the user's locale writes them. Each system has its own file beside
// this one (PlatformDates_<system>.cpp).
namespace PlatformDates
{
// The locale's short date of a local time ("01/31/25" in the "C" locale).
juce::String shortDate(const juce::Time& time);

// Writes dates in this locale ("ja_JP.UTF-8", "C") from now on instead of
// the user's; false when the system does not have it.
bool useLocale(const juce::String& localeName);
} // namespace PlatformDates
