/*
 * Reads a FAT or exFAT volume serial from a 512-byte boot sector. fromBootSector checks the
 * sector's closing two bytes and tells exFAT by its name at offset 3. It tells FAT32 from FAT12/16
 * by a zero sectors-per-FAT field, then reads four little-endian bytes at that layout's serial
 * offset and formats them.
 */
#include "platform/VolumeSerial.h"

#include <cstring>

namespace
{
constexpr size_t kExFatSerialOffset = 0x64;
constexpr size_t kFat32SignatureOffset = 0x42;
constexpr size_t kFat32SerialOffset = 0x43;
constexpr size_t kFat16SignatureOffset = 0x26;
constexpr size_t kFat16SerialOffset = 0x27;
constexpr size_t kSectorsPerFatOffset = 0x16;

std::uint32_t readLittleEndian32(const std::uint8_t* at)
{
    // Example: bytes 4D 3C 2B 1A give 0x1A2B3C4D.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
         | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

juce::String format(std::uint32_t serial)
{
    // The upper and lower 16 bits are each padded to four uppercase digits: 0x00AB0001 gives
    // "00AB-0001".
    return juce::String::toHexString(static_cast<int>(serial >> 16)).paddedLeft('0', 4).toUpperCase() + "-"
         + juce::String::toHexString(static_cast<int>(serial & 0xffffu)).paddedLeft('0', 4).toUpperCase();
}

// 0x29 says the fields after it (serial, label, type) are there; 0x28 carries the serial only.
bool hasExtendedSignature(std::uint8_t signature)
{
    return signature == 0x29 || signature == 0x28;
}
} // namespace

namespace VolumeSerial
{
juce::String fromBootSector(const std::uint8_t* bytes, size_t size)
{
    // A null pointer or fewer than kBootSectorBytes bytes returns empty before any byte is read.
    if (bytes == nullptr || size < kBootSectorBytes || bytes[510] != 0x55 || bytes[511] != 0xAA)
        return {};
    // The exFAT serial is taken without a signature check.
    if (std::memcmp(bytes + 3, "EXFAT   ", 8) == 0)
        return format(readLittleEndian32(bytes + kExFatSerialOffset));
    // FAT32 keeps no sector count in the old per-FAT field, and its serial further on.
    const bool fat32 = bytes[kSectorsPerFatOffset] == 0 && bytes[kSectorsPerFatOffset + 1] == 0;
    if (fat32)
        return hasExtendedSignature(bytes[kFat32SignatureOffset]) ? format(readLittleEndian32(bytes + kFat32SerialOffset))
                                                                   : juce::String();
    return hasExtendedSignature(bytes[kFat16SignatureOffset]) ? format(readLittleEndian32(bytes + kFat16SerialOffset))
                                                               : juce::String();
}
} // namespace VolumeSerial
