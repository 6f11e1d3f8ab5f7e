// The serial a card's boot sector carries, read as the system's device
// manager names the card, so a card is known again wherever it is mounted.

#include "platform/VolumeSerial.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Sector = std::array<std::uint8_t, VolumeSerial::kBootSectorBytes>;

Sector bootSector(const char* oemName, bool fat32, std::uint8_t signature, size_t serialAt)
{
    Sector s {};
    std::memcpy(s.data() + 3, oemName, 8);
    if (! fat32)
        s[0x16] = 9; // sectors per FAT: only FAT12/16 keep it here
    s[serialAt - 1] = signature;
    const std::uint8_t serial[] = { 0x4d, 0x3c, 0x2b, 0x1a };
    std::memcpy(s.data() + serialAt, serial, sizeof(serial));
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}
} // namespace

TEST(VolumeSerial, FatAndExFatSerialsReadAsUdevWritesThem)
{
    struct Case
    {
        const char* what;
        Sector sector;
        const char* expected;
    };
    auto noSignatureWord = bootSector("mkfs.fat", false, 0x29, 0x27);
    noSignatureWord[511] = 0;
    auto exFat = bootSector("EXFAT   ", true, 0, 0x64);
    const Case cases[] = {
        { "FAT12/16", bootSector("mkfs.fat", false, 0x29, 0x27), "1A2B-3C4D" },
        { "FAT16, serial only", bootSector("MSDOS5.0", false, 0x28, 0x27), "1A2B-3C4D" },
        { "FAT32", bootSector("mkfs.fat", true, 0x29, 0x43), "1A2B-3C4D" },
        { "exFAT", exFat, "1A2B-3C4D" },
        { "no extended boot signature", bootSector("mkfs.fat", false, 0x00, 0x27), "" },
        { "not a boot sector", noSignatureWord, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VolumeSerial::fromBootSector(c.sector.data(), c.sector.size()), c.expected);
    }
    EXPECT_EQ(VolumeSerial::fromBootSector(cases[0].sector.data(), 100), "") << "too short";
}
