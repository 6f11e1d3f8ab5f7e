#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

// One podcast platform preset.
struct ExportPlatform
{
    juce::String name;
    int format = 2;          // ExportOptions::formatWav or formatMp3
    int wavFormat = 3;       // kept for the custom preset only
    int mp3Bitrate = 128;    // kbit/s
    int mp3SampleRate = 48000;
    int loudness = -16;      // LUFS target; 0 or above means no normalisation
};

// The platform presets and the selected one. Read by the export job and
// written by the options panel; both run while the other does not.
class ExportOptions
{
public:
    static constexpr int formatWav = 1;
    static constexpr int formatMp3 = 2;

    static const juce::Identifier formatId;
    static const juce::Identifier mp3BitrateId;
    static const juce::Identifier mp3SampleRateId;
    static const juce::Identifier wavFormatId;
    static const juce::Identifier loudnessId;
    static const juce::Identifier customId;
    static const juce::Identifier currentPlatformId;
    static const juce::Identifier customPlatformType;

    ExportOptions(); // the built-in presets, "Anchor" selected

    int getFormat() const;
    std::pair<int, int> getMp3Settings() const; // bitrate, sample rate
    int getLoudnessTarget() const;
    juce::String getFormatText() const;

    ExportPlatform& findCustomPlatform();
    const ExportPlatform& findCustomPlatform() const;
    int findPlatformIndex(const juce::String& name) const; // -1 when absent

    juce::String toXmlString() const;
    void fromXmlString(const juce::String& text);

    std::vector<ExportPlatform> presets;
    int currentPlatformIndex = 0;

private:
    const ExportPlatform* currentPreset() const; // null when the index is out of range
};
