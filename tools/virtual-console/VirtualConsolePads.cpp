// Pads, bank names and the sound memory, as the console's own panel sees them.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

using namespace VirtualConsoleWire;

// Names live apart as raw bytes in padNames, and the copy's name is decoded from them. pad must be
// a valid index.
VirtualConsole::Pad VirtualConsole::getPad(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    auto copy = pads[size_t(pad)];
    copy.name = textOfName(padNames[size_t(pad)]);
    return copy;
}

// The name is kept only as bytes, and Pad.name is left empty. A pad with channels but no samples
// gets zeroed 16-bit audio: 100 stereo frames become 400 bytes.
void VirtualConsole::setPad(int pad, const Pad& state)
{
    std::lock_guard<std::mutex> guard(lock);
    pads[size_t(pad)] = state;
    pads[size_t(pad)].name = {};
    padNames[size_t(pad)] = bytesOfName(state.name);
    if (state.channels > 0 && state.samples.empty())
        pads[size_t(pad)].samples.assign(size_t(state.frames) * size_t(state.channels) * 2, 0);
    // Every setter here marks the soundboard changed, which the host sees through item 24.
    soundboardChangedLocked();
}

juce::String VirtualConsole::getBankName(int bank) const { return textOfName(getBankNameBytes(bank)); }

void VirtualConsole::setBankName(int bank, const juce::String& name) { setBankNameBytes(bank, bytesOfName(name)); }

std::string VirtualConsole::getPadNameBytes(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    return padNames[size_t(pad)];
}

void VirtualConsole::setPadNameBytes(int pad, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    padNames[size_t(pad)] = bytes;
    soundboardChangedLocked();
}

std::string VirtualConsole::getBankNameBytes(int bank) const
{
    std::lock_guard<std::mutex> guard(lock);
    return bankNames[size_t(bank)];
}

void VirtualConsole::setBankNameBytes(int bank, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    bankNames[size_t(bank)] = bytes;
    soundboardChangedLocked();
}

// Valid UTF-8 is decoded as such; any other bytes go through textFrom.
juce::String VirtualConsole::textOfName(const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString(bytes.data(), int(bytes.size())))
        return juce::String::fromUTF8(bytes.data(), int(bytes.size()));
    return textFrom(reinterpret_cast<const juce::uint8*>(bytes.data()), int(bytes.size()));
}

std::string VirtualConsole::bytesOfName(const juce::String& text) { return text.toStdString(); }

void VirtualConsole::setBankIndicator(int value)
{
    std::lock_guard<std::mutex> guard(lock);
    bankIndicator = value;
}

// Clamped to 0 when stored sound exceeds the capacity.
juce::uint32 VirtualConsole::getFreeMemory() const
{
    std::lock_guard<std::mutex> guard(lock);
    return storeCapacity - std::min(storeCapacity, usedBytesLocked());
}

void VirtualConsole::setStoreCapacity(juce::uint32 bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    storeCapacity = bytes;
}

// CRC-32 over the raw sample bytes of that pad.
juce::uint32 VirtualConsole::soundCrc(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto& samples = pads[size_t(pad)].samples;
    return virtualConsoleCrc32(samples.data(), samples.size());
}

// Sums in 64 bits and saturates at 0xFFFFFFFF rather than wrapping.
juce::uint32 VirtualConsole::usedBytesLocked() const
{
    juce::uint64 used = 0;
    for (const auto& pad : pads)
        used += pad.samples.size();
    return juce::uint32(std::min<juce::uint64>(used, 0xFFFFFFFFu));
}
