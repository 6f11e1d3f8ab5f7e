#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The sound cache: WAV files kept beside the settings file, indexed by sound
// key in "MVX/Sounds.mp", so a show can be saved without downloading sounds
// the computer already has. Message thread.
//
// The index is a file anyone can edit: it is never trusted to name a file
// outside the cache's sound folder, and one that does not parse is replaced
// by an empty index. Two keys never share a file: entries that do are dropped.

// Full path of the cached file for the key, or empty.
juce::String findCachedSound(const juce::String& key);
// Copies a readable audio file into the cache under the key, never over a file
// another key names; a key already cached keeps its first file.
void addSoundToCache(const juce::String& key, const juce::File& file);
// Deletes the index and the cached files.
void deleteSoundsCache();

namespace SoundCache
{
// D/"MVX", D/"MVX"/"Sounds.mp" and D/"MVX"/"MVXSounds" for D the data folder.
juce::File getCacheFolder();
juce::File getIndexFile();
juce::File getSoundsFolder();

// A file the index may name: a regular file directly inside the sound folder.
bool isInsideSoundsFolder(const juce::File& file);
// A key may become an element name only when it is a valid XML name.
bool isValidKey(const juce::String& key);
} // namespace SoundCache
