/*
 * Parses the embedded SVG on every call and, for dark mode, swaps the wordmark's drawing colour
 * for the lighter grey.
 */
#include "appearance/Wordmark.h"

#include <BinaryData.h>

std::unique_ptr<juce::Drawable> createWordmark(bool dark)
{
    auto drawable = juce::Drawable::createFromImageData(BinaryData::wordmark_svg, BinaryData::wordmark_svgSize);
    jassert(drawable != nullptr);
    if (drawable != nullptr && dark)
        drawable->replaceColour(juce::Colour(0xff231f20), juce::Colour(0xffbfbfbf));
    return drawable;
}
