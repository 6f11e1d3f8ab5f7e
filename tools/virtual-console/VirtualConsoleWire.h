#pragma once

// The report layout and the byte helpers the console's handlers share.
// Internal to the virtual console's own sources.

#include "VirtualConsole.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace VirtualConsoleWire
{
inline constexpr juce::uint32 kMagic = 0x3EB00E52;
inline constexpr int kRequestBytes = 64;
inline constexpr int kAckBytes = 64;
inline constexpr int kFontHeaderBytes = 44;
inline constexpr juce::uint8 reportBootCommand = 2, reportDataBlock = 3, reportReply = 4, reportRequest = 5,
                             reportConsoleBlock = 6;
inline constexpr int wireChannels[VirtualConsole::kEffectsChannels] = { 0, 1, 2, 3, 8 };

inline juce::uint32 getUint32(const juce::uint8* at)
{
    return juce::uint32(at[0]) | juce::uint32(at[1]) << 8 | juce::uint32(at[2]) << 16 | juce::uint32(at[3]) << 24;
}

inline void putUint32(juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = juce::uint8(value >> (8 * i));
}

inline juce::String textFrom(const juce::uint8* bytes, int maxBytes)
{
    juce::String text;
    for (int i = 0; i < maxBytes && bytes[i] != 0; ++i)
        text += juce::String::charToString(juce::juce_wchar(bytes[i]));
    return text;
}

// A name block as the host sent it: the bytes up to the terminator.
inline std::string bytesFrom(const juce::uint8* bytes, int maxBytes)
{
    int length = 0;
    while (length < maxBytes && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), size_t(length));
}

// The console answers with at most the first maxBytes bytes of a name.
inline void bytesTo(const std::string& name, juce::uint8* out, int maxBytes)
{
    std::memcpy(out, name.data(), std::min(name.size(), size_t(maxBytes)));
}

inline int channelSlot(int wireChannel)
{
    for (int i = 0; i < VirtualConsole::kEffectsChannels; ++i)
        if (wireChannels[i] == wireChannel)
            return i;
    return -1;
}
} // namespace VirtualConsoleWire
