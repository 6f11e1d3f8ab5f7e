#include "DemoSetup.h"

#include "podcasts/CardFixtureWriter.h"
#include "soundboard/FactorySounds.h"
#include "soundboard/PadState.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/TarvikAudioFormatManager.h"


#include <cmath>

namespace
{
constexpr int kRate = 48000;
constexpr std::array<int, 5> kEffectsWireChannels { 0, 1, 2, 3, 8 };

struct ShowPad
{
    const char* name;
    int colourChoice; // index into padColourChoices
    int playMode;
    bool looped;
    double frequency; // 0: no sound of its own
    double seconds;
};

// Bank 1: what a user might have set up for their own show.
const ShowPad kShowPads[] = {
    { "Welcome", 4, PlayModes::play, false, 392.0, 1.5 },
    { "Sponsor", 2, PlayModes::latch, false, 523.25, 2.0 },
    { "Stinger", 0, PlayModes::replay, false, 659.25, 0.6 },
    { "Bed Loop", 6, PlayModes::latch, true, 196.0, 4.0 },
    { "Bleep", 8, PlayModes::bleep, false, 0.0, 0.0 },
};

void setColour(VirtualConsole::Pad& pad, juce::uint32 argb)
{
    pad.red = juce::uint8((argb >> 16) & 0xFF);
    pad.green = juce::uint8((argb >> 8) & 0xFF);
    pad.blue = juce::uint8(argb & 0xFF);
}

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
    if (frames <= 0 || frames > juce::int64(VirtualConsole::kStoreBytes / 8))
        return false;

    std::vector<juce::int16> block;
    pad.samples.assign(size_t(frames) * size_t(channels) * 2, 0);
    constexpr int kChunk = 4096;
    for (juce::int64 at = 0; at < frames; at += kChunk)
    {
        const int count = int(juce::jmin(juce::int64(kChunk), frames - at));
        block.assign(size_t(count) * size_t(channels), 0);
        if (! source.readFrames(at, count, channels, block.data()))
            return false;
        for (size_t i = 0; i < block.size(); ++i)
            putSample(pad.samples, size_t(at) * size_t(channels) + i, block[i]);
    }
    pad.channels = channels;
    pad.frames = juce::uint32(frames);
    pad.tag = juce::String(sound.stem).substring(0, 12);
    return true;
}

// A stereo tone that fades out.
void makeTone(VirtualConsole::Pad& pad, double frequency, double seconds, const juce::String& tag)
{
    pad.channels = 2;
    pad.frames = juce::uint32(seconds * kRate);
    pad.tag = tag.substring(0, 12);
    pad.samples.assign(size_t(pad.frames) * 4, 0);
    for (juce::uint32 f = 0; f < pad.frames; ++f)
    {
        const double fade = 1.0 - double(f) / pad.frames;
        const auto v = juce::int16(12000.0 * fade * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * f / kRate));
        putSample(pad.samples, size_t(f) * 2, v);
        putSample(pad.samples, size_t(f) * 2 + 1, v);
    }
}
} // namespace

namespace DemoSetup
{
juce::File defaultStateFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const juce::File dataHome = juce::File::isAbsolutePath(xdg) ? juce::File(xdg) : juce::File("~/.local/share");
    return dataHome.getChildFile("Tarvik").getChildFile("Moravox-demo");
}

juce::File cardFolder(const juce::File& stateFolder)
{
    return stateFolder.getChildFile("card");
}

void loadFreshConsole(VirtualConsole& console)
{
    console.setBankName(0, "Factory");
    int index = 0;
    for (const auto& sound : factorySounds())
    {
        auto pad = console.getPad(index);
        pad.name = sound.name;
        setColour(pad, padColourChoices[size_t(index) % padColourChoices.size()]);
        if (! decodeFactorySound(sound, pad))
            makeTone(pad, 220.0 * std::pow(2.0, index / 12.0), 1.0, sound.stem);
        console.setPad(index++, pad);
    }

    console.setBankName(1, "My Show");
    index = 8;
    for (const auto& entry : kShowPads)
    {
        auto pad = console.getPad(index);
        pad.name = entry.name;
        setColour(pad, padColourChoices[size_t(entry.colourChoice)]);
        pad.playMode = entry.playMode;
        pad.looped = entry.looped;
        if (entry.frequency > 0.0)
            makeTone(pad, entry.frequency, entry.seconds, juce::String(entry.name).removeCharacters(" ").toLowerCase());
        console.setPad(index++, pad);
    }
}

bool ensureCard(const juce::File& cardRoot)
{
    const auto folder = cardRoot.getChildFile("TARVIK").getChildFile("PODCASTS");
    if (folder.isDirectory())
        return true;
    if (! CardFixture::podcastFolder(cardRoot).isDirectory())
        return false;

    // Varied kinds and lengths, each on its own day: a short interview with
    // chapter markers, a longer float recording, a multitrack session the
    // console split over three files, and a plain stereo show.
    using CardFixture::Recording;
    Recording interview;
    interview.day = 8;
    interview.hour = 9;
    interview.minute = 30;
    interview.signal = CardFixture::Signal::sine;
    interview.levelDb = -20.0;
    interview.frames = 12 * kRate;
    interview.markers = { 4 * kRate, 8 * kRate };
    interview.seed = 3;

    Recording longer;
    longer.day = 9;
    longer.hour = 18;
    longer.floatSamples = true;
    longer.bitsPerSample = 32;
    longer.frames = 50 * kRate;
    longer.markers = { 30 * kRate };
    longer.seed = 5;

    Recording session;
    session.channels = 14;
    session.day = 10;
    session.hour = 20;
    session.minute = 5;
    session.seed = 9;
    const std::uint32_t sessionFrames = 18 * kRate;

    Recording show;
    show.day = 11;
    show.hour = 7;
    show.minute = 15;
    show.signal = CardFixture::Signal::sine;
    show.levelDb = -12.0;
    show.frames = 95 * kRate;
    show.seed = 13;

    return CardFixture::writeRecording(folder.getChildFile("REC0001A.WAV"), interview)
        && CardFixture::writeRecording(folder.getChildFile("REC0002A.WAV"), longer)
        && CardFixture::writeSplitRecording(folder, "REC0003", session, sessionFrames, sessionFrames / 3,
                                            { 2 * kRate, 9 * kRate, 15 * kRate }).size() == 3
        && CardFixture::writeRecording(folder.getChildFile("REC0004A.WAV"), show);
}

EffectsSnapshot snapshotEffects(const VirtualConsole& console)
{
    EffectsSnapshot snapshot {};
    for (size_t i = 0; i < kEffectsWireChannels.size(); ++i)
        snapshot[i] = console.getEffectsBlock(kEffectsWireChannels[i]);
    return snapshot;
}

bool writeSessionReport(const VirtualConsole& console, const EffectsSnapshot& atStart, const juce::File& stateFolder)
{
    juce::XmlElement xml("DemoSession");
    xml.setAttribute("firmwareRelease", int(console.getFirmwareRelease()));
    xml.setAttribute("effectsEditMode", console.getEffectsEditMode());
    xml.setAttribute("podcastTransferMode", console.isInPodcastTransferMode());
    const auto clock = console.getClock();
    xml.setAttribute("clockSet", clock.set);
    const auto now = snapshotEffects(console);
    for (size_t i = 0; i < kEffectsWireChannels.size(); ++i)
    {
        auto* element = xml.createNewChildElement("Effects");
        element->setAttribute("channel", kEffectsWireChannels[i]);
        element->setAttribute("block", juce::String::toHexString(now[i].data(), int(now[i].size()), 0));
        element->setAttribute("atStart", juce::String::toHexString(atStart[i].data(), int(atStart[i].size()), 0));
    }
    return stateFolder.createDirectory() && xml.writeTo(stateFolder.getChildFile("demo-session.xml"));
}
} // namespace DemoSetup
