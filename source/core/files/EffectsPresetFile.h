#pragma once

#include "effects/EffectsModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

class PodcastComms;

// Effects preset files (".mvxFX"): the effect parameters of the four
// microphone channels as an XML document. The master compressor and the
// reverb on/off field have no place in a preset.
namespace EffectsPresetFile
{
inline constexpr const char* kRootType = "FXPreset_1_0";
inline constexpr const char* kChannelPrefix = "Channel_";
inline constexpr const char* kExtension = ".mvxFX";
inline constexpr const char* kPattern = "*.mvxFX";
inline constexpr const char* kDefaultName = "Untitled.mvxFX";
inline constexpr int kNumPresetChannels = 4;
inline constexpr int kWriteBufferBytes = 16384;
// A preset is about 6 kB; anything far larger is not one of ours and is not parsed.
inline constexpr juce::int64 kMaxFileBytes = 1024 * 1024;

using ChannelBlocks = std::array<EffectsBlock, (size_t) kNumPresetChannels>;
using ChannelChanges = std::array<std::vector<ParameterChange>, (size_t) kNumPresetChannels>;

// The preset's tree for four blocks: one child per channel, one attribute per
// identifier in the model's identifier order.
juce::ValueTree createTree(const EffectsModel& model, const ChannelBlocks& blocks);
// The file's exact text: XML header, attributes wrapped at 60 characters, "\r\n" line ends.
juce::String createText(const EffectsModel& model, const ChannelBlocks& blocks);
// Writes the text as UTF-8 without byte-order mark, replacing any file there.
bool writeFile(const juce::File& file, const EffectsModel& model, const ChannelBlocks& blocks);

// What reading a file gave.
struct Parsed
{
    bool rightRoot = false; // the root is a preset of our format
    ChannelChanges changes; // the 36 pairs per channel when rightRoot
};

// The pairs a preset text asks for; nothing when it is not XML. Missing or
// non-numeric attributes read 0; values are kept inside their parameter's range.
std::optional<Parsed> parseText(const EffectsModel& model, const juce::String& text);
std::optional<Parsed> parseXml(const EffectsModel& model, const juce::XmlElement* xml);
std::optional<Parsed> readFile(const EffectsModel& model, const juce::File& file);

// The whole save against the hub: a fresh read of each microphone channel
// (at most 5 s each), then the file. False when the file could not be written.
bool save(PodcastComms& hub, const juce::File& file);

// What loading did.
enum class LoadResult
{
    notRead,      // unreadable or not XML: nothing changed, polling untouched
    otherRoot,    // no parameter changed; polling paused and resumed
    applied       // four channels sent; polling paused until the hub has sent them
};

// The whole load against the hub: pauses the device polling, applies the four
// channels and queues the refresh that resumes polling.
LoadResult load(PodcastComms& hub, const juce::File& file);
} // namespace EffectsPresetFile
