// Effects presets are traded between users: any file must read without harm,
// and what a preset reads as must survive being written and read again.

#include "FuzzSupport.h"

#include "files/EffectsPresetFile.h"

#include <cstdlib>

namespace
{
const EffectsModel& model()
{
    static juce::CriticalSection lock;
    static const EffectsModel instance(lock);
    return instance;
}

void check(const std::optional<EffectsPresetFile::Parsed>& parsed)
{
    if (! parsed.has_value() || ! parsed->rightRoot)
        return;

    EffectsPresetFile::ChannelBlocks blocks {};
    for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
    {
        const auto& changes = parsed->changes[(size_t) channel];
        if (changes.size() != model().parameterIdMap.size())
            std::abort(); // every named parameter, once
        for (const auto& change : changes)
            setParameterValue(blocks[(size_t) channel], change.index, change.value);
    }

    // Values were kept inside their fields, so a written preset reads back the same.
    const auto again = EffectsPresetFile::parseText(model(), EffectsPresetFile::createText(model(), blocks));
    if (! again.has_value() || ! again->rightRoot)
        std::abort();
    for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
    {
        const auto& before = parsed->changes[(size_t) channel];
        const auto& after = again->changes[(size_t) channel];
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].index != after[i].index || before[i].value != after[i].value)
                std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As "Load Preset..." reads it: the raw file.
    const auto file = FuzzSupport::scratchFolder().getChildFile("input.mvxFX");
    if (! FuzzSupport::writeInput(file, data, size))
        std::abort();
    const auto fromFile = EffectsPresetFile::readFile(model(), file);
    check(fromFile);

    // As text already decoded elsewhere: only valid UTF-8 can become a String.
    if (FuzzSupport::isValidUtf8(data, size))
    {
        const auto fromText = EffectsPresetFile::parseText(
            model(), juce::String::fromUTF8(reinterpret_cast<const char*>(data), int(size)));
        check(fromText);
    }
    FuzzSupport::releasePooledNames();
    return 0;
}
