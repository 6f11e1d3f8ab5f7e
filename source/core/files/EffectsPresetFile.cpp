#include "files/EffectsPresetFile.h"

#include "storage/FileReplacement.h"
#include "storage/UntrustedXml.h"

#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/PollingPause.h"


namespace EffectsPresetFile
{
namespace
{
juce::String channelElementName(int channel)
{
    return kChannelPrefix + juce::String(channel);
}

// A value outside its parameter's range would reach the console while the
// editor showed another: the nearest value in range is sent instead.
int keepInRange(int index, juce::int64 value)
{
    const auto& info = EffectsParameters::table[(size_t) index];
    return (int) juce::jlimit((juce::int64) info.minimum, (juce::int64) info.maximum, value);
}

juce::int64 leadingNumber(const juce::var& attribute)
{
    // A number is read up to its first non-digit; anything else reads 0.
    return attribute.toString().trimStart().getLargeIntValue();
}
} // namespace

juce::ValueTree createTree(const EffectsModel& model, const ChannelBlocks& blocks)
{
    juce::ValueTree root(kRootType);
    for (int channel = 0; channel < kNumPresetChannels; ++channel)
    {
        juce::ValueTree child(channelElementName(channel));
        for (const auto& [identifier, index] : model.parameterIdMap)
            child.setProperty(identifier, getParameterValue(blocks[(size_t) channel], index), nullptr);
        root.appendChild(child, nullptr);
    }
    return root;
}

juce::String createText(const EffectsModel& model, const ChannelBlocks& blocks)
{
    // The writer's defaults are the file's format: UTF-8 declaration, 60-column
    // attribute wrapping, CR LF line ends.
    return createTree(model, blocks).toXmlString(juce::XmlElement::TextFormat());
}

bool writeFile(const juce::File& file, const EffectsModel& model, const ChannelBlocks& blocks)
{
    // writeText with asUTF16 false and no byte-order mark; an older preset of
    // the same name stays until the new one is safely written.
    const auto text = createText(model, blocks);
    return FileReplacement::replace(
        file, [&text](juce::OutputStream& out) { return out.write(text.toRawUTF8(), text.getNumBytesAsUTF8()); },
        kWriteBufferBytes);
}

std::optional<Parsed> parseText(const EffectsModel& model, const juce::String& text)
{
    return parseXml(model, UntrustedXml::parse(text).get());
}

std::optional<Parsed> parseXml(const EffectsModel& model, const juce::XmlElement* xml)
{
    // Presets are traded between users: only a tree expat built from the text gets here.
    if (xml == nullptr)
        return std::nullopt;

    const auto tree = juce::ValueTree::fromXml(*xml);
    if (! tree.isValid())
        return std::nullopt;

    Parsed parsed;
    parsed.rightRoot = tree.getType().toString() == kRootType;
    if (! parsed.rightRoot)
        return parsed;

    for (int channel = 0; channel < kNumPresetChannels; ++channel)
    {
        // An absent element reads as one without attributes: every value 0.
        const auto child = tree.getChildWithName(channelElementName(channel));
        auto& changes = parsed.changes[(size_t) channel];
        for (const auto& [identifier, index] : model.parameterIdMap)
        {
            const auto value = child.isValid() ? leadingNumber(child.getProperty(identifier)) : 0;
            changes.push_back({ index, keepInRange(index, value) });
        }
    }
    return parsed;
}

std::optional<Parsed> readFile(const EffectsModel& model, const juce::File& file)
{
    return parseXml(model, UntrustedXml::parseFile(file, kMaxFileBytes).get());
}

bool save(PodcastComms& hub, const juce::File& file)
{
    ChannelBlocks blocks {};
    for (int channel = 0; channel < kNumPresetChannels; ++channel)
    {
        // A read that fails or times out leaves the model's last values in the file.
        hub.readChannelEffects(channel);
        hub.waitForEffectsJobs();
        blocks[(size_t) channel] = hub.effects.getChannelEffects(channel);
    }
    return writeFile(file, hub.effects, blocks);
}

LoadResult load(PodcastComms& hub, const juce::File& file)
{
    const auto parsed = readFile(hub.effects, file);
    if (! parsed.has_value())
        return LoadResult::notRead;

    // Polling resumes, and the editors refresh, once the queued work is done.
    PollingPause pause(PollingPause::Resume::afterQueuedJobs);

    if (parsed->rightRoot)
    {
        for (int channel = 0; channel < kNumPresetChannels; ++channel)
        {
            // Sent over a fresh read, so what a preset does not carry (the
            // reverb switch) stays as the console has it.
            hub.effects.requireFreshRead(channel);
            hub.setChannelParameters(channel, parsed->changes[(size_t) channel]);
        }
        // The editors take the preset as their new revert point.
        hub.presetApplied = 1;
    }

    return parsed->rightRoot ? LoadResult::applied : LoadResult::otherRoot;
}
} // namespace EffectsPresetFile
