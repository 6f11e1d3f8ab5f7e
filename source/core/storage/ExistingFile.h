#pragma once

#include <juce_core/juce_core.h>

// True when path is absolute and names an existing file, not a folder: a
// relative path would be read against whatever folder the program runs in.
inline bool isExistingAbsoluteFile(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}
