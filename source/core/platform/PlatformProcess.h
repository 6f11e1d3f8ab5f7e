#pragma once

#include <juce_core/juce_core.h>

// Who this process is, in a form another process can check later: the files
// a run leaves half-written carry it, and whoever finds them can tell whether
// their writer is still at work. Each system has its own file beside this one
// (PlatformProcess_<system>.cpp).
namespace PlatformProcess
{
// Hex digits and "-" only, the same for the whole life of this process and
// never given to another (the process number, its start time and the boot).
juce::String ownerTag();

enum class Owner
{
    running,
    gone,     // it ended, or the machine has started since
    unknown   // not a tag this system writes
};
Owner ownerState(const juce::String& tag);
} // namespace PlatformProcess
