#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The serial number a FAT or exFAT file system keeps in its boot sector,
// written as the system's device manager writes it ("1A2B-3C4D"), so a card
// read straight from its device or image is named as udev names it.
namespace VolumeSerial
{
constexpr size_t kBootSectorBytes = 512;

// Empty when bytes do not hold a FAT12/16/32 or exFAT boot sector.
juce::String fromBootSector(const std::uint8_t* bytes, size_t size);
} // namespace VolumeSerial
