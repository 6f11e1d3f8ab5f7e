/*
 * Checks EffectsModel and the EffectsRecord helpers it builds on. For each channel set, the model
 * maps a parameter index between a slider position in 0..1, a device value and display text. It
 * does this through a parameter object where one exists and as a plain percentage where none does.
 * Records hold a channel's wire-format block plus its meters, and getParameterValue and
 * setParameterValue read and write one field by index. The model keeps one record per channel,
 * merges blocks read from the console with local edits, and answers step-button and default-value
 * queries.
 */
#include "effects/EffectsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace
{
class EffectsModelTest : public ::testing::Test
{
protected:
    // Declared before the model, which takes it in its constructor, so the lock is constructed
    // first.
    juce::CriticalSection modelLock;
    EffectsModel model { modelLock };
};

// The master channel set, which converts its compressor parameters with its own objects and starts
// them at its own defaults.
constexpr int master = EffectsChannels::master;
} // namespace

// Every conversion class and a parameter without an object: slider positions
// to device values and text, typed text back to a device value, and the value
// surviving a trip through its field.
TEST_F(EffectsModelTest, ConversionTable)
{
    struct Row
    {
        // Label shown by SCOPED_TRACE when a row fails.
        const char* what;
        int channel;
        int index;
        // Slider position, 0..1.
        double x;
        int value;        // normalisedToDevice(channel, index, x)
        const char* text; // parameterText(index, x)
        // Text as a user might type it; it may be out of range or written with other spacing or
        // units.
        const char* typed;
        int fromTyped; // the device value the typed text gives
    };

    // Worked numbers: EqCutoff at 0.5 is 20 + 180 × 0.5² = 65; DeesserFrequency at 0.5 is 1000 ×
    // 8^0.5 ≈ 2828; GateRange at 0.5 is 1000 × (1 − 0.5)² = 250; DeesserGain at 0.375 is 60 ×
    // 0.375 = 22.5, rounded away from zero to 23; ReverbDecay at 0.375 is 37.5, sent as 38 by
    // ties-to-even but shown truncated as 37.
    const Row rows[] = {
        // FrequencyParameter, 20..200, square law
        { "EqCutoff 0", 0, 0, 0.0, 20, "20Hz", "5Hz", 20 },
        { "EqCutoff 0.5", 0, 0, 0.5, 65, "65Hz", "65Hz", 65 },
        { "EqCutoff 1", 0, 0, 1.0, 200, "200Hz", "900Hz", 200 },
        { "EqCutoff 60", 0, 0, std::sqrt(40.0 / 180.0), 60, "60Hz", "60Hz", 60 },
        // DeesserFrequencyParameter, 1000..8000, logarithmic
        { "DeesserFrequency 0", 1, 12, 0.0, 1000, "1000Hz", "1000Hz", 1000 },
        { "DeesserFrequency 0.5", 1, 12, 0.5, 2828, "2828Hz", "2828Hz", 2828 },
        { "DeesserFrequency 1", 1, 12, 1.0, 8000, "8000Hz", "12000 Hz", 8000 },
        // GainParameter, -600..0 and 0..60, rounded halves away from zero
        { "GateThreshold 0", 2, 1, 0.0, -600, "-60.0dB", "-75dB", -600 },
        { "GateThreshold 0.5", 2, 1, 0.5, -300, "-30.0dB", "-30.0dB", -300 },
        { "GateThreshold 1", 2, 1, 1.0, 0, "0.0dB", "+12dB", 0 },
        { "GateThreshold 0.13", 2, 1, 0.13, -522, "-52.2dB", "-52.2dB", -522 },
        { "DeesserGain half", 3, 11, 0.375, 23, "2.3dB", "2.3dB", 23 },
        // GateRangeParameter, 0..1000, reversed square law
        { "GateRange 0", 0, 5, 0.0, 1000, "100.0dB", "100.0dB", 1000 },
        { "GateRange 0.5", 0, 5, 0.5, 250, "25.0dB", "13.7dB", 137 },
        { "GateRange 1", 0, 5, 1.0, 0, "0.0dB", "-3dB", 0 },
        // RatioParameter, 10..100, square law
        { "DeesserRatio 0", 0, 8, 0.0, 10, "1.0 : 1", "1.0 : 1", 10 },
        { "DeesserRatio 0.5", 0, 8, 0.5, 33, "3.3 : 1", "2.4 : 1", 24 },
        { "DeesserRatio 1", 0, 8, 1.0, 100, "10.0 : 1", "25 : 1", 100 },
        // AttackParameter, 1..10000 and 1..100, logarithmic
        { "GateAttack 0", 0, 2, 0.0, 1, "0.1ms", "0.1ms", 1 },
        { "GateAttack 0.5", 0, 2, 0.5, 100, "10.0ms", "158.5ms", 1585 },
        { "GateAttack 1", 0, 2, 1.0, 10000, "1000.0ms", "1000.0ms", 10000 },
        { "DeesserAttack 0.5", 0, 9, 0.5, 10, "1.0ms", "0ms", 1 },
        // ReleaseParameter, 50..2000, logarithmic, shown in seconds
        { "GateRelease 0", 0, 3, 0.0, 50, "0.05s", "0.05s", 50 },
        { "GateRelease 0.5", 0, 3, 0.5, 316, "0.32s", "0.32s", 320 },
        { "GateRelease 1", 0, 3, 1.0, 2000, "2.00s", "9s", 2000 },
        // The master compressor converts with its own objects but the channel set's texts.
        { "master CompThreshold 0.5", master, 13, 0.5, -300, "-30.0dB", "-15.0dB", -150 },
        { "master CompRelease 1", master, 16, 1.0, 2000, "2.00s", "0.96s", 960 },
        // FxParameter, 0..100, linear and truncated
        { "ExciterHarmonics 0", 0, 20, 0.0, 0, "  0", "  0", 0 },
        { "ExciterHarmonics 0.5", 0, 20, 0.5, 50, " 50", " 50", 50 },
        { "ExciterHarmonics 0.999", 0, 20, 0.999, 99, " 99", "99%", 99 },
        { "ExciterHarmonics 1", 0, 20, 1.0, 100, "100", "250", 100 },
        // No object: a percentage, rounded ties-to-even for the device, truncated for the text
        { "ReverbSendLevel 0", 0, 33, 0.0, 0, "  0", "-5", 0 },
        { "ReverbSendLevel 0.5", 0, 33, 0.5, 50, " 50", " 50", 50 },
        { "ReverbSendLevel 1", 0, 33, 1.0, 100, "100", "300", 100 },
        { "ReverbDecay tie", 0, 35, 0.375, 38, " 37", "37", 37 },
        { "GateHysteresis 0.125", 0, 6, 0.125, 12, " 12", "abc", 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(model.normalisedToDevice(row.channel, row.index, row.x), row.value);
        EXPECT_EQ(model.parameterText(row.index, row.x), juce::String(row.text));

        // Typed text always lands in range: 5Hz gives the cutoff's minimum of 20 and 900Hz its
        // maximum of 200, while GateAttack's 158.5ms reads as 1585 because the attack is held in
        // tenths of a millisecond.
        const auto typedPosition = model.parameterFromText(row.index, row.typed);
        EXPECT_GE(typedPosition, 0.0);
        EXPECT_LE(typedPosition, 1.0);
        EXPECT_EQ(model.normalisedToDevice(row.channel, row.index, typedPosition), row.fromTyped) << "typed " << row.typed;


        EffectsRecord record;
        // Writing the row's device value and reading it back shows each of these values fits its
        // field's width and signedness.
        setParameterValue(record, row.index, row.value);
        EXPECT_EQ(getParameterValue(record, row.index), row.value) << "stored in its field";
    }

    // Text a user might type that is no plain number: always a value in range.
    struct Typed
    {
        int index;
        const char* typed;
        int value;
    };
    // Empty, non-numeric, overflowing or padded text still gives a value inside the range: 1e400ms
    // gives GateAttack's maximum, -1e400dB gives GateThreshold's minimum, and leading or trailing
    // spaces and a leading plus sign are accepted.
    const Typed typedOnly[] = {
        { 1, "", 0 },         { 2, "", 1 },           { 2, "1e400ms", 10000 }, { 1, "-1e400dB", -600 },
        { 3, "nan", 50 },     { 8, "inf : 1", 10 },   { 0, "99999999999999Hz", 200 },
        { 0, "-99999999999Hz", 20 }, { 33, "   7 ", 7 }, { 16, ".5s", 500 }, { 5, "  +12.5dB", 125 },
    };
    // Converted on channel 0, the ordinary channel set.
    for (const auto& t : typedOnly)
        EXPECT_EQ(model.normalisedToDevice(0, t.index, model.parameterFromText(t.index, t.typed)), t.value)
            << "index " << t.index << " typed \"" << t.typed << "\"";

    // Writes keep only the field's width; reads zero-extend bytes and sign-extend 16-bit fields.
    struct Stored
    {
        const char* what;
        int index;
        int written;
        int read;
    };
    // Worked numbers: 300 in the one-byte cutoff field keeps 300 − 256 = 44; 40000 in a 16-bit
    // field reads back as 40000 − 65536 = −25536; −1 reads as 255 from a byte but stays −1 in a
    // 16-bit field.
    const Stored stored[] = {
        { "EqCutoff 300", 0, 300, 44 },
        { "CompThreshold -192", 13, -192, -192 },
        { "GateThreshold 40000", 1, 40000, -25536 },
        { "GateHysteresis -1", 6, -1, 255 },
        { "DeesserFrequency -1", 12, -1, -1 },
    };
    for (const auto& s : stored)
    {
        SCOPED_TRACE(s.what);
        EffectsRecord record;
        setParameterValue(record, s.index, s.written);
        EXPECT_EQ(getParameterValue(record, s.index), s.read);
    }
}

// An editor shows a stored value by turning it into a slider position; reading
// the position back, as the slider text and the step buttons do, must give the
// same value for every value in range, on every channel set.
TEST_F(EffectsModelTest, EveryDeviceValueSurvivesTheSliderPosition)
{
    // Both the ordinary channel set and the master, whose compressor objects have their own
    // ranges.
    for (int channel : { 0, master })
    {
        for (int index = 0; index < EffectsParameters::numParameters; ++index)
        {
            const auto* parameter = model.findParameter(channel, index);
            // A parameter without an object is checked over 0..100, the percentage range the
            // conversion table uses for it.
            const int lo = parameter != nullptr ? parameter->minimum : 0;
            const int hi = parameter != nullptr ? parameter->maximum : 100;
            int failures = 0;
            // Stops after three failures so one broken parameter does not flood the log.
            for (int value = lo; value <= hi && failures < 3; ++value)
            {
                const auto x = model.deviceToNormalised(channel, index, value);
                if (model.normalisedToDevice(channel, index, x) != value)
                {
                    ++failures;
                    ADD_FAILURE() << "channel " << channel << " index " << index << ": " << value << " came back as "
                                  << model.normalisedToDevice(channel, index, x);
                }
                if (channel == 0 && parameter == nullptr)
                {
                    // Without an object the text is the value right-aligned in three characters,
                    // as the table's "  0" and " 50" show.
                    EXPECT_EQ(model.parameterText(index, x), ParameterText::formatInteger(value, 3));
                }
            }
        }
    }
}

// The block is the console's wire format: every field at its offset, 16-bit
// fields little-endian, nothing overlapping, and the meters after it.
TEST(EffectsRecordLayout, FieldsSitAtTheirOffsetsLittleEndian)
{
    // 60 bytes in all, with the meters starting at byte 48, right after the block.
    static_assert(sizeof(EffectsRecord) == 60);
    static_assert(offsetof(EffectsRecord, block) == 0);
    static_assert(offsetof(EffectsRecord, meterBytes) == 48);

    // Each parameter's first byte; a 16-bit parameter takes the following byte as well.
    const int offsets[EffectsParameters::numParameters] = {
        0, 1, 3, 5, 7, 9, 11, 12, 14, 15, 16, 18, 19, 21, 23, 24, 25, 27, 28,
        29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47
    };
    // Indices whose fields are two bytes wide.
    const std::set<int> sixteenBit { 1, 2, 3, 4, 5, 7, 10, 12, 13, 16, 19 };

    // Records which parameter claimed each block byte, so overlaps and gaps both show up.
    std::array<int, kEffectsBlockBytes> owner;
    owner.fill(-1);

    for (int index = 0; index < EffectsParameters::numParameters; ++index)
    {
        SCOPED_TRACE(index);
        const bool wide = sixteenBit.count(index) > 0;
        const auto at = (size_t) offsets[index];

        EffectsRecord record;
        // Writing 0x1234 or 0xAB into a fresh, all-zero record must touch only that field's bytes,
        // low byte first for wide fields.
        setParameterValue(record, index, wide ? 0x1234 : 0xAB);

        for (size_t byte = 0; byte < EffectsRecord::kRecordBytes; ++byte)
        {
            const auto* raw = reinterpret_cast<const juce::uint8*>(&record);
            int expected = 0;
            if (byte == at)
                expected = wide ? 0x34 : 0xAB;
            else if (wide && byte == at + 1)
                expected = 0x12;
            EXPECT_EQ(raw[byte], expected) << "byte " << byte;
        }

        for (auto byte = at; byte < at + (wide ? 2 : 1); ++byte)
        {
            EXPECT_EQ(owner[byte], -1) << "byte " << byte << " also belongs to " << owner[byte];
            owner[byte] = index;
        }
    }

    // Every block byte must belong to some parameter.
    for (size_t byte = 0; byte < kEffectsBlockBytes; ++byte)
        EXPECT_NE(owner[byte], -1) << "byte " << byte << " belongs to no parameter";

    EffectsRecord record;
    // Six signed 16-bit meter values are stored low byte first in the bytes after the block.
    record.setMeters({ -1000, 2, -3, 0x1234, 0, 0 });
    const juce::uint8 meterBytes[] = { 0x18, 0xFC, 0x02, 0x00, 0xFD, 0xFF, 0x34, 0x12, 0, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(record.meterBytes.data(), meterBytes, sizeof(meterBytes)), 0);
    EXPECT_EQ(record.getMeter(0), -1000);

    std::array<juce::uint8, 64> reply {};
    const juce::uint8 fields[kMeterReplyBytes] = { 0x18, 0xFC, 0x0C, 0xFE, 0x2D, 0x00, 0xF6, 0xFF, 0x00, 0x80 };
    // The reply's meter fields are placed right after a block-sized prefix, so decoding starts at
    // offset kEffectsBlockBytes.
    std::memcpy(reply.data() + kEffectsBlockBytes, fields, sizeof(fields));
    EXPECT_EQ(decodeMeterReply(reply.data() + kEffectsBlockBytes), (MeterValues { -1000, -500, 45, -10, -32768, 45 }));
}

TEST_F(EffectsModelTest, RecordsStartAtTheDefaultsWithSilentMeters)
{
    // Start values of every channel record, by parameter index.
    const int channelStart[EffectsParameters::numParameters] = {
        60, -522, 1585, 70, 160, 137, 0, -390, 24, 16, 50, 0, 5856, -192, 20, 2, 220, 45, 0,
        3631, 60, 50, 60, 100, 30, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0
    };

    for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
    {
        const auto record = model.getChannelRecord(channel);
        for (int index = 0; index < EffectsParameters::numParameters; ++index)
        {
            auto expected = channelStart[index];
            // On the master, indices 13 to 17 start at the master compressor's own values instead.
            if (channel == master && index >= 13 && index <= 17)
                expected = std::array<int, 5> { -150, 30, 10, 960, 70 }[(size_t) (index - 13)];
            EXPECT_EQ(getParameterValue(record, index), expected) << "channel " << channel << " index " << index;
        }
        // Meters start silent: −1000 in four fields and 0 in the third and sixth.
        EXPECT_EQ(record.getMeters(), (MeterValues { -1000, -1000, 0, -1000, -1000, 0 })) << "channel " << channel;
    }
}

TEST_F(EffectsModelTest, DefaultValuesPerChannel)
{
    struct Case
    {
        int index, channel, expected;
    };
    // Some defaults depend on the channel, such as 13 and 16 on the master and 33 to 36 on each
    // channel; index −1, index 37 and channel 5 fall outside and give 0.
    const Case cases[] = {
        { 0, 0, 60 },   { 13, 0, -192 }, { 13, master, -150 }, { 16, master, 960 },
        { 0, master, 0 }, { 25, master, 1 }, { 26, master, 0 },  { 31, master, 0 },
        { 25, 1, 1 },   { 31, 3, 1 },    { 32, 0, 0 },          { 33, 0, 20 },
        { 34, 1, 1 },   { 35, 2, 2 },    { 36, 3, 20 },         { 6, 0, 0 },
        { 13, 5, 0 },   { 37, 0, 0 },    { -1, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ(model.getDefaultValue(c.index, c.channel), c.expected) << "index " << c.index << " channel " << c.channel;
}

TEST_F(EffectsModelTest, ParameterSetsAndIdentifiers)
{
    std::set<int> channelIndices, masterIndices;
    for (const auto& [index, parameter] : model.channelParameters)
    {
        channelIndices.insert(index);
        // Every parameter with an object has a slider.
        EXPECT_TRUE(parameter->hasSlider());
        // These four indices move in steps of 10, all the others in steps of 1.
        const bool release = index == 3 || index == 4 || index == 10 || index == 16;
        EXPECT_EQ(parameter->step, release ? 10 : 1) << "index " << index;
    }
    for (const auto& [index, parameter] : model.masterParameters)
        masterIndices.insert(index);

    EXPECT_EQ(channelIndices, (std::set<int> { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24 }));
    EXPECT_EQ(masterIndices, (std::set<int> { 13, 14, 15, 16, 17 }));
    EXPECT_EQ(model.masterParameters.at(14)->minimum, 10);
    EXPECT_EQ(model.masterParameters.at(14)->maximum, 100);

    // Preset files list attributes in the map's order: plain code-point order.
    ASSERT_EQ(model.parameterIdMap.size(), 36u);
    std::string previous;
    std::set<int> mapped;
    for (const auto& [id, index] : model.parameterIdMap)
    {
        // Each key must sort strictly after the one before, which also rules out duplicate keys.
        EXPECT_LT(previous, id.toStdString());
        previous = id.toStdString();
        EXPECT_STREQ(EffectsParameters::table[(size_t) index].identifier, id.toRawUTF8());
        mapped.insert(index);
    }
    EXPECT_EQ(model.parameterIdMap.begin()->first, "AllProcessingEnable");
    EXPECT_EQ(std::next(model.parameterIdMap.begin(), 2)->first, "BBDrive");
    EXPECT_EQ(model.parameterIdMap.rbegin()->first, "ReverbSendLevel");
    EXPECT_EQ(model.parameterIdMap.at("EqCutoff"), 0);
    EXPECT_EQ(mapped.count(32), 0u) << "the reverb enable has no identifier";
}

TEST(EffectsRecordAccess, EnablesGovernTheirParametersAndBadIndicesAreHarmless)
{
    EffectsRecord record;
    // A value is stored, but whether it counts as active depends on the enables.
    setParameterValue(record, EffectsParameters::eqCutoff, 120);

    // EqCutoff needs hpFilterEnable, which is still 0 in a fresh record.
    EXPECT_FALSE(isParameterActive(record, 0));
    setParameterValue(record, EffectsParameters::hpFilterEnable, 1);
    EXPECT_TRUE(isParameterActive(record, 0));
    EXPECT_FALSE(isParameterActive(record, 5)) << "the gate has its own enable";

    EXPECT_FALSE(isParameterActive(record, 33));
    setParameterValue(record, EffectsParameters::reverbEnable, 1);
    EXPECT_TRUE(isParameterActive(record, 33));

    EXPECT_FALSE(isParameterActive(record, 26)) << "enables follow AllProcessingEnable";
    EXPECT_TRUE(isParameterActive(record, 31)) << "AllProcessingEnable is always active";
    EXPECT_FALSE(isParameterActive(record, 37));
    EXPECT_FALSE(isParameterActive(record, -1));

    // Indices outside the table read field 0, and writes to them change nothing.
    EXPECT_EQ(getParameterValue(record, 37), 120) << "a bad index reads EqCutoff";
    EXPECT_EQ(getParameterValue(record, -5), 120);

    const auto before = record.block;
    setParameterValue(record, 37, 99);
    setParameterValue(record, -1, 99);
    EXPECT_EQ(record.block, before);
}

TEST_F(EffectsModelTest, StepButtonsMoveOneStepInsideTheRange)
{
    const auto position = [this](int index, int value) { return model.deviceToNormalised(0, index, value); };
    const auto valueAt = [this](int index, double x) { return model.normalisedToDevice(0, index, x); };

    // Stepping past either end clamps the position to 0 or 1.
    EXPECT_EQ(model.stepPosition(16, position(16, 2000), true), 1.0);
    EXPECT_EQ(model.stepPosition(16, position(16, 50), false), 0.0);
    // 1990 plus one step of 10 reaches 2000, the top of the range.
    EXPECT_EQ(model.stepPosition(16, position(16, 1990), true), 1.0);
    EXPECT_EQ(valueAt(16, model.stepPosition(16, position(16, 220), true)), 230);
    // GateThreshold steps by 1, so −522 becomes −521.
    EXPECT_EQ(valueAt(1, model.stepPosition(1, position(1, -522), true)), -521);
    EXPECT_EQ(valueAt(0, model.stepPosition(0, position(0, 60), false)), 59);

    EXPECT_EQ(model.stepPosition(33, 0.42, true), 0.42) << "no object: the slider stays";
}

TEST_F(EffectsModelTest, RecordsChangePerChannelAndResetToTheirStart)
{
    // Kept so the test can check that resetRecords restores the start record.
    const auto initial = model.getChannelRecord(2);

    // The unknown index 99 is skipped without failing the call, but the out-of-range channel 5
    // fails it.
    EXPECT_TRUE(model.setChannelParameters(2, { { 0, 300 }, { 13, -100 }, { 99, 5 } }));
    EXPECT_FALSE(model.setChannelParameters(5, { { 0, 100 } }));

    const auto edited = model.getChannelEffects(2);
    // 300 was stored in the one-byte cutoff field, so it reads back as 44.
    EXPECT_EQ(getParameterValue(edited, 0), 44);
    EXPECT_EQ(getParameterValue(edited, 13), -100);
    EXPECT_EQ(model.getChannelEffects(1), model.getChannelRecord(1).block);
    EXPECT_EQ(getParameterValue(model.getChannelEffects(1), 0), 60) << "other channels untouched";

    EXPECT_FALSE(model.storeReadBlock(2, edited, false).changed) << "same block: nothing changed";
    auto fromConsole = edited;
    setParameterValue(fromConsole, 20, 77);
    EXPECT_FALSE(model.storeReadBlock(2, fromConsole, true).changed) << "not while the channel is being edited";
    EXPECT_TRUE(model.storeReadBlock(2, fromConsole, false).changed);
    EXPECT_EQ(getParameterValue(model.getChannelEffects(2), 20), 77);

    model.storeMeters(2, { -200, -300, 45, -210, -310, 45 });
    EXPECT_EQ(model.getMeters(2), (MeterValues { -200, -300, 45, -210, -310, 45 }));
    EXPECT_EQ(model.getChannelEffects(2), fromConsole) << "meters live outside the block";

    // Clears the read state, restores start records and silences meters; an invalid channel then
    // gives an empty block.
    model.resetRecords();
    EXPECT_FALSE(model.hasBeenRead(2)) << "nothing is known of a console connected next";
    EXPECT_EQ(model.getChannelRecord(2).block, initial.block);
    EXPECT_EQ(model.getMeters(2), kSilentMeters);
    EXPECT_EQ(model.getChannelEffects(7), EffectsBlock {});
}

TEST_F(EffectsModelTest, EditsMadeBeforeTheFirstReadAreLaidOverTheConsolesBlock)
{
    // Stands for the block the console sends, starting from the model's own start values.
    auto console = model.getChannelEffects(1);
    setParameterValue(console, 32, 1);   // reverb on at the console
    setParameterValue(console, 20, 88);
    setParameterValue(console, 13, -150);

    EXPECT_FALSE(model.hasBeenRead(1));
    // Edits made before any read are kept so they can be laid over the first block read.
    model.setChannelParameters(1, { { 13, -300 } });
    model.setChannelParameters(1, { { 14, 40 } });

    const auto first = model.storeReadBlock(1, console, true);
    EXPECT_TRUE(first.firstRead) << "the first read goes in even while the channel is edited";
    EXPECT_TRUE(first.editsLaidOver);
    EXPECT_TRUE(model.hasBeenRead(1));
    auto expected = console;
    setParameterValue(expected, 13, -300);
    setParameterValue(expected, 14, 40);
    EXPECT_EQ(model.getChannelEffects(1), expected);

    // A fresh read is asked for: the next one goes in again, under later edits only.
    model.requireFreshRead(1);
    model.setChannelParameters(1, { { 0, 150 } });
    setParameterValue(console, 20, 12);
    const auto fresh = model.storeReadBlock(1, console, true);
    EXPECT_TRUE(fresh.firstRead);
    setParameterValue(console, 0, 150);
    EXPECT_EQ(model.getChannelEffects(1), console);
}

TEST_F(EffectsModelTest, StepButtonsStopAtTheEndsOfTheValueShown)
{
    // The gate's range runs backwards on its slider: 100 dB at position 0.
    struct Case
    {
        int index, value;
        bool up, down;
    };
    const Case cases[] = {
        { 5, 0, true, false }, { 5, 1000, false, true }, { 5, 137, true, true },
        { 16, 2000, false, true }, { 16, 50, true, false }, { 0, 20, true, false },
    };
    for (const auto& c : cases)
    {
        // The stored value is first turned into a slider position, as an editor does.
        const double x = model.deviceToNormalised(0, c.index, c.value);
        // Up means a higher value shown, not a higher position: the gate range at 0 sits at
        // position 1 yet can still step up.
        EXPECT_EQ(model.canStep(c.index, x, true), c.up) << c.index << " at " << c.value;
        EXPECT_EQ(model.canStep(c.index, x, false), c.down) << c.index << " at " << c.value;
    }
    // Without an object canStep only checks the slider's own ends.
    EXPECT_TRUE(model.canStep(33, 0.5, true)) << "no object: the slider's own ends";
    EXPECT_FALSE(model.canStep(33, 1.0, true));
}
