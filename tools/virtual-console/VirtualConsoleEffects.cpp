// The effects blocks and the meters sent with them.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

#include <cmath>

using namespace VirtualConsoleWire;

namespace
{
void putInt16(juce::uint8* at, int value)
{
    const auto v = juce::uint16(juce::int16(value));
    at[0] = juce::uint8(v & 0xFF);
    at[1] = juce::uint8(v >> 8);
}
} // namespace

void VirtualConsole::fillMeters(int wireChannel, juce::uint8* reply) const
{
    // Levels in tenths of a decibel: silence while nothing plays, otherwise a
    // level that breathes and a compressor that pulls it down as it rises.
    // The gain reduction (field 2) is what the compressor takes off: 0 or more.
    std::array<juce::int16, 5> fields { -1000, -1000, 0, -1000, -1000 };
    if (audioPlaying)
    {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - playStart).count();
        const double swing = std::sin(2.0 * juce::MathConstants<double>::pi * 0.8 * t + wireChannel);
        const int level = int(-180 + 80 * swing);
        const int reduction = level > -150 ? (level + 150) / 3 : 0;
        const int second = level - 30;
        fields = { juce::int16(level), juce::int16(level - reduction), juce::int16(reduction),
                   juce::int16(second), juce::int16(second - reduction) };
    }
    for (size_t i = 0; i < fields.size(); ++i)
        putInt16(reply + 48 + 2 * int(i), fields[i]);
    metersSent[wireChannel] = fields;
}

std::array<juce::int16, 5> VirtualConsole::lastMetersSent(int wireChannel) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = metersSent.find(wireChannel);
    return found != metersSent.end() ? found->second : std::array<juce::int16, 5> {};
}

void VirtualConsole::setAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> guard(lock);
    if (playing && ! audioPlaying)
        playStart = std::chrono::steady_clock::now();
    audioPlaying = playing;
}

std::array<juce::uint8, 48> VirtualConsole::getEffectsBlock(int wireChannel) const
{
    std::lock_guard<std::mutex> guard(lock);
    const int slot = channelSlot(wireChannel);
    return slot >= 0 ? effects[size_t(slot)].block : std::array<juce::uint8, 48> {};
}

void VirtualConsole::setEffectsBlock(int wireChannel, const std::array<juce::uint8, 48>& block)
{
    std::lock_guard<std::mutex> guard(lock);
    const int slot = channelSlot(wireChannel);
    if (slot >= 0)
        effects[size_t(slot)].block = block;
}
