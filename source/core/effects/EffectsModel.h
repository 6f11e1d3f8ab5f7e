#pragma once

#include "effects/FxParameter.h"

#include <map>
#include <vector>

// One edit of an effects parameter: index 0..36 and the device value.
struct ParameterChange
{
    int index;
    int value;
};

using ParameterSet = std::map<int, std::unique_ptr<FxParameter>>;

// The effects half of the hub's console model: the five channel records and
// the parameter descriptions that editors and preset files convert through.
//
// The lookup tables are built in the constructor and read-only afterwards, so
// any thread may use them. The records are guarded by the hub's model lock:
// the message thread writes edits, the hub's workers copy blocks out for
// sending and store blocks and meters read back from the console.
class EffectsModel
{
public:
    explicit EffectsModel(juce::CriticalSection& modelLock);

    // Identifier -> index for the 36 named parameters, in code-point order of
    // the identifiers: the attribute order of preset files.
    const std::map<juce::String, int> parameterIdMap;
    // Objects for the parameters that have a class, with the channel defaults.
    const ParameterSet channelParameters;
    // The master compressor's objects (13..17) with the master defaults.
    const ParameterSet masterParameters;

    // The object for a parameter on a channel (master set for channel 4); nullptr if none.
    const FxParameter* findParameter(int channel, int index) const;

    //==============================================================================
    // Conversions. Channels above 4 are ignored.
    int getDefaultValue(int index, int channel) const;
    // Parameters without an object are stored as a percentage of the position.
    int normalisedToDevice(int channel, int index, double x) const;
    double deviceToNormalised(int channel, int index, int value) const;
    // Text always comes from the channel set: the master's objects share its classes and ranges.
    juce::String parameterText(int index, double x) const;
    double parameterFromText(int index, const juce::String& text) const;
    // Where a step button moves a slider: one step in device units from the
    // position, kept inside the parameter's range.
    double stepPosition(int index, double position, bool up) const;
    // Whether a step button has anywhere to go: the value shown, not the
    // slider, is at an end (the gate's range runs backwards on its slider).
    bool canStep(int index, double position, bool up) const;

    //==============================================================================
    // Records, each copied in or out under the model lock.
    EffectsBlock getChannelEffects(int channel) const;
    EffectsRecord getChannelRecord(int channel) const;
    // Writes each pair with setParameterValue; false for a channel above 4.
    // Edits to a channel not read since the connection are also kept aside,
    // to be laid over the console's block once it arrives.
    bool setChannelParameters(int channel, const std::vector<ParameterChange>& changes);

    // What storing a block read from the console did.
    struct ReadOutcome
    {
        bool changed = false;     // the model's block differs from before
        bool firstRead = false;   // the channel had not been read since the connection
        bool editsLaidOver = false; // edits made before that read went on top of it
    };
    // Stores a block read back from the console. The first read since the
    // connection always goes in, with the edits made before it laid over it;
    // later ones only when the channel is not being edited.
    ReadOutcome storeReadBlock(int channel, const EffectsBlock& block, bool editing);
    // A block is only sent, or taken as a revert point, once it has been read:
    // until then the model holds defaults, not the console's values.
    bool hasBeenRead(int channel) const;
    // The next write of the channel starts from a fresh read, so that fields
    // the writer does not set keep the console's values.
    void requireFreshRead(int channel);
    void storeMeters(int channel, const MeterValues& meters);
    MeterValues getMeters(int channel) const;
    // Back to the contents the model starts with: defaults, silent meters and
    // nothing read from the console.
    void resetRecords();

    // The contents every record starts with: channel defaults, the reverb
    // fields at 0, the master's compressor at the master defaults, then each
    // channel's parameter objects at their defaults.
    EffectsRecord makeInitialRecord(int channel) const;

private:
    juce::CriticalSection& lock; // the hub's model lock: guards the three arrays below
    std::array<EffectsRecord, (size_t) EffectsChannels::numChannels> records;
    std::array<bool, (size_t) EffectsChannels::numChannels> read {};
    std::array<std::vector<ParameterChange>, (size_t) EffectsChannels::numChannels> editsBeforeRead;

    JUCE_DECLARE_NON_COPYABLE(EffectsModel)
};
