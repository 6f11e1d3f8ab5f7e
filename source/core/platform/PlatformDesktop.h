#pragma once

#include <juce_core/juce_core.h>

// What the code above asks of the user's desktop. Each system has its own
// file beside this one (PlatformDesktop_<system>.cpp), chosen by the build.
namespace PlatformDesktop
{
// Shows folder in the desktop's file manager; false when that could not be
// started. The path is handed over as one argument, never through a shell,
// so no character in it is read as a command.
bool showFolder(const juce::File& folder);
} // namespace PlatformDesktop
