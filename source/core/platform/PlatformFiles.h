#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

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

// What stat says of the entry a path leads to (links followed).
struct EntryStatus
{
    bool found = false;
    bool regularFile = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint32_t mode = 0;      // the permission bits
};
EntryStatus statusOf(const juce::File& file);

// Sets the permission bits of the entry at the path.
bool setMode(const juce::File& file, std::uint32_t mode);

// Up to maxBytes from the start of a regular file; nothing for anything else
// (opening a FIFO to read would wait for a writer).
juce::MemoryBlock readStart(const juce::File& file, size_t maxBytes);

// The user's own folder for files that may be thrown away (on Linux
// $XDG_CACHE_HOME, ~/.cache when unset): on the disk, unlike the system's
// temporary folder, which is memory on many systems.
juce::File userCacheFolder();

// Whether the entry at the path itself (a link not followed) is a regular
// file of this user: what a clean-up may remove.
bool isOwnRegularFile(const juce::File& file);

// Creates an empty file, never opening one that is already there; a private
// file is readable by its owner only.
CreateResult createExclusive(const juce::File& file, bool privateFile);
} // namespace PlatformFiles
