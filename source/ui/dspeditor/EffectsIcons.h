#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The effects window's drawings: single-colour SVGs drawn in black and
// recoloured here.
namespace EffectsIcons
{
enum class Icon
{
    hiPass,
    noiseGate,
    deesser,
    compressor,
    exciter,
    masterCompressor,
    channel1,
    channel2,
    channel3,
    channel4,
    channelMaster,
    arrowUp,
    arrowDown,
    revert,
    setToDefault
};

std::unique_ptr<juce::Drawable> create(Icon icon, juce::Colour colour);

// The icon of effects channel 0..4.
Icon forChannel(int channel);
} // namespace EffectsIcons
