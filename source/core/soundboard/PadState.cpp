/*
 * Implements the pad comparison, the mapping between play-mode numbers and editor segments, and
 * the sound-key and name-length helpers.
 */
#include "soundboard/PadState.h"

bool PadState::operator==(const PadState& other) const
{
    // All six fields take part, so any change to a pad, even to its name alone, makes the two pads
    // differ.
    return playMode == other.playMode
        && colour == other.colour
        && jingleSize == other.jingleSize
        && soundKey == other.soundKey
        && name == other.name
        && looped == other.looped;
}

namespace PlayModes
{
int toSegment(int playMode)
{
    for (int segment = 0; segment < numSegments; ++segment)
        if (segmentModes[(size_t) segment] == playMode)
            return segment;

    // An unknown mode falls back to segment 0, which shows latch.
    return 0;
}

int fromSegment(int segment)
{
    if (segment < 0 || segment >= numSegments)
        return latch;

    return segmentModes[(size_t) segment];
}

juce::String labelFor(int playMode)
{
    return segmentLabels[(size_t) toSegment(playMode)];
}
} // namespace PlayModes

juce::String makeSoundKey(juce::uint32 checksum, juce::uint32 size)
{
    if (checksum == 0)
        return {};

    constexpr int minDigits = 8;
    return "_" + juce::String(checksum).paddedRight('0', minDigits)
               + juce::String(size).paddedRight('0', minDigits);
}

juce::String limitPadName(const juce::String& name)
{
    // A name of 12 characters or fewer comes back unchanged.
    return name.substring(0, PadState::maxNameLength);
}
