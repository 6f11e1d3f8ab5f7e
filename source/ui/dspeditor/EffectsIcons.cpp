/*
 * Turns each Icon into a Drawable parsed from an SVG embedded in BinaryData, then swaps its black
 * for the caller's colour. Each call to create parses the SVG again, and the caller owns the
 * result. forChannel maps a channel index to one of the five channel icons.
 */
#include "dspeditor/EffectsIcons.h"

#include <BinaryData.h>

namespace EffectsIcons
{
namespace
{
struct Svg
{
    const char* data;
    int size;
};

// Every enumerator has a case. The {nullptr, 0} fallback is reached only by a value outside the
// enum; create then asserts and returns null.
Svg svgFor(Icon icon)
{
    switch (icon)
    {
        case Icon::hiPass: return { BinaryData::fx_hipass_svg, BinaryData::fx_hipass_svgSize };
        case Icon::noiseGate: return { BinaryData::fx_gate_svg, BinaryData::fx_gate_svgSize };
        case Icon::deesser: return { BinaryData::fx_deesser_svg, BinaryData::fx_deesser_svgSize };
        case Icon::compressor: return { BinaryData::fx_compressor_svg, BinaryData::fx_compressor_svgSize };
        case Icon::exciter: return { BinaryData::fx_exciter_svg, BinaryData::fx_exciter_svgSize };
        case Icon::masterCompressor: return { BinaryData::fx_master_svg, BinaryData::fx_master_svgSize };
        case Icon::channel1: return { BinaryData::fx_channel1_svg, BinaryData::fx_channel1_svgSize };
        case Icon::channel2: return { BinaryData::fx_channel2_svg, BinaryData::fx_channel2_svgSize };
        case Icon::channel3: return { BinaryData::fx_channel3_svg, BinaryData::fx_channel3_svgSize };
        case Icon::channel4: return { BinaryData::fx_channel4_svg, BinaryData::fx_channel4_svgSize };
        case Icon::channelMaster: return { BinaryData::fx_channelmaster_svg, BinaryData::fx_channelmaster_svgSize };
        case Icon::arrowUp: return { BinaryData::fx_arrow_up_svg, BinaryData::fx_arrow_up_svgSize };
        case Icon::arrowDown: return { BinaryData::fx_arrow_down_svg, BinaryData::fx_arrow_down_svgSize };
        case Icon::revert: return { BinaryData::fx_revert_svg, BinaryData::fx_revert_svgSize };
        case Icon::setToDefault: return { BinaryData::fx_default_svg, BinaryData::fx_default_svgSize };
    }
    return { nullptr, 0 };
}
} // namespace

std::unique_ptr<juce::Drawable> create(Icon icon, juce::Colour colour)
{
    const auto svg = svgFor(icon);
    auto drawable = juce::Drawable::createFromImageData(svg.data, (size_t) svg.size);
    jassert(drawable != nullptr);
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colours::black, colour);
    return drawable;
}

Icon forChannel(int channel)
{
    static constexpr Icon icons[] = { Icon::channel1, Icon::channel2, Icon::channel3, Icon::channel4, Icon::channelMaster };
    // The index is clamped to 0..4, so −1 gives channel1 and 7 gives channelMaster.
    return icons[juce::jlimit(0, 4, channel)];
}
} // namespace EffectsIcons
