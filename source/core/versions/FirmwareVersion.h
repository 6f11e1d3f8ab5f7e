#pragma once

#include "firmware/bellhaven.h"

#include <juce_core/juce_core.h>

// How the application names and compares console firmware versions in its
// own texts (the update window, the About box and the menu).

// "2.1.2", "2.1.2 beta 5", "2.1.A"; the unknown version reads "FF.FF.FF".
juce::String firmwareVersionText(const VersionRecord& version);

// Whether the console's version is older than the reference. Unlike the
// presence decision, an unknown console version is compared like any other.
bool isVersionOutdated(const VersionRecord& console, const VersionRecord& reference, bool betaBuild);
bool isVersionOutdated(const VersionRecord& console, const VersionRecord& reference);

// The reference that the carried image stands for; unknown when no image is carried.
VersionRecord carriedImageVersion(const ConsoleProtocol& protocol);
