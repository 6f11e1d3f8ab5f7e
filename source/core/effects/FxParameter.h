#pragma once

#include "effects/EffectsRecord.h"

#include <memory>

// Describes one effects parameter and converts between its device value (the
// integer in the effects block), a slider position 0..1 and the text the user
// sees or types. The base class is the plain linear conversion.
//
// Positions outside 0..1 are treated as the nearest end and device values
// outside minimum..maximum as the nearest limit, so a stray value from the
// console or a slider can never leave the range.
class FxParameter
{
public:
    FxParameter(int minimumValue, int maximumValue, int defaultDeviceValue, int stepSize = 1);
    virtual ~FxParameter() = default;

    virtual int normalisedToValue(double x) const;
    virtual double valueToNormalised(int value) const;
    virtual juce::String normalisedToText(double x) const;
    virtual double textToNormalised(const juce::String& text) const;
    virtual bool hasSlider() const { return true; }

    const int minimum;
    const int maximum;
    const int defaultValue;
    const int step; // device units per press of an editor's step button

    // Builds the object of a parameter's class with the given default; nullptr
    // for parameters without one.
    static std::unique_ptr<FxParameter> create(const ParameterInfo& info, int defaultDeviceValue);

protected:
    int clampToRange(int value) const { return juce::jlimit(minimum, maximum, value); }
    // Truncates toward zero, then clamps; NaN counts as the minimum.
    int truncateAndClamp(double value) const;
    double linearNormalised(int value) const;

    JUCE_DECLARE_NON_COPYABLE(FxParameter)
};

// Square law, so the low frequencies get more of the slider.
class FrequencyParameter : public FxParameter
{
public:
    using FxParameter::FxParameter;

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;
};

// Logarithmic.
class DeesserFrequencyParameter : public FxParameter
{
public:
    DeesserFrequencyParameter(int minimumValue, int maximumValue, int defaultDeviceValue);

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;

    const double logRange; // log10(maximum / minimum)
};

// Tenths of a dB, linear, rounded.
class GainParameter : public FxParameter
{
public:
    using FxParameter::FxParameter;

    int normalisedToValue(double x) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;
};

// Tenths of a dB on a reversed square law: the slider's left end is the deepest range.
class GateRangeParameter : public FxParameter
{
public:
    using FxParameter::FxParameter;

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;
};

// Ratio times ten on a square law.
class RatioParameter : public FxParameter
{
public:
    using FxParameter::FxParameter;

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;
};

// Tenths of a millisecond, logarithmic.
class AttackParameter : public FxParameter
{
public:
    AttackParameter(int minimumValue, int maximumValue, int defaultDeviceValue);

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;

    const double logRange;
};

// Milliseconds, logarithmic, shown in seconds; steps of 10 ms.
class ReleaseParameter : public FxParameter
{
public:
    static constexpr int releaseStep = 10;

    ReleaseParameter(int minimumValue, int maximumValue, int defaultDeviceValue);

    int normalisedToValue(double x) const override;
    double valueToNormalised(int value) const override;
    juce::String normalisedToText(double x) const override;
    double textToNormalised(const juce::String& text) const override;

    const double logRange;
};

// Text helpers shared with the parameters that have no object.
namespace ParameterText
{
// printf's "%<width>d".
juce::String formatInteger(int value, int width);
// printf's "%<width>.<decimals>f", independent of the C locale.
juce::String formatFixed(double value, int width, int decimals);
// The text's leading integer, as atoi reads it; saturates instead of overflowing.
int leadingInteger(const juce::String& text);
// Truncates a scaled slider position toward zero, forgiving the rounding error
// of the position itself, so every device value survives value -> position -> value.
int truncatePosition(double scaled);
// The text's leading decimal number, as atof reads it; 0 when there is none.
double leadingNumber(const juce::String& text);
// A slider position held to 0..1; NaN counts as 0.
double clampPosition(double x);
} // namespace ParameterText
