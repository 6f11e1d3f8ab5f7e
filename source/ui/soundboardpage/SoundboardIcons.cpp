/*
 * Loads an embedded SVG by resource name, parses it into a Drawable and swaps its black for the
 * given colour; arrowColour picks the bank arrows' grey from the appearance mode.
 */
#include "soundboardpage/SoundboardIcons.h"

#include "appearance/Palette.h"

#include <BinaryData.h>

namespace SoundboardIcons
{
std::unique_ptr<juce::Drawable> create(const char* resourceName, juce::Colour replacementForBlack)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    // An unknown name asserts in debug builds; in release it returns null, as unparsable XML does.
    jassert(data != nullptr);
    if (data == nullptr)
        return {};
    auto xml = juce::parseXML(juce::String::fromUTF8(data, size));
    if (xml == nullptr)
        return {};
    auto drawable = juce::Drawable::createFromSVG(*xml);
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colours::black, replacementForBlack);
    return drawable;
}

juce::Colour arrowColour()
{
    return juce::Colour(Palette::isDarkMode() ? 0xFFB3B3B3 : 0xFF7F7F7F);
}
} // namespace SoundboardIcons
