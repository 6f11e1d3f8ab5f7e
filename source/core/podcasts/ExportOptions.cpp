/*
 * Holds the built-in platform presets and the selected index, and answers the export's format, MP3
 * and loudness queries from the selected preset. When the index is out of range, the getters
 * assert in debug builds and then fall back to MP3 with no normalisation. Only the preset named
 * "Custom" and the selection are saved as ValueTree XML. Loading overwrites that preset in place.
 */
#include "podcasts/ExportOptions.h"

#include "storage/UntrustedXml.h"

const juce::Identifier ExportOptions::formatId { "Format" };
const juce::Identifier ExportOptions::mp3BitrateId { "mp3Bitrate" };
const juce::Identifier ExportOptions::mp3SampleRateId { "mp3SampleRate" };
const juce::Identifier ExportOptions::wavFormatId { "WavFormat" };
const juce::Identifier ExportOptions::loudnessId { "Loudness" };
const juce::Identifier ExportOptions::customId { "Custom" };
const juce::Identifier ExportOptions::currentPlatformId { "CurrentPlatformID" };
const juce::Identifier ExportOptions::customPlatformType { "CustomPlatform" };

namespace
{
// What an out-of-range selection exports as: MP3 without normalisation.
constexpr int kFallbackBitrate = 256;
constexpr int kFallbackSampleRate = 48000;
// A target of 0 or above disables normalisation, so 1 counts as none.
constexpr int kNoNormalisation = 1;
} // namespace

ExportOptions::ExportOptions()
{
    // Each entry gives name, format, wavFormat, bitrate in kbit/s, sample rate and LUFS target.
    // currentPlatformIndex is saved as a plain number, so reordering this list changes what a
    // saved index selects. Index 0 is the default selection.
    presets = {
        { "Anchor", formatMp3, 3, 128, 48000, -16 },
        { "Spotify", formatWav, 2, 256, 48000, -14 },
        { "Whooshkaa", formatMp3, 3, 128, 48000, -16 },
        { "iTunes", formatMp3, 3, 256, 44100, -16 },
        { "Himalaya", formatMp3, 3, 256, 48000, -14 },
        { "SoundCloud", formatWav, 3, 256, 48000, -16 },
        { "Buzzsprout", formatMp3, 3, 192, 44100, -16 },
        { "Blubrry", formatMp3, 3, 192, 44100, -16 },
        { "Libsyn", formatMp3, 3, 192, 44100, -16 },
        { "Custom", formatMp3, 3, 128, 48000, -16 },
    };
}

const ExportPlatform* ExportOptions::currentPreset() const
{
    // A negative or past-the-end index, for example one loaded from XML, gives null.
    if (currentPlatformIndex < 0 || currentPlatformIndex >= static_cast<int>(presets.size()))
        return nullptr;
    return &presets[static_cast<size_t>(currentPlatformIndex)];
}

int ExportOptions::getFormat() const
{
    const auto* preset = currentPreset();
    jassert(preset != nullptr);
    return preset != nullptr ? preset->format : formatMp3;
}

std::pair<int, int> ExportOptions::getMp3Settings() const
{
    const auto* preset = currentPreset();
    jassert(preset != nullptr);
    if (preset == nullptr)
        return { kFallbackBitrate, kFallbackSampleRate };
    return { preset->mp3Bitrate, preset->mp3SampleRate };
}

int ExportOptions::getLoudnessTarget() const
{
    const auto* preset = currentPreset();
    jassert(preset != nullptr);
    return preset != nullptr ? preset->loudness : kNoNormalisation;
}

juce::String ExportOptions::getFormatText() const
{
    const int format = getFormat();
    if (format == formatWav)
        return "WAV";
    // A 192 kbit/s preset gives "MP3 192br". Any unknown format gives empty text.
    if (format == formatMp3)
        return "MP3 " + juce::String(getMp3Settings().first) + "br";
    return {};
}

ExportPlatform& ExportOptions::findCustomPlatform()
{
    // Shares the const lookup. The reference it returns points into this object's own non-const
    // presets.
    return const_cast<ExportPlatform&>(static_cast<const ExportOptions*>(this)->findCustomPlatform());
}

const ExportPlatform& ExportOptions::findCustomPlatform() const
{
    // Presets are matched against the text of the "Custom" identifier.
    for (auto& preset : presets)
        if (preset.name == customId.toString())
            return preset;
    // When no preset is named Custom, the first one stands in. presets must not be empty here.
    return presets.front();
}

int ExportOptions::findPlatformIndex(const juce::String& name) const
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return static_cast<int>(i);
    // -1 means no preset has that name.
    return -1;
}

juce::String ExportOptions::toXmlString() const
{
    // Only the custom preset's fields and the index are saved. The built-in presets always come
    // from the constructor.
    const auto& custom = findCustomPlatform();
    juce::ValueTree tree(customPlatformType);
    tree.setProperty(formatId, custom.format, nullptr);
    tree.setProperty(wavFormatId, custom.wavFormat, nullptr);
    tree.setProperty(mp3BitrateId, custom.mp3Bitrate, nullptr);
    tree.setProperty(mp3SampleRateId, custom.mp3SampleRate, nullptr);
    tree.setProperty(loudnessId, custom.loudness, nullptr);
    tree.setProperty(currentPlatformId, currentPlatformIndex, nullptr);
    return tree.toXmlString();
}

void ExportOptions::fromXmlString(const juce::String& text)
{
    // Text that fails to parse, or that gives an invalid tree, leaves every setting unchanged.
    const auto xml = UntrustedXml::parse(text);
    if (xml == nullptr)
        return;
    const auto tree = juce::ValueTree::fromXml(*xml);
    if (! tree.isValid())
        return;
    auto& custom = findCustomPlatform();
    // Missing properties take these defaults; a missing Format gives 1, which is formatWav.
    custom.format = tree.getProperty(formatId, 1);
    custom.wavFormat = tree.getProperty(wavFormatId, 3);
    custom.mp3Bitrate = tree.getProperty(mp3BitrateId, 256);
    custom.mp3SampleRate = tree.getProperty(mp3SampleRateId, 48000);
    custom.loudness = tree.getProperty(loudnessId, -16);
    // The index is not range-checked here. An out-of-range value later falls through to
    // currentPreset's null case.
    currentPlatformIndex = tree.getProperty(currentPlatformId, 0);
}
