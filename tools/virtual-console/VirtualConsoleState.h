#pragma once

#include "VirtualConsole.h"

// A virtual console's whole state in a folder, so that a sequence of tool
// runs (or demo sessions) works like one console over time: "state.xml" with
// the pads, bank names, effects blocks and firmware release, one "padNN.pcm" per sound and
// "settings.bin" with the settings image.
namespace VirtualConsoleState
{
// False when the folder holds no state (the console stays fresh) or it cannot be read.
bool load(VirtualConsole& console, const juce::File& folder);
// What a console holds when it leaves the factory, beyond the empty pads and
// default effects it starts with: the eight factory sounds on bank 0.
void loadFactory(VirtualConsole& console);
bool save(const VirtualConsole& console, const juce::File& folder);
} // namespace VirtualConsoleState
