/*
 * Finds where the demo console keeps its state, puts the podcast recordings on its card the first
 * time, and records the effects blocks of the five effects channels. writeSessionReport takes a
 * snapshot from snapshotEffects made at the start and compares it with a fresh one at exit. Both
 * snapshots use the same channel order from kEffectsWireChannels. The card and the report both
 * live under the state folder.
 */
#include "DemoSetup.h"

#include "DemoRecordings.h"

#include "podcasts/CardFixtureWriter.h"

namespace
{
// Entry i is the wire channel whose block goes into snapshot slot i; its five entries fill the
// five slots of EffectsSnapshot.
constexpr std::array<int, 5> kEffectsWireChannels { 0, 1, 2, 3, 8 };
} // namespace

namespace DemoSetup
{
juce::File defaultStateFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    // A relative or empty XDG_DATA_HOME fails isAbsolutePath and falls back to the home default,
    // so a relative path is never used.
    const juce::File dataHome = juce::File::isAbsolutePath(xdg) ? juce::File(xdg) : juce::File("~/.local/share");
    return dataHome.getChildFile("Tarvik").getChildFile("Moravox-demo");
}

juce::File cardFolder(const juce::File& stateFolder)
{
    return stateFolder.getChildFile("card");
}

bool ensureCard(const juce::File& cardRoot)
{
    const auto folder = cardRoot.getChildFile("TARVIK").getChildFile("PODCASTS");
    // An existing recordings folder means the card was already written, so later runs leave it as
    // it is.
    if (folder.isDirectory())
        return true;
    // The fixture's podcast folder must already exist under cardRoot; without it nothing is
    // written and the call fails.
    if (! CardFixture::podcastFolder(cardRoot).isDirectory())
        return false;

    // Varied kinds and lengths, each on its own day: a short interview with
    // chapter markers, a longer float recording, a multitrack session the
    // console split over three files, and a longer show.
    return DemoRecordings::writeCard(folder);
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
        // A separator of 0 gives unbroken hex, so a 48-byte block becomes 96 characters.
        element->setAttribute("block", juce::String::toHexString(now[i].data(), int(now[i].size()), 0));
        element->setAttribute("atStart", juce::String::toHexString(atStart[i].data(), int(atStart[i].size()), 0));
    }
    // The directory is created first because the session can end before anything else has written
    // to the folder; if that fails, && skips the write.
    return stateFolder.createDirectory() && xml.writeTo(stateFolder.getChildFile("demo-session.xml"));
}
} // namespace DemoSetup
