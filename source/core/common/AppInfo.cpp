/*
 * Checks a given version text, or this build's own, for the beta suffix.
 */
#include "common/AppInfo.h"

bool isBetaBuild(const juce::String& version)
{
    return version.endsWith("b");
}

bool isBetaBuild()
{
    return isBetaBuild(AppInfo::version());
}
