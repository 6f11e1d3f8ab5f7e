#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// Effects channels: four microphone channels and the master compressor.
namespace EffectsChannels
{
inline constexpr int numChannels = 5;
inline constexpr int master = 4;
// The console addresses the master section as 8.
inline constexpr int masterOnWire = 8;

inline bool isValid(int channel) { return juce::isPositiveAndBelow(channel, numChannels); }
inline int toWire(int channel) { return channel == master ? masterOnWire : channel; }
} // namespace EffectsChannels

// The 48 bytes of a channel's effects that travel to and from the console unchanged.
inline constexpr size_t kEffectsBlockBytes = 48;
using EffectsBlock = std::array<juce::uint8, kEffectsBlockBytes>;

inline constexpr int kNumMeters = 6;
using MeterValues = std::array<juce::int16, (size_t) kNumMeters>; // tenths of a dB

// One channel's record: the effects block followed by six little-endian signed
// 16-bit meter values that the hub fills from the console's replies and never
// sends. Kept as bytes so the layout is the same on every host.
struct EffectsRecord
{
    static constexpr size_t kMeterBytes = 2 * (size_t) kNumMeters;
    static constexpr size_t kRecordBytes = kEffectsBlockBytes + kMeterBytes;

    EffectsBlock block {};
    std::array<juce::uint8, kMeterBytes> meterBytes {};

    juce::int16 getMeter(int meter) const;
    void setMeter(int meter, juce::int16 tenthsOfDb);
    MeterValues getMeters() const;
    void setMeters(const MeterValues& values);
};

static_assert(sizeof(EffectsRecord) == EffectsRecord::kRecordBytes, "an effects record is 60 bytes, packed");
static_assert(offsetof(EffectsRecord, meterBytes) == kEffectsBlockBytes, "the meters follow the block");

// The console's effects reply carries five signed 16-bit little-endian meter
// fields right after the block (reply bytes 48..57); the record keeps six, the
// third field serving as both value 2 and value 5. Pass the reply's byte 48.
inline constexpr size_t kMeterReplyBytes = 10;
inline constexpr int kMeterReplyFields = 5;
MeterValues decodeMeterReply(const juce::uint8* replyMeterFields);
// The same from the five fields already decoded.
MeterValues metersFromReplyFields(const std::array<juce::int16, (size_t) kMeterReplyFields>& fields);

// Meters of a record nobody has measured yet: silent levels, no gain reduction.
inline constexpr MeterValues kSilentMeters { -1000, -1000, 0, -1000, -1000, 0 };

enum class FieldWidth
{
    u8,  // unsigned 8-bit
    i16  // signed 16-bit, little-endian
};

// How a parameter converts between device value, slider position and text.
enum class ParameterClass
{
    none,             // stored 0..100 as is, no parameter object
    plain,            // FxParameter
    frequency,        // FrequencyParameter
    deesserFrequency, // DeesserFrequencyParameter
    gain,             // GainParameter
    gateRange,        // GateRangeParameter
    ratio,            // RatioParameter
    attack,           // AttackParameter
    release           // ReleaseParameter
};

// One effects parameter: where it sits in the block and how it behaves.
struct ParameterInfo
{
    int index;
    const char* identifier; // preset file property name; nullptr for the reverb enable
    int offset;
    FieldWidth width;
    ParameterClass kind;
    int minimum;
    int maximum;
    int channelDefault;
    int masterDefault;
    int governingEnable; // index of the enable that makes it active; -1 = always active
};

namespace EffectsParameters
{
inline constexpr int numParameters = 37;

inline constexpr int eqCutoff = 0;
inline constexpr int compThreshold = 13;
inline constexpr int compRatio = 14;
inline constexpr int compAttack = 15;
inline constexpr int compRelease = 16;
inline constexpr int compGain = 17;
inline constexpr int dynamicsEnable = 25;
inline constexpr int hpFilterEnable = 26;
inline constexpr int noiseGateEnable = 27;
inline constexpr int deesserEnable = 28;
inline constexpr int auralExciterEnable = 29;
inline constexpr int bigBottomEnable = 30;
inline constexpr int allProcessingEnable = 31;
inline constexpr int reverbEnable = 32;
inline constexpr int reverbSendLevel = 33;
inline constexpr int reverbModel = 34;
inline constexpr int reverbDecay = 35;
inline constexpr int reverbCutoff = 36;

using W = FieldWidth;
using C = ParameterClass;

// clang-format off
inline constexpr std::array<ParameterInfo, numParameters> table { {
    //  #  identifier             off width  class                 min    max    chan  master  governed by
    {  0, "EqCutoff",              0, W::u8,  C::frequency,          20,   200,    60,    0,   hpFilterEnable },
    {  1, "GateThreshold",         1, W::i16, C::gain,             -600,     0,  -522,    0,   noiseGateEnable },
    {  2, "GateAttack",            3, W::i16, C::attack,              1, 10000,  1585,    0,   noiseGateEnable },
    {  3, "GateRelease",           5, W::i16, C::release,            50,  2000,    70,    0,   noiseGateEnable },
    {  4, "GateDecay",             7, W::i16, C::release,            50,  2000,   160,    0,   noiseGateEnable },
    {  5, "GateRange",             9, W::i16, C::gateRange,           0,  1000,   137,    0,   noiseGateEnable },
    {  6, "GateHysteresis",       11, W::u8,  C::none,                0,   100,     0,    0,   noiseGateEnable },
    {  7, "DeesserThreshold",     12, W::i16, C::gain,             -600,     0,  -390,    0,   deesserEnable },
    {  8, "DeesserRatio",         14, W::u8,  C::ratio,              10,   100,    24,    0,   deesserEnable },
    {  9, "DeesserAttack",        15, W::u8,  C::attack,              1,   100,    16,    0,   deesserEnable },
    { 10, "DeesserRelease",       16, W::i16, C::release,            50,  2000,    50,    0,   deesserEnable },
    { 11, "DeesserGain",          18, W::u8,  C::gain,                0,    60,     0,    0,   deesserEnable },
    { 12, "DeesserFrequency",     19, W::i16, C::deesserFrequency, 1000,  8000,  5856,    0,   deesserEnable },
    { 13, "CompThreshold",        21, W::i16, C::gain,             -600,     0,  -192, -150,   dynamicsEnable },
    { 14, "CompRatio",            23, W::u8,  C::ratio,              10,   100,    20,   30,   dynamicsEnable },
    { 15, "CompAttack",           24, W::u8,  C::attack,              1,   100,     2,   10,   dynamicsEnable },
    { 16, "CompRelease",          25, W::i16, C::release,            50,  2000,   220,  960,   dynamicsEnable },
    { 17, "CompGain",             27, W::u8,  C::gain,                0,    90,    45,   70,   dynamicsEnable },
    { 18, "CompKnee",             28, W::u8,  C::none,                0,   100,     0,    0,   dynamicsEnable },
    { 19, "ExciterTune",          29, W::i16, C::frequency,         600,  5000,  3631,    0,   auralExciterEnable },
    { 20, "ExciterHarmonics",     31, W::u8,  C::plain,               0,   100,    60,    0,   auralExciterEnable },
    { 21, "ExciterMix",           32, W::u8,  C::plain,               0,   100,    50,    0,   auralExciterEnable },
    { 22, "BBDrive",              33, W::u8,  C::plain,               0,   100,    60,    0,   bigBottomEnable },
    { 23, "BBTune",               34, W::u8,  C::frequency,          38,   165,   100,    0,   bigBottomEnable },
    { 24, "BBMix",                35, W::u8,  C::plain,               0,   100,    30,    0,   bigBottomEnable },
    { 25, "DynamicsEnable",       36, W::u8,  C::none,                0,   100,     1,    1,   allProcessingEnable },
    { 26, "HPFilterEnable",       37, W::u8,  C::none,                0,   100,     1,    0,   allProcessingEnable },
    { 27, "NoiseGateEnable",      38, W::u8,  C::none,                0,   100,     1,    0,   allProcessingEnable },
    { 28, "DeesserEnable",        39, W::u8,  C::none,                0,   100,     1,    0,   allProcessingEnable },
    { 29, "AuralExciterEnable",   40, W::u8,  C::none,                0,   100,     1,    0,   allProcessingEnable },
    { 30, "BigBottomEnable",      41, W::u8,  C::none,                0,   100,     1,    0,   allProcessingEnable },
    { 31, "AllProcessingEnable",  42, W::u8,  C::none,                0,   100,     1,    0,   -1 },
    { 32, nullptr,                43, W::u8,  C::none,                0,   100,     0,    0,   allProcessingEnable },
    { 33, "ReverbSendLevel",      44, W::u8,  C::none,                0,   100,    20,    0,   reverbEnable },
    { 34, "ReverbModel",          45, W::u8,  C::none,                0,   100,     1,    0,   reverbEnable },
    { 35, "ReverbDecay",          46, W::u8,  C::none,                0,   100,     2,    0,   reverbEnable },
    { 36, "ReverbCutoff",         47, W::u8,  C::none,                0,   100,    20,    0,   reverbEnable },
} };
// clang-format on

inline bool isValid(int index) { return juce::isPositiveAndBelow(index, numParameters); }
} // namespace EffectsParameters

// Field access. An index outside 0..36 reads field 0 and writes nothing.
// Writes keep only the field's width (300 in an 8-bit field stores 44); reads
// zero-extend 8-bit fields and sign-extend 16-bit ones.
int getParameterValue(const EffectsBlock& block, int index);
void setParameterValue(EffectsBlock& block, int index, int value);
// The governing enable is non-zero; AllProcessingEnable is always active and
// an index outside 0..36 never is. Enables do not chain: editors check
// AllProcessingEnable themselves.
bool isParameterActive(const EffectsBlock& block, int index);

inline int getParameterValue(const EffectsRecord& record, int index) { return getParameterValue(record.block, index); }
inline void setParameterValue(EffectsRecord& record, int index, int value) { setParameterValue(record.block, index, value); }
inline bool isParameterActive(const EffectsRecord& record, int index) { return isParameterActive(record.block, index); }
