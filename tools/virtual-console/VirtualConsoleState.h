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
bool save(const VirtualConsole& console, const juce::File& folder);
} // namespace VirtualConsoleState
