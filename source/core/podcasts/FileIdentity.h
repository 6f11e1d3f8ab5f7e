#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What a file on the card is, beyond its path: another card mounted where the
// first one was carries the same names, so a path alone cannot tell them apart.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    bool found = false;

    // The identity of the file at path now; found is false when it cannot be asked.
    static FileIdentity of(const juce::String& path);

    // The same file, whatever path reached it.
    bool isSameFileAs(const FileIdentity& other) const
    {
        return found && other.found && device == other.device && inode == other.inode;
    }
    bool isOnSameDeviceAs(const FileIdentity& other) const { return found && other.found && device == other.device; }

    bool operator==(const FileIdentity& other) const
    {
        return found == other.found && device == other.device && inode == other.inode && size == other.size
            && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileIdentity& other) const { return ! operator==(other); }
};
