/*
 * Converts each effects parameter between its integer device value, a 0..1 slider position and the
 * text shown or typed. The base class maps linearly, and the subclasses swap in square-law,
 * reversed square-law or logarithmic curves. A slider position is held to 0..1 by clampPosition
 * and then turned into a value by a curve helper. Typed text is read by leadingInteger, or by
 * leadingNumber scaled in single precision, truncated and clamped, and valueToNormalised then
 * gives its position. The ParameterText helpers read and write numbers without the C locale, and
 * create picks the subclass from a parameter's class.
 */
#include "effects/FxParameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ParameterText
{
juce::String formatInteger(int value, int width)
{
    // paddedLeft only adds spaces, so 5 at width 3 gives "  5" while a wider number such as -1234
    // is kept whole.
    return juce::String(value).paddedLeft(' ', width);
}

juce::String formatFixed(double value, int width, int decimals)
{
    // to_chars rounds exactly like printf but never uses the locale's decimal comma.
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, decimals);
    // A value whose fixed form does not fit the 64-character buffer gives an empty string rather
    // than a cut-off number.
    if (result.ec != std::errc())
        return {};

    // to_chars writes no terminator, so the length comes from result.ptr.
    return juce::String(buffer, (size_t) (result.ptr - buffer)).paddedLeft(' ', width);
}

namespace
{
const char* skipWhitespace(const char* text)
{
    // Space plus the characters 9 to 13 (tab, newline, vertical tab, form feed, carriage return)
    // are what isspace accepts in the C locale, tested here without the locale.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    return text;
}
} // namespace

int leadingInteger(const juce::String& text)
{
    const auto* p = skipWhitespace(text.toRawUTF8());
    // Only one sign is taken, so "--5" reads 0 because the second '-' is not a digit.
    const bool negative = (*p == '-');
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;
    // Capping at INT_MAX + 1 lets "-2147483648" reach INT_MIN exactly, and capping at every digit
    // keeps magnitude * 10 inside int64 however many digits follow.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(limit, magnitude * 10 + (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    // For example "99999999999" caps at 2147483648 and is clamped to INT_MAX, its negative gives
    // INT_MIN, and text that starts without a digit gives 0.
    return (int) juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

int truncatePosition(double scaled)
{
    // 0.29 * 100 is 28.999999999999996: without the tolerance a value of 29 would
    // show as 28 and a step button could never get past it.
    constexpr double tolerance = 1.0e-9;
    // The nudge goes away from zero on both sides before the cast truncates toward zero, so
    // 28.999999999999996 becomes 29.000000000999996 and then 29.
    return (int) (scaled + (scaled < 0.0 ? -tolerance : tolerance));
}

double leadingNumber(const juce::String& text)
{
    const auto* p = skipWhitespace(text.toRawUTF8());
    const bool negative = (*p == '-');
    if (*p == '-' || *p == '+')
        ++p;

    // Only digits and a point start a number here: "inf" and "nan" are not values a user types.
    if (! ((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
        return 0.0;

    double value = 0.0;
    // The search end is the UTF-8 terminator, and from_chars stops at the first character that
    // cannot continue the number, so "-52.2dB" reads 52.2 before the sign is applied.
    const auto* end = p + std::strlen(p);
    // std::from_chars does not accept a leading '+', which is why the sign was taken off above and
    // is applied afterwards; "1e400" fails here and reads as the largest double with its sign
    // kept.
    if (std::from_chars(p, end, value, std::chars_format::general).ec != std::errc())
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max(); // out of range

    return negative ? -value : value;
}

double clampPosition(double x)
{
    if (! (x >= 0.0)) // NaN too
        return 0.0;

    return std::min(x, 1.0);
}
} // namespace ParameterText

using ParameterText::clampPosition;

namespace
{
// A typed number scaled in single precision, as the console's own editor does,
// so "-52.2dB" gives -522 and not -521.
float singlePrecisionProduct(const juce::String& text, float scale, float offset)
{
    // Huge typed numbers become the largest float rather than an undefined conversion.
    constexpr double largest = std::numeric_limits<float>::max();
    const auto number = (float) juce::jlimit(-largest, largest, ParameterText::leadingNumber(text));
    const float product = number * scale;
    // The offset is added after the product is rounded to float, so an offset of 0.5 followed by
    // truncation turns "12.36" into 123.6 + 0.5 = 124.1 and then 124.
    return product + offset;
}

int logarithmicValue(double minimum, double logRange, double x)
{
    // The value is minimum * 10^(x * logRange), rounded by adding 0.5 before truncating; with
    // minimum 10 and maximum 1000 (logRange 2), x 0.5 gives 100.
    return (int) (minimum * std::pow(10.0, clampPosition(x) * logRange) + 0.5);
}

double logarithmicPosition(double minimum, double logRange, int value)
{
    // Inverse of logarithmicValue: 100 gives log10(10) / 2 = 0.5, and a value below the minimum
    // gives a negative log that is clamped to 0.
    return clampPosition(std::log10((double) value / minimum) / logRange);
}

int squareLawValue(int minimum, int maximum, double x)
{
    const auto p = clampPosition(x);
    // The value is minimum + span * p², rounded; with 20..20000, p 0.5 gives 19980 * 0.25 + 20 =
    // 5015.
    return (int) ((double) (maximum - minimum) * p * p + minimum + 0.5);
}

double squareLawPosition(int minimum, int maximum, int value)
{
    // Clamping before the square root keeps a value below the minimum from giving NaN; 5015 in
    // 20..20000 gives sqrt(0.25) = 0.5.
    return std::sqrt(clampPosition((double) (value - minimum) / (double) (maximum - minimum)));
}
} // namespace

//==============================================================================
FxParameter::FxParameter(int minimumValue, int maximumValue, int defaultDeviceValue, int stepSize)
    : minimum(minimumValue), maximum(maximumValue), defaultValue(defaultDeviceValue), step(stepSize)
{
    // A span of at least 1 keeps every division by maximum - minimum away from zero.
    jassert(maximum > minimum);
}

int FxParameter::truncateAndClamp(double value) const
{
    if (std::isnan(value))
        return minimum;

    // Clamping in double before the cast keeps a value beyond the int range defined; -522.9 gives
    // -522.
    return (int) juce::jlimit((double) minimum, (double) maximum, std::trunc(value));
}

double FxParameter::linearNormalised(int value) const
{
    return clampPosition((double) (value - minimum) / (double) (maximum - minimum));
}

int FxParameter::normalisedToValue(double x) const
{
    // The position is truncated, not rounded, so each value owns the slider interval that starts
    // at its own position: in 0..10, x 0.37 gives 3.
    return ParameterText::truncatePosition((double) (maximum - minimum) * clampPosition(x)) + minimum;
}

double FxParameter::valueToNormalised(int value) const
{
    return linearNormalised(value);
}

juce::String FxParameter::normalisedToText(double x) const
{
    return ParameterText::formatInteger(normalisedToValue(x), 3);
}

double FxParameter::textToNormalised(const juce::String& text) const
{
    // The text is read as an integer, so "12.9" gives 12, and it is clamped before it becomes a
    // position.
    return valueToNormalised(clampToRange(ParameterText::leadingInteger(text)));
}

std::unique_ptr<FxParameter> FxParameter::create(const ParameterInfo& info, int defaultDeviceValue)
{
    const auto lo = info.minimum;
    const auto hi = info.maximum;

    switch (info.kind)
    {
        // Only the plain class is built with the default step of 1 from the constructor; the
        // release class sets its own step.
        case ParameterClass::plain: return std::make_unique<FxParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::frequency: return std::make_unique<FrequencyParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::deesserFrequency: return std::make_unique<DeesserFrequencyParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::gain: return std::make_unique<GainParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::gateRange: return std::make_unique<GateRangeParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::ratio: return std::make_unique<RatioParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::attack: return std::make_unique<AttackParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::release: return std::make_unique<ReleaseParameter>(lo, hi, defaultDeviceValue);
        case ParameterClass::none: break;
    }

    // Reached for the none class and for any kind not listed in the switch.
    return nullptr;
}

//==============================================================================
int FrequencyParameter::normalisedToValue(double x) const
{
    return squareLawValue(minimum, maximum, x);
}

double FrequencyParameter::valueToNormalised(int value) const
{
    return squareLawPosition(minimum, maximum, value);
}

juce::String FrequencyParameter::normalisedToText(double x) const
{
    // Unlike the base class, the number is not padded.
    return juce::String(normalisedToValue(x)) + "Hz";
}

double FrequencyParameter::textToNormalised(const juce::String& text) const
{
    return valueToNormalised(clampToRange(ParameterText::leadingInteger(text)));
}

//==============================================================================
DeesserFrequencyParameter::DeesserFrequencyParameter(int minimumValue, int maximumValue, int defaultDeviceValue)
    : FxParameter(minimumValue, maximumValue, defaultDeviceValue),
      logRange(std::log10((double) maximumValue / (double) minimumValue))
{
}

int DeesserFrequencyParameter::normalisedToValue(double x) const
{
    return logarithmicValue(minimum, logRange, x);
}

double DeesserFrequencyParameter::valueToNormalised(int value) const
{
    // Clamping first keeps log10 away from zero and negative ratios.
    return logarithmicPosition(minimum, logRange, clampToRange(value));
}

juce::String DeesserFrequencyParameter::normalisedToText(double x) const
{
    return juce::String(normalisedToValue(x)) + "Hz";
}

double DeesserFrequencyParameter::textToNormalised(const juce::String& text) const
{
    return valueToNormalised(clampToRange(ParameterText::leadingInteger(text)));
}

//==============================================================================
int GainParameter::normalisedToValue(double x) const
{
    // Rounds to nearest instead of truncating as the base class does: in 0..10, x 0.36 gives 4
    // here and 3 there.
    return (int) std::round((double) (maximum - minimum) * clampPosition(x) + minimum);
}

juce::String GainParameter::normalisedToText(double x) const
{
    // The value is in tenths, so -522 shows as "-52.2dB" and 5 as "0.5dB".
    return ParameterText::formatFixed(normalisedToValue(x) / 10.0, 3, 1) + "dB";
}

double GainParameter::textToNormalised(const juce::String& text) const
{
    // With no offset the product is truncated toward zero, so "3.79" gives 37.9 and then 37.
    return valueToNormalised(truncateAndClamp(singlePrecisionProduct(text, 10.0f, 0.0f)));
}

//==============================================================================
int GateRangeParameter::normalisedToValue(double x) const
{
    // x 0 gives the maximum and x 1 the minimum; x 0.5 gives fromTop 0.5, which puts the value a
    // quarter of the span above the minimum.
    const auto fromTop = 1.0 - clampPosition(x);
    return (int) std::round((double) (maximum - minimum) * fromTop * fromTop + minimum);
}

double GateRangeParameter::valueToNormalised(int value) const
{
    // Inverse of normalisedToValue: the minimum gives 1 and the maximum gives 0.
    return 1.0 - std::sqrt(linearNormalised(value));
}

juce::String GateRangeParameter::normalisedToText(double x) const
{
    return ParameterText::formatFixed(normalisedToValue(x) / 10.0, 3, 1) + "dB";
}

double GateRangeParameter::textToNormalised(const juce::String& text) const
{
    return valueToNormalised(truncateAndClamp(singlePrecisionProduct(text, 10.0f, 0.5f)));
}

//==============================================================================
int RatioParameter::normalisedToValue(double x) const
{
    return squareLawValue(minimum, maximum, x);
}

double RatioParameter::valueToNormalised(int value) const
{
    return squareLawPosition(minimum, maximum, value);
}

juce::String RatioParameter::normalisedToText(double x) const
{
    // The value is the ratio times ten, so 40 shows as "4.0 : 1".
    return ParameterText::formatFixed(normalisedToValue(x) / 10.0, 2, 1) + " : 1";
}

double RatioParameter::textToNormalised(const juce::String& text) const
{
    return valueToNormalised(truncateAndClamp(singlePrecisionProduct(text, 10.0f, 0.0f)));
}

//==============================================================================
AttackParameter::AttackParameter(int minimumValue, int maximumValue, int defaultDeviceValue)
    : FxParameter(minimumValue, maximumValue, defaultDeviceValue),
      logRange(std::log10((double) maximumValue / (double) minimumValue))
{
}

int AttackParameter::normalisedToValue(double x) const
{
    return logarithmicValue(minimum, logRange, x);
}

double AttackParameter::valueToNormalised(int value) const
{
    return logarithmicPosition(minimum, logRange, clampToRange(value));
}

juce::String AttackParameter::normalisedToText(double x) const
{
    // Tenths of a millisecond, so 5 shows as "0.5ms".
    return ParameterText::formatFixed(normalisedToValue(x) / 10.0, 3, 1) + "ms";
}

double AttackParameter::textToNormalised(const juce::String& text) const
{
    return valueToNormalised(truncateAndClamp(singlePrecisionProduct(text, 10.0f, 0.5f)));
}

//==============================================================================
ReleaseParameter::ReleaseParameter(int minimumValue, int maximumValue, int defaultDeviceValue)
    : FxParameter(minimumValue, maximumValue, defaultDeviceValue, releaseStep),
      logRange(std::log10((double) maximumValue / (double) minimumValue))
{
}

int ReleaseParameter::normalisedToValue(double x) const
{
    return logarithmicValue(minimum, logRange, x);
}

double ReleaseParameter::valueToNormalised(int value) const
{
    return logarithmicPosition(minimum, logRange, clampToRange(value));
}

juce::String ReleaseParameter::normalisedToText(double x) const
{
    // Milliseconds are shown in seconds with two decimals, so 1250 shows as "1.25s".
    return ParameterText::formatFixed(normalisedToValue(x) / 1000.0, 2, 2) + "s";
}

double ReleaseParameter::textToNormalised(const juce::String& text) const
{
    // Typed seconds are scaled to milliseconds before the offset, so "1.25" gives 1250 + 0.5 and
    // then 1250.
    return valueToNormalised(truncateAndClamp(singlePrecisionProduct(text, 1000.0f, 0.5f)));
}
