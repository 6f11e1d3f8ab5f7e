#pragma once

#include <juce_core/juce_core.h>

namespace FileNames
{
// A name made from what the user typed (a pad's, a recording's), fit to be a
// file's name: the characters no file system takes become underscores.
juce::String sanitise(const juce::String& name);
} // namespace FileNames
