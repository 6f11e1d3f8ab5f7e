#pragma once

#include <juce_core/juce_core.h>

// The demo card's recordings, made to sound like podcasts: two voices spoken
// by espeak-ng on the microphone tracks, the factory jingle as intro and
// music bed on the sound tracks, mixed to an everyday recording level with
// markers where the topic changes.
namespace DemoRecordings
{
// The mixes aim here: where a console's recordings sit before an export
// normalises them.
inline constexpr double kMixLoudness = -23.0;

// Writes the four recordings into root/TARVIK/PODCASTS: a short stereo
// interview, a float recording, a 14-track session the console split over
// three files and a longer stereo show. False when a file cannot be written.
bool writeCard(const juce::File& podcastFolder);
} // namespace DemoRecordings
