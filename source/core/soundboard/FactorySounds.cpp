/*
 * Builds the table of built-in sounds once, on the first call, from the MP3 data compiled into
 * BinaryData, and returns that same table on every later call.
 */
#include "soundboard/FactorySounds.h"

#include <BinaryData.h>

const std::array<FactorySound, 8>& factorySounds()
{
    // Each entry pairs a pad name and file stem with its embedded bytes and size; the order here
    // is the order callers get.
    static const std::array<FactorySound, 8> sounds { {
        { "Intro Outro", "intro_outro", BinaryData::intro_outro_mp3, BinaryData::intro_outro_mp3Size },
        { "Laughter", "laughter", BinaryData::laughter_mp3, BinaryData::laughter_mp3Size },
        { "Applause", "applause", BinaryData::applause_mp3, BinaryData::applause_mp3Size },
        { "Sad Trombone", "sad_trombone", BinaryData::sad_trombone_mp3, BinaryData::sad_trombone_mp3Size },
        { "Rim Shot", "rim_shot", BinaryData::rim_shot_mp3, BinaryData::rim_shot_mp3Size },
        { "Scary", "scary", BinaryData::scary_mp3, BinaryData::scary_mp3Size },
        { "Crickets", "crickets", BinaryData::crickets_mp3, BinaryData::crickets_mp3Size },
        { "Harp", "harp", BinaryData::harp_mp3, BinaryData::harp_mp3Size },
    } };
    return sounds;
}
