#pragma once

#include <cstdint>

// The console's USB identities. These are test values from the pid.codes
// vendor range (its PIDs 0x0001..0x000F are reserved for testing); the
// production values replace them here and nowhere else.
namespace ConsoleIds
{
constexpr std::uint16_t kVendorId = 0x1209;
constexpr std::uint16_t kFirstProductId = 0x000A;  // normal operation, tried first
constexpr std::uint16_t kSecondProductId = 0x000B; // normal operation, tried second
constexpr std::uint16_t kBootloaderProductId = 0x000C;
} // namespace ConsoleIds
