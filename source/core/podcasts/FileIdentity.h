#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What a file on the card is, beyond its path: another card mounted where the
// first one was carries the same names, so a path alone cannot tell them apart.
//
// FAT and exFAT drivers make inode numbers up each time a file is looked at
// afresh, and a card mounted again may get another device number, so on a
// volume that names itself the identity is what the card itself keeps: the
// volume's serial, the path on it, size, modification time and a fingerprint
// of the file's first bytes. Elsewhere device and inode stand for the volume
// and the path.
struct FileIdentity
{
    static constexpr size_t kFingerprintBytes = 64 * 1024;

    juce::String volumeId;     // the volume's UUID or serial; empty when it does not say
    juce::String pathOnVolume; // from the volume's root
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint64_t fingerprint = 0; // of the first kFingerprintBytes
    bool found = false;

    // The identity of the file at path now; found is false when it cannot be asked.
    static FileIdentity of(const juce::String& path);

    // The same file at this moment, whatever path reached it.
    bool isSameFileAs(const FileIdentity& other) const
    {
        return found && other.found && device == other.device && inode == other.inode;
    }
    bool isOnSameDeviceAs(const FileIdentity& other) const { return found && other.found && device == other.device; }

    // The same file as when other was taken, across unmounting and mounting again.
    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return ! operator==(other); }

    // A text equal for identities that are equal, for keying maps.
    juce::String toKey() const;

    static std::uint64_t fingerprintOf(const void* data, size_t size);
};
