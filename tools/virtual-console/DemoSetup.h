#pragma once

#include "VirtualConsole.h"

#include <juce_core/juce_core.h>

#include <array>

// What the demo puts on the virtual console and its card the first time it
// runs, and where it keeps them between runs.
namespace DemoSetup
{
// The release the demo's console reports with --outdated-firmware: older than
// the image the application carries, so the update is offered at once.
inline constexpr juce::uint16 kOutdatedRelease = 0x0211;

// $XDG_DATA_HOME/Tarvik/Moravox-demo (~/.local/share/... when unset).
juce::File defaultStateFolder();
// The console's card lives inside its state folder, so one folder is the whole console.
juce::File cardFolder(const juce::File& stateFolder);

// Writes the demo recordings when the card holds no recordings folder yet.
// True when the card has one afterwards.
bool ensureCard(const juce::File& cardRoot);

// The effects blocks of the five effects channels (wire channels 0-3 and 8).
using EffectsSnapshot = std::array<std::array<juce::uint8, 48>, 5>;
EffectsSnapshot snapshotEffects(const VirtualConsole& console);

// What only a session shows (effects now and at the start, edit mode,
// firmware, clock), written at exit beside the console's state for scripts
// to read: "demo-session.xml".
bool writeSessionReport(const VirtualConsole& console, const EffectsSnapshot& atStart, const juce::File& stateFolder);
} // namespace DemoSetup
