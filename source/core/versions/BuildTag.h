#pragma once

#include <juce_core/juce_core.h>

// The build tag shown in the About box: the commit identifier out of the
// version-control description taken when the application was built.
namespace BuildTag
{
// Shown when the build had no description to go by (built outside a checkout).
inline constexpr const char* kFallback = "unversioned";

// "V2.1.2b-14-g1a2b3c4-dirty" gives "1a2b3c4"; anything not starting with "V"
// is kept as it is, less "-dirty". Empty results become kFallback.
juce::String fromDescription(const juce::String& description);

// The description this build carries, and its tag.
juce::String description();
juce::String tag();
} // namespace BuildTag
