#pragma once

#include <cstdint>

// The options an export runs with. The engine is handed them; the settings
// store and the command-line tool each build them from their own sources.
struct ExportSettings
{
    int format = 1;          // ExportOptions::formatWav or formatMp3
    int loudnessTarget = 1;  // LUFS; 0 or above: no normalisation
    int mp3Bitrate = 128;
    int mp3SampleRate = 48000;
    bool save64Bit = false;
    std::uint32_t frameLimit = 0; // frames per 32-bit file; 0 = the real limit
    // A normalised export reads the card once, keeping the unnormalised mix on
    // the local disk; false reads it twice (measure, then write), as before.
    bool singleCardPass = true;
    // A multitrack WAV export also writes a project an audio editor opens.
    bool editorSession = false;
};
