/*
 * Reads and writes effects block fields and meter values as little-endian bytes, taking each
 * field's offset and width from the parameter table, and turns the console's five meter fields
 * into the record's six.
 */
#include "effects/EffectsRecord.h"

namespace
{
juce::int16 readLittleEndian16(const juce::uint8* bytes)
{
    // Going through uint16 makes the top bit the sign: bytes 0x18, 0xFC give 0xFC18, that is
    // -1000.
    return (juce::int16) (juce::uint16) (bytes[0] | (bytes[1] << 8));
}

void writeLittleEndian16(juce::uint8* bytes, int value)
{
    // Only the low 16 bits are kept: -1000 writes 0x18 then 0xFC.
    bytes[0] = (juce::uint8) (value & 0xFF);
    bytes[1] = (juce::uint8) ((value >> 8) & 0xFF);
}
} // namespace

juce::int16 EffectsRecord::getMeter(int meter) const
{
    // An out-of-range meter asserts in debug builds and reads 0; a write to one is ignored.
    if (! juce::isPositiveAndBelow(meter, kNumMeters))
    {
        jassertfalse;
        return 0;
    }

    // Meter n occupies bytes 2n and 2n+1 of meterBytes.
    return readLittleEndian16(meterBytes.data() + 2 * meter);
}

void EffectsRecord::setMeter(int meter, juce::int16 tenthsOfDb)
{
    if (! juce::isPositiveAndBelow(meter, kNumMeters))
    {
        jassertfalse;
        return;
    }

    writeLittleEndian16(meterBytes.data() + 2 * meter, tenthsOfDb);
}

MeterValues EffectsRecord::getMeters() const
{
    MeterValues values {};
    for (int i = 0; i < kNumMeters; ++i)
        values[(size_t) i] = getMeter(i);

    return values;
}

void EffectsRecord::setMeters(const MeterValues& values)
{
    for (int i = 0; i < kNumMeters; ++i)
        setMeter(i, values[(size_t) i]);
}

MeterValues metersFromReplyFields(const std::array<juce::int16, (size_t) kMeterReplyFields>& fields)
{
    return { fields[0], fields[1], fields[2], fields[3], fields[4], fields[2] };
}

MeterValues decodeMeterReply(const juce::uint8* replyMeterFields)
{
    std::array<juce::int16, (size_t) kMeterReplyFields> fields {};
    // The caller's pointer must have kMeterReplyBytes, ten, readable bytes.
    for (int n = 0; n < kMeterReplyFields; ++n)
        fields[(size_t) n] = readLittleEndian16(replyMeterFields + 2 * n);
    return metersFromReplyFields(fields);
}

int getParameterValue(const EffectsBlock& block, int index)
{
    const auto& info = EffectsParameters::table[(size_t) (EffectsParameters::isValid(index) ? index : 0)];
    const auto* field = block.data() + info.offset;

    if (info.width == FieldWidth::u8)
        return field[0];

    return readLittleEndian16(field);
}

void setParameterValue(EffectsBlock& block, int index, int value)
{
    if (! EffectsParameters::isValid(index))
        return;

    const auto& info = EffectsParameters::table[(size_t) index];
    auto* field = block.data() + info.offset;

    if (info.width == FieldWidth::u8)
        field[0] = (juce::uint8) (value & 0xFF);
    else
        writeLittleEndian16(field, value);
}

bool isParameterActive(const EffectsBlock& block, int index)
{
    if (! EffectsParameters::isValid(index))
        return false;

    const auto governor = EffectsParameters::table[(size_t) index].governingEnable;
    // A governor of -1 means always active; ReverbSendLevel, for example, is active only while its
    // reverb enable, index 32, is non-zero.
    return governor < 0 || getParameterValue(block, governor) != 0;
}
