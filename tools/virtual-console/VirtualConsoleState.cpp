/*
 * Saves a VirtualConsole into a folder, restores it from there, and fills bank 0 with the factory
 * sounds. save writes "state.xml" with the firmware release, bank names, pad fields and effects
 * blocks, one raw "padNN.pcm" per pad that has sound, and "settings.bin" with the settings image.
 * load reads the same files back. It skips entries whose index is out of range and empties any pad
 * whose sample data does not match its channel and frame counts. Names that are not valid UTF-8
 * also travel as hex, so their bytes survive a save and load unchanged.
 */
#include "VirtualConsoleState.h"

#include "soundboard/FactorySounds.h"
#include "soundboard/PadState.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/TarvikAudioFormatManager.h"

#include <cstring>

namespace
{
// The five wire channels whose effects blocks save writes, one "Effects" element each; they are
// the same values as VirtualConsoleWire::wireChannels.
constexpr int kWireChannels[] = { 0, 1, 2, 3, 8 };

// The pad number is zero-padded to two digits, so pad 3 maps to "pad03.pcm" and pad 12 to
// "pad12.pcm".
juce::File soundFile(const juce::File& folder, int pad)
{
    return folder.getChildFile("pad" + juce::String(pad).paddedLeft('0', 2) + ".pcm");
}

// A name is kept as text, and also as hex when its bytes are not UTF-8, so
// the bytes come back exactly as the host wrote them.
void setNameAttributes(juce::XmlElement& element, const std::string& bytes)
{
    element.setAttribute("name", VirtualConsole::textOfName(bytes));
    if (! juce::CharPointer_UTF8::isValidString(bytes.data(), int(bytes.size())))
        element.setAttribute("nameBytes", juce::String::toHexString(bytes.data(), int(bytes.size()), 0));
}

// The reverse of setNameAttributes: the hex bytes win when present, otherwise the text is turned
// back into bytes.
std::string nameBytesOf(const juce::XmlElement& element)
{
    if (! element.hasAttribute("nameBytes"))
        return VirtualConsole::bytesOfName(element.getStringAttribute("name"));
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(element.getStringAttribute("nameBytes"));
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// Only the low 24 bits are read, so alpha is dropped: 0xFF336699 gives red 0x33, green 0x66 and
// blue 0x99.
void setColour(VirtualConsole::Pad& pad, juce::uint32 argb)
{
    pad.red = juce::uint8((argb >> 16) & 0xFF);
    pad.green = juce::uint8((argb >> 8) & 0xFF);
    pad.blue = juce::uint8(argb & 0xFF);
}

// index counts samples, not bytes; each sample goes in little-endian order, so -2 (0xFFFE) is
// stored as 0xFE then 0xFF.
void putSample(std::vector<juce::uint8>& samples, size_t index, juce::int16 value)
{
    const auto v = juce::uint16(value);
    samples[index * 2] = juce::uint8(v & 0xFF);
    samples[index * 2 + 1] = juce::uint8(v >> 8);
}

// The factory MP3 converted as an upload would convert it: at most two
// channels at 48 kHz, 16 bits; the tag is the file stem an upload would send.
bool decodeFactorySound(const FactorySound& sound, VirtualConsole::Pad& pad)
{
    std::unique_ptr<juce::AudioFormatReader> reader(TarvikAudioFormatManager::getInstance()->getManager().createReaderFor(
        std::make_unique<juce::MemoryInputStream>(sound.data, size_t(sound.size), false)));
    if (reader == nullptr)
        return false;
    ConsoleSoundSource source(std::move(reader));
    if (! source.open() || source.getNumChannels() <= 0)
        return false;
    const int channels = juce::jmin(source.getNumChannels(), 2);
    const auto frames = source.getOutputFrames();
    // Capping frames at kStoreBytes/8 keeps the sample bytes (frames × channels × 2) at no more
    // than kStoreBytes/2, even for stereo.
    if (frames <= 0 || frames > juce::int64(VirtualConsole::kStoreBytes / 8))
        return false;

    std::vector<juce::int16> block;
    // The whole buffer is sized and zeroed up front; each chunk's interleaved samples then land at
    // offset at × channels.
    pad.samples.assign(size_t(frames) * size_t(channels) * 2, 0);
    constexpr int kChunk = 4096;
    for (juce::int64 at = 0; at < frames; at += kChunk)
    {
        // The last chunk is shorter: 10000 frames read as 4096, 4096 and 1808.
        const int count = int(juce::jmin(juce::int64(kChunk), frames - at));
        block.assign(size_t(count) * size_t(channels), 0);
        if (! source.readFrames(at, count, channels, block.data()))
            return false;
        for (size_t i = 0; i < block.size(); ++i)
            putSample(pad.samples, size_t(at) * size_t(channels) + i, block[i]);
    }
    // channels and frames are set only after every chunk has been read.
    pad.channels = channels;
    pad.frames = juce::uint32(frames);
    pad.tag = juce::String(sound.stem).substring(0, 12);
    return true;
}
} // namespace

namespace VirtualConsoleState
{
void loadFactory(VirtualConsole& console)
{
    console.setBankName(0, "Factory");
    int index = 0;
    for (const auto& sound : factorySounds())
    {
        auto pad = console.getPad(index);
        pad.name = sound.name;
        // Colours cycle through padColourChoices by pad index, wrapping with the modulo when there
        // are more pads than colours.
        setColour(pad, padColourChoices[size_t(index) % padColourChoices.size()]);
        // A sound that does not decode leaves its pad named but silent, as a failed restore would.
        decodeFactorySound(sound, pad);
        console.setPad(index++, pad);
    }
}

bool load(VirtualConsole& console, const juce::File& folder)
{
    const auto xml = juce::parseXMLIfTagMatches(folder.getChildFile("state.xml"), "VirtualConsole");
    if (xml == nullptr)
        return false;

    // A missing attribute keeps the console's current firmware release.
    console.setFirmwareRelease(juce::uint16(xml->getIntAttribute("firmwareRelease", console.getFirmwareRelease())));
    for (auto* bank : xml->getChildWithTagNameIterator("Bank"))
    {
        const int index = bank->getIntAttribute("index", -1);
        if (index >= 0 && index < VirtualConsole::kBanks)
            console.setBankNameBytes(index, nameBytesOf(*bank));
    }

    for (auto* element : xml->getChildWithTagNameIterator("Pad"))
    {
        const int index = element->getIntAttribute("index", -1);
        // A pad with no index attribute gets -1 and is skipped, like any index outside 0..kPads-1.
        if (index < 0 || index >= VirtualConsole::kPads)
            continue;
        VirtualConsole::Pad pad;
        pad.red = juce::uint8(element->getIntAttribute("red"));
        pad.green = juce::uint8(element->getIntAttribute("green"));
        pad.blue = juce::uint8(element->getIntAttribute("blue"));
        pad.playMode = element->getIntAttribute("playMode");
        pad.looped = element->getBoolAttribute("looped");
        pad.flag = element->getIntAttribute("flag");
        pad.channels = element->getIntAttribute("channels");
        // Frames are read as a large integer from a string because save writes them that way, so
        // the full uint32 range survives.
        pad.frames = juce::uint32(element->getStringAttribute("frames").getLargeIntValue());
        pad.tag = element->getStringAttribute("tag");
        juce::MemoryBlock samples;
        // Sample data is read only for a pad that declares channels; a missing file leaves the
        // samples empty.
        if (pad.channels > 0 && soundFile(folder, index).loadFileAsData(samples))
            pad.samples.assign(static_cast<const juce::uint8*>(samples.getData()),
                               static_cast<const juce::uint8*>(samples.getData()) + samples.getSize());
        // The sample bytes must equal frames × channels × 2: 1000 stereo frames need 4000 bytes.
        // Any mismatch, including a missing file, leaves the pad with no sound, and jmax stops a
        // negative channel count from wrapping.
        if (pad.samples.size() != size_t(pad.frames) * size_t(juce::jmax(pad.channels, 0)) * 2)
        {
            pad.channels = 0;
            pad.frames = 0;
            pad.samples.clear();
        }
        console.setPad(index, pad);
        // The name is set from its saved bytes after setPad, since pad.name is never filled in
        // here.
        console.setPadNameBytes(index, nameBytesOf(*element));
    }

    // The effects blocks, so presets loaded in one run are there in the next.
    for (auto* element : xml->getChildWithTagNameIterator("Effects"))
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString(element->getStringAttribute("block"));
        std::array<juce::uint8, 48> block {};
        // Blocks whose hex does not decode to exactly 48 bytes are skipped.
        if (bytes.getSize() != block.size())
            continue;
        std::memcpy(block.data(), bytes.getData(), block.size());
        console.setEffectsBlock(element->getIntAttribute("channel", -1), block);
    }

    juce::MemoryBlock image;
    // A settings file of any other size is ignored, and the console keeps its current image.
    if (folder.getChildFile("settings.bin").loadFileAsData(image) && image.getSize() == size_t(VirtualConsole::kSettingsBytes))
        console.setSettingsImage(std::vector<juce::uint8>(static_cast<const juce::uint8*>(image.getData()),
                                                          static_cast<const juce::uint8*>(image.getData()) + image.getSize()));
    // True once state.xml has parsed, even if pad files or the settings file were missing.
    return true;
}

bool save(const VirtualConsole& console, const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;
    juce::XmlElement xml("VirtualConsole");
    xml.setAttribute("firmwareRelease", int(console.getFirmwareRelease()));
    // ok gathers every write result; each write is placed before "&& ok" so it still runs after an
    // earlier failure.
    bool ok = true;
    for (int b = 0; b < VirtualConsole::kBanks; ++b)
    {
        auto* bank = xml.createNewChildElement("Bank");
        bank->setAttribute("index", b);
        setNameAttributes(*bank, console.getBankNameBytes(b));
    }
    for (int i = 0; i < VirtualConsole::kPads; ++i)
    {
        const auto pad = console.getPad(i);
        auto* element = xml.createNewChildElement("Pad");
        element->setAttribute("index", i);
        element->setAttribute("red", pad.red);
        element->setAttribute("green", pad.green);
        element->setAttribute("blue", pad.blue);
        element->setAttribute("playMode", pad.playMode);
        setNameAttributes(*element, console.getPadNameBytes(i));
        element->setAttribute("looped", pad.looped);
        element->setAttribute("flag", pad.flag);
        element->setAttribute("channels", pad.channels);
        element->setAttribute("frames", juce::String(pad.frames));
        element->setAttribute("tag", pad.tag);
        const auto file = soundFile(folder, i);
        if (pad.channels > 0)
            ok = file.replaceWithData(pad.samples.data(), pad.samples.size()) && ok;
        else
            file.deleteFile();
    }
    for (int channel : kWireChannels)
    {
        const auto block = console.getEffectsBlock(channel);
        auto* element = xml.createNewChildElement("Effects");
        element->setAttribute("channel", channel);
        element->setAttribute("block", juce::String::toHexString(block.data(), int(block.size()), 0));
    }
    const auto image = console.getSettingsImage();
    ok = folder.getChildFile("settings.bin").replaceWithData(image.data(), image.size()) && ok;
    // state.xml is written last, and the result is false if any write failed.
    return xml.writeTo(folder.getChildFile("state.xml")) && ok;
}
} // namespace VirtualConsoleState
