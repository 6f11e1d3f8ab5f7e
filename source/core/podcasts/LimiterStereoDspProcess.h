#pragma once

#include <array>
#include <cstdint>

// An audio processing block with normalised parameters.
class FxBase
{
public:
    virtual ~FxBase() = default;
    virtual void reset() {}
    virtual void setParameter(int /*index*/, float /*value*/) {}
    virtual float getParameter(int /*index*/) { return 0.0f; }
};

// Peak limiter holding the signal under a -1 dB ceiling: instant-ish attack,
// a release that follows a slow average so sustained loud passages are not pumped.
class LimiterDspProcess : public FxBase
{
public:
    enum Parameter
    {
        threshold = 0,
        attack = 1,
        release = 2,
        outputLevel = 3
    };

    explicit LimiterDspProcess(double sampleRate);

    void setParameter(int index, float value) override;
    float getParameter(int index) override;

    static float attackCoefficient(float attackSeconds, float sampleRate);

protected:
    // One frame's gain from its level; updates the envelope state.
    float computeGain(float level);

    std::int32_t parameterCount = 4;

    float thresholdParameter = 0.5f;
    float thresholdMinimum = -12.0f;
    float thresholdRange = 24.0f;
    float thresholdDb = 0.0f;
    float thresholdLinear = 1.0f;

    float attackSampleRate = 48000.0f;
    float attackMinimumTime = 0.0001f;
    float attackMaximumTime = 0.01f;
    float attackDecades = 2.0f;
    float attackTime = 0.0001f;
    float attackCoeff = 0.0f;
    float attackParameter = 0.0f;

    std::int32_t releaseMode = 1;
    float releaseSampleRate = 48000.0f;
    float releaseParameter = 0.0f;
    float releaseMix = 0.5f;
    float releaseStep = 0.0f; // dB per sample

    float outputParameter = 1.0f;
    float outputMinimum = -20.0f;
    float outputRange = 20.0f;
    float outputDb = 0.0f;
    float outputLinear = 1.0f;

    float ceilingDb = -1.0f;
    float sampleRate = 48000.0f;
    float envelope = 0.0f;    // dB over the ceiling
    float slowAverage = 0.0f; // dB
    float holdLevel = 0.0f;   // dB
    std::uint8_t ringIndex = 0;
};

// The stereo limiter with a 32-frame lookahead, so the gain is down before
// the peak that caused it leaves the ring.
class LimiterStereoDspProcess : public LimiterDspProcess
{
public:
    static constexpr int kRingFrames = 64;
    static constexpr int kLookaheadFrames = 32;

    explicit LimiterStereoDspProcess(double sampleRate);

    // Interleaved left/right doubles, processed in place.
    void processStereo(double* frames, int count);

private:
    std::array<float, kRingFrames> ringLeft {};
    std::array<float, kRingFrames> ringRight {};
};
