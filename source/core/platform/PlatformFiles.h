#pragma once

#include <juce_core/juce_core.h>

// What the code above asks of the operating system's file system beyond
// JUCE's File. Each system has its own file beside this one
// (PlatformFiles_<system>.cpp), chosen by the build.
namespace PlatformFiles
{
// The path with its links and "." or ".." resolved; the path as given when
// it cannot be resolved (it does not exist, say).
juce::String realPath(const juce::File& file);

// Whether anything is at the path, a link to nothing included.
bool entryExists(const juce::File& file);

enum class CreateResult
{
    created,
    alreadyThere,
    failed
};

// Creates an empty file, never opening one that is already there; a private
// file is readable by its owner only.
CreateResult createExclusive(const juce::File& file, bool privateFile);
} // namespace PlatformFiles
