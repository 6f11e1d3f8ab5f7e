/*
 * Builds the effects model's read-only lookup tables from the static parameter table and keeps the
 * five channel records under the hub's model lock. A conversion goes through the parameter's
 * FxParameter object when the channel's set has one, and otherwise treats the device value as a
 * 0..100 percentage of the slider position. Edits made before a channel's first read since the
 * connection are kept aside and replayed over the block the console returns, so that read yields
 * the console's values with the user's edits on top. resetRecords and requireFreshRead put
 * channels back into the unread state.
 */
#include "effects/EffectsModel.h"

#include <cmath>

namespace
{
constexpr double kPercent = 100.0;

std::map<juce::String, int> buildIdMap()
{
    // juce::String orders by code point, which is the order preset files list attributes in.
    std::map<juce::String, int> ids;
    // The reverb enable has a null identifier and is left out, giving 36 entries.
    for (const auto& info : EffectsParameters::table)
        if (info.identifier != nullptr)
            ids.emplace(info.identifier, info.index);

    return ids;
}

ParameterSet buildChannelSet()
{
    ParameterSet set;
    // Only entries for which create returns an object go in.
    for (const auto& info : EffectsParameters::table)
        if (auto parameter = FxParameter::create(info, info.channelDefault))
            set.emplace(info.index, std::move(parameter));

    return set;
}

ParameterSet buildMasterSet()
{
    // The master section only edits its compressor.
    ParameterSet set;
    // Indices 13 through 17, the five compressor entries, each created with its master default.
    for (int index = EffectsParameters::compThreshold; index <= EffectsParameters::compGain; ++index)
    {
        const auto& info = EffectsParameters::table[(size_t) index];
        set.emplace(index, FxParameter::create(info, info.masterDefault));
    }

    return set;
}

const FxParameter* findIn(const ParameterSet& set, int index)
{
    const auto found = set.find(index);
    // nullptr for an index the set does not hold, such as any index of class none.
    return found != set.end() ? found->second.get() : nullptr;
}
} // namespace

using ParameterText::clampPosition;

EffectsModel::EffectsModel(juce::CriticalSection& modelLock)
    : parameterIdMap(buildIdMap()),
      channelParameters(buildChannelSet()),
      masterParameters(buildMasterSet()),
      lock(modelLock)
{
    // Members are initialised in declaration order, so the sets and the lock are ready here, as
    // makeInitialRecord and the locked copy need.
    resetRecords();
}

const FxParameter* EffectsModel::findParameter(int channel, int index) const
{
    if (! EffectsChannels::isValid(channel))
        return nullptr;

    // Channel 4 looks only in the master set, so for example index 0 on the master gives nullptr.
    return findIn(channel == EffectsChannels::master ? masterParameters : channelParameters, index);
}

int EffectsModel::getDefaultValue(int index, int channel) const
{
    if (! EffectsChannels::isValid(channel) || ! EffectsParameters::isValid(index))
        return 0;

    // Without an object the table default is used: GateHysteresis on a channel gives 0, and any
    // non-compressor index on the master gives its masterDefault, 0.
    if (const auto* parameter = findParameter(channel, index))
        return parameter->defaultValue;

    const auto& info = EffectsParameters::table[(size_t) index];
    return channel == EffectsChannels::master ? info.masterDefault : info.channelDefault;
}

int EffectsModel::normalisedToDevice(int channel, int index, double x) const
{
    jassert(x >= 0.0 && x <= 1.0);
    jassert(EffectsChannels::isValid(channel));

    if (const auto* parameter = findParameter(channel, index))
        return parameter->normalisedToValue(x);

    // Ties to even, as the slider's own rounding does.
    return (int) std::nearbyint(clampPosition(x) * kPercent);
}

double EffectsModel::deviceToNormalised(int channel, int index, int value) const
{
    if (const auto* parameter = findParameter(channel, index))
        return parameter->valueToNormalised(value);

    // The value is taken as a percentage: 45 gives 0.45.
    jassert(value <= 100);
    return value / kPercent;
}

juce::String EffectsModel::parameterText(int index, double x) const
{
    if (const auto* parameter = findIn(channelParameters, index))
        return parameter->normalisedToText(x);

    jassert(! EffectsParameters::isValid(index) || EffectsParameters::table[(size_t) index].kind == ParameterClass::none);
    return ParameterText::formatInteger(ParameterText::truncatePosition(clampPosition(x) * kPercent), 3);
}

double EffectsModel::parameterFromText(int index, const juce::String& text) const
{
    if (const auto* parameter = findIn(channelParameters, index))
        return parameter->textToNormalised(text);

    jassert(! EffectsParameters::isValid(index) || EffectsParameters::table[(size_t) index].kind == ParameterClass::none);
    // A parsed integer outside 0..100 is clamped first, so 150 gives 1.0.
    return juce::jlimit(0, 100, ParameterText::leadingInteger(text)) / kPercent;
}

double EffectsModel::stepPosition(int index, double position, bool up) const
{
    const auto* parameter = findIn(channelParameters, index);
    if (parameter == nullptr)
    {
        jassertfalse;
        return position;
    }

    // The step is taken in device units, not in slider position, then limited to the range and
    // turned back into a position; a value already at its maximum stays there.
    const auto value = parameter->normalisedToValue(position) + (up ? parameter->step : -parameter->step);
    const auto limited = juce::jlimit(parameter->minimum, parameter->maximum, value);
    return clampPosition(parameter->valueToNormalised(limited));
}

bool EffectsModel::canStep(int index, double position, bool up) const
{
    const auto* parameter = findIn(channelParameters, index);
    // Without an object the ends are simply positions 0 and 1.
    if (parameter == nullptr)
        return up ? position < 1.0 : position > 0.0;

    const auto value = parameter->normalisedToValue(clampPosition(position));
    return up ? value < parameter->maximum : value > parameter->minimum;
}

EffectsBlock EffectsModel::getChannelEffects(int channel) const
{
    if (! EffectsChannels::isValid(channel))
        return {};

    const juce::ScopedLock sl(lock);
    return records[(size_t) channel].block;
}

EffectsRecord EffectsModel::getChannelRecord(int channel) const
{
    if (! EffectsChannels::isValid(channel))
        return {};

    const juce::ScopedLock sl(lock);
    return records[(size_t) channel];
}

bool EffectsModel::setChannelParameters(int channel, const std::vector<ParameterChange>& changes)
{
    if (! EffectsChannels::isValid(channel))
        return false;

    const juce::ScopedLock sl(lock);
    // The edits reach the record at once, read or not, so editors see them straight away.
    for (const auto& change : changes)
        setParameterValue(records[(size_t) channel], change.index, change.value);
    if (! read[(size_t) channel])
    {
        auto& kept = editsBeforeRead[(size_t) channel];
        // Appended in order, so when they are replayed a later edit of the same index wins.
        kept.insert(kept.end(), changes.begin(), changes.end());
    }
    return true;
}

EffectsModel::ReadOutcome EffectsModel::storeReadBlock(int channel, const EffectsBlock& block, bool editing)
{
    ReadOutcome outcome;
    if (! EffectsChannels::isValid(channel))
        return outcome;

    const juce::ScopedLock sl(lock);
    auto& stored = records[(size_t) channel].block;
    // A copy, so the stored block only changes when the read is accepted.
    auto incoming = block;
    if (! read[(size_t) channel])
    {
        auto& kept = editsBeforeRead[(size_t) channel];
        for (const auto& change : kept)
            setParameterValue(incoming, change.index, change.value);
        outcome.firstRead = true;
        outcome.editsLaidOver = ! kept.empty();
        kept.clear();
        read[(size_t) channel] = true;
    }
    else if (editing)
    {
        // The user's edits are newer than anything the console holds.
        return outcome;
    }

    // changed compares the whole 48-byte block after any replay.
    outcome.changed = stored != incoming;
    stored = incoming;
    return outcome;
}

bool EffectsModel::hasBeenRead(int channel) const
{
    if (! EffectsChannels::isValid(channel))
        return false;

    const juce::ScopedLock sl(lock);
    return read[(size_t) channel];
}

void EffectsModel::requireFreshRead(int channel)
{
    if (! EffectsChannels::isValid(channel))
        return;

    const juce::ScopedLock sl(lock);
    // Pending edits are dropped too; the record keeps them, but they are not replayed over the
    // next read.
    read[(size_t) channel] = false;
    editsBeforeRead[(size_t) channel].clear();
}

void EffectsModel::storeMeters(int channel, const MeterValues& meters)
{
    if (! EffectsChannels::isValid(channel))
        return;

    const juce::ScopedLock sl(lock);
    records[(size_t) channel].setMeters(meters);
}

MeterValues EffectsModel::getMeters(int channel) const
{
    if (! EffectsChannels::isValid(channel))
        return kSilentMeters;

    const juce::ScopedLock sl(lock);
    return records[(size_t) channel].getMeters();
}

EffectsRecord EffectsModel::makeInitialRecord(int channel) const
{
    EffectsRecord record;
    for (const auto& info : EffectsParameters::table)
    {
        // Indices 32 to 36 start at 0, not at their channel default: ReverbSendLevel starts at 0
        // rather than 20.
        const bool reverb = info.index >= EffectsParameters::reverbEnable;
        setParameterValue(record, info.index, reverb ? 0 : info.channelDefault);
    }

    if (channel == EffectsChannels::master)
        for (int index = EffectsParameters::compThreshold; index <= EffectsParameters::compGain; ++index)
            setParameterValue(record, index, EffectsParameters::table[(size_t) index].masterDefault);

    const auto& set = channel == EffectsChannels::master ? masterParameters : channelParameters;
    // Applied last, so where an object's defaultValue differs from the table, the object wins.
    for (const auto& [index, parameter] : set)
        setParameterValue(record, index, parameter->defaultValue);

    record.setMeters(kSilentMeters);
    return record;
}

void EffectsModel::resetRecords()
{
    // Built outside the lock, so the lock is held only for the copy.
    std::array<EffectsRecord, (size_t) EffectsChannels::numChannels> fresh;
    for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
        fresh[(size_t) channel] = makeInitialRecord(channel);

    const juce::ScopedLock sl(lock);
    records = fresh;
    read = {};
    for (auto& kept : editsBeforeRead)
        kept.clear();
}
