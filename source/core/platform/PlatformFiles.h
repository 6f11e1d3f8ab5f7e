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

// The folder the user's settings folders go in: $XDG_CONFIG_HOME (or
// ~/.config) on Linux, rather than JUCE's home folder; %APPDATA% on Windows.
juce::File userSettingsFolder();

// The user's own folder for files that may be thrown away (on Linux
// $XDG_CACHE_HOME, ~/.cache when unset): on the disk, unlike the system's
// temporary folder, which is memory on many systems.
juce::File userCacheFolder();

// Whether the entry at the path itself (a link not followed) is a regular
// file of this user: what a clean-up may remove.
bool isOwnRegularFile(const juce::File& file);

// Creates an empty file, never opening one that is already there; a private
// file is readable by its owner only. A name starting with "." is hidden
// where the system hides files by a flag instead. On failure errno says why.
CreateResult createExclusive(const juce::File& file, bool privateFile);

// A file that already exists, opened to write into by the system's handle
// (-1 when it could not be). Failures are the system's error numbers.
struct WritableFile
{
    int handle = -1;
    int error = 0;            // why it could not be opened
    bool regularFile = false; // anything else is refused (and not kept open)
    std::int64_t size = 0;
};
WritableFile openToWrite(const juce::File& file);
// All of count bytes at the offset; 0, or the error (a full disk for a write that takes nothing).
int writeAt(int handle, std::int64_t at, const void* data, size_t count);
// Waits until the file's bytes are on the disk; 0 or the error.
int flushToDisk(int handle);
int closeFile(int handle);
// The size the file system gives the file now; 0 or the error.
int sizeOnDisk(const juce::File& file, std::int64_t& size);
// Moves from to the path to, replacing what is there in one step: whoever
// looks finds the old entry or the new one, never neither. 0 or the error
// (errno is set to it too). A name that does not start with "." is no
// longer hidden afterwards, where the system hides files by a flag.
int replaceEntry(const juce::File& from, const juce::File& to);

// A failed write's error as the user is told it: a full disk is named so
// even where the file system answers with another error.
juce::String describeWriteError(int error, const juce::File& file, size_t bytesWanted);
} // namespace PlatformFiles
