/*
 * Builds FileIdentity values from the platform's file status, a fingerprint of the file's first
 * bytes and where the file sits on its volume, and compares and keys them. A file the platform
 * cannot report keeps the defaults with found false.
 */
#include "podcasts/FileIdentity.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformVolumes.h"

#include <cstring>

FileIdentity FileIdentity::of(const juce::String& path)
{
    FileIdentity identity;
    const juce::File file(path);
    const auto status = PlatformFiles::statusOf(file);
    if (! status.found)
        return identity;
    identity.device = status.device;
    identity.inode = status.inode;
    identity.size = status.size;
    identity.modifiedNs = status.modifiedNs;
    identity.found = true;
    // Anything but a regular file keeps fingerprint 0 and no volume place, so it is compared by
    // device and inode.
    if (! status.regularFile)
        return identity;
    const auto start = PlatformFiles::readStart(file, kFingerprintBytes);
    identity.fingerprint = fingerprintOf(start.getData(), start.getSize());
    const auto place = PlatformVolumes::placeOf(file);
    identity.volumeId = place.volumeId;
    identity.pathOnVolume = place.pathOnVolume;
    return identity;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    // Size, modification time and fingerprint must always match. Then the volume and path decide
    // when either side has a volume id; device and inode decide otherwise.
    if (found != other.found || size != other.size || modifiedNs != other.modifiedNs || fingerprint != other.fingerprint)
        return false;
    if (volumeId.isNotEmpty() || other.volumeId.isNotEmpty())
        return volumeId == other.volumeId && pathOnVolume == other.pathOnVolume;
    return device == other.device && inode == other.inode;
}

juce::String FileIdentity::toKey() const
{
    juce::String key;
    if (volumeId.isNotEmpty())
        key << volumeId << ":" << pathOnVolume;
    else
        key << juce::String(static_cast<juce::int64>(device)) << ":" << juce::String(static_cast<juce::int64>(inode));
    // Holds the same fields that operator== compares, so equal identities give equal keys.
    key << ":" << size << ":" << modifiedNs << ":" << juce::String::toHexString(static_cast<juce::int64>(fingerprint));
    return key;
}

std::uint64_t FileIdentity::fingerprintOf(const void* data, size_t size)
{
    // FNV-1a over 64-bit words: the fingerprint only tells files apart, nobody
    // forges it, and the once-a-second look at the cards takes one per file.
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    // Mixing the length into the start makes inputs of different lengths differ, even when they
    // are all zero bytes.
    std::uint64_t hash = kOffsetBasis ^ static_cast<std::uint64_t>(size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t))
    {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof(word));
        hash = (hash ^ word) * kPrime;
        // Folds the high bits back down after each 8-byte word.
        hash ^= hash >> 29;
    }
    // The tail bytes, fewer than eight, go in one at a time.
    for (; i < size; ++i)
        hash = (hash ^ bytes[i]) * kPrime;
    return hash;
}
