/*
 * Holds the process-wide dark or light flag in an atomic, and a fixed table of 25 dark and light
 * colour pairs indexed by palette entry. Callers set the flag once the appearance is decided.
 * Every lookup reads the flag afresh, so a component repainted after a switch picks up the other
 * column without being rebuilt.
 */
#include "appearance/Palette.h"

#include <atomic>
#include <cmath>

namespace
{
// Atomic, so the flag can be read from any thread; it starts as light until setDarkMode is called.
std::atomic<bool> darkMode{false};

// Grey levels are scaled in single precision and rounded half to even.
juce::Colour grey(float level)
{
    // Worked: 0.5 gives 127.5, which rounds to 128 under the default rounding mode; 0.075 gives
    // 19.125, which becomes 19.
    const float scaled = std::nearbyint(level * 255.0f);
    // Levels outside 0..1 are clamped to black or white before being narrowed to a byte.
    const auto v = juce::uint8(juce::jlimit(0.0f, 255.0f, scaled));
    return juce::Colour(v, v, v);
}

juce::Colour hsb(float hue, float saturation, float brightness)
{
    return juce::Colour::fromHSV(hue, saturation, brightness, 1.0f);
}

struct Entry
{
    juce::Colour dark, light;
};

const std::array<Entry, Palette::kNumColours>& table()
{
    // A function-local static, built on first use; row n is palette entry n, with the dark colour
    // first.
    static const std::array<Entry, Palette::kNumColours> entries{{
        {grey(0.5f), grey(0.5f)},
        {grey(0.7f), grey(0.5f)},
        {grey(0.8f), grey(0.1f)},
        {grey(0.15f), grey(0.92f)},
        {grey(0.075f), grey(1.0f)},
        {juce::Colour(0xff3081d4), juce::Colour(0xff3081d4)},
        {grey(0.12f), grey(0.9f)},
        {juce::Colour(0xff4cb29e), juce::Colour(0xff3081d4)},
        {grey(0.8f), grey(0.3f)},
        {grey(0.3f), grey(0.8f)},
        {grey(0.15f), grey(0.92f)},
        {grey(0.28f), grey(0.75f)},
        {grey(0.8f), grey(0.3f)},
        {hsb(0.9444444f, 0.7f, 0.85f), hsb(0.9444444f, 0.9f, 0.8f)},
        {hsb(0.2888889f, 0.45f, 0.85f), hsb(0.2888889f, 0.9f, 0.5f)},
        {hsb(0.5138889f, 0.55f, 0.85f), hsb(0.5138889f, 0.55f, 0.7f)},
        {hsb(0.11666667f, 0.65f, 1.0f), hsb(0.11666667f, 0.75f, 0.7f)},
        {hsb(0.5833333f, 0.5f, 0.9f), hsb(0.5833333f, 0.5f, 0.5f)},
        {hsb(0.41666666f, 0.2f, 0.75f), hsb(0.41666666f, 0.2f, 0.25f)},
        {hsb(0.19444445f, 0.7f, 0.85f), hsb(0.19444445f, 0.9f, 0.5f)},
        {juce::Colour(0xffff0000), juce::Colour(0xffff0000)},
        {juce::Colour(0xff419c8a), juce::Colour(0xff4cb29e)},
        {juce::Colour(0xffceaf55), juce::Colour(0xffceaf55)},
        {juce::Colour(0xffec004e), juce::Colour(0xffec004e)},
        {juce::Colour(0xffafbf00), juce::Colour(0xffafbf00)},
    }};
    return entries;
}
} // namespace

namespace Palette
{
bool setDarkMode(bool dark)
{
    // exchange returns the previous value, so only a real switch reports true; setting the same
    // value twice returns false the second time.
    return darkMode.exchange(dark) != dark;
}

bool isDarkMode()
{
    return darkMode.load();
}

juce::Colour colourFor(int entry, bool dark)
{
    if (entry < 0 || entry >= kNumColours)
        return juce::Colour(0x00000000);
    const auto& e = table()[size_t(entry)];
    return dark ? e.dark : e.light;
}

juce::Colour colour(int entry)
{
    return colourFor(entry, isDarkMode());
}

juce::Colour panelBackground()
{
    return juce::Colour(isDarkMode() ? 0xff262626 : 0xffebebeb);
}

juce::Colour panelText()
{
    return juce::Colour(isDarkMode() ? 0xffcccccc : 0xff191919);
}
} // namespace Palette
