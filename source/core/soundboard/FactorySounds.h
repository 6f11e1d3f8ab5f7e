#pragma once

#include <array>

// The eight factory sounds carried as MP3, in the order "Restore Factory
// Sounds" puts them on bank 0's pads.
struct FactorySound
{
    const char* name; // the pad's name
    const char* stem; // the file name without extension
    const char* data; // MP3 bytes
    int size;
};

const std::array<FactorySound, 8>& factorySounds();
