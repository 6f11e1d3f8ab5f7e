#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// Where a recording is heard: the system's default audio output, or in tests
// an output that pulls blocks on a timer with no device at all.
class PlaybackOutput
{
public:
    virtual ~PlaybackOutput() = default;

    // False when there is no device to play on; the play control is then disabled.
    virtual bool isAvailable() const = 0;
    virtual double getSampleRate() const = 0;
    // Plays source from now on (prepared by the output); null plays nothing.
    virtual void setSource(juce::AudioSource* source) = 0;

    // The outputs there are to choose from, the one in use, and a change of it
    // (false when it cannot be opened; the one before stays).
    virtual juce::StringArray getDeviceNames() const { return {}; }
    virtual juce::String getDeviceName() const { return {}; }
    virtual bool setDeviceName(const juce::String&) { return false; }

    // The output every player uses: the default device unless a test put in its own.
    static std::unique_ptr<PlaybackOutput> create();
    using Factory = std::function<std::unique_ptr<PlaybackOutput>()>;
    static void setFactory(Factory factory);
};

// Renders on the message thread, a block each tick, as a device would on its own.
class TimerPlaybackOutput : public PlaybackOutput, private juce::Timer
{
public:
    static constexpr int kBlockFrames = 480;
    static constexpr int kTickMs = 10;

    ~TimerPlaybackOutput() override;
    bool isAvailable() const override { return true; }
    double getSampleRate() const override { return 48000.0; }
    void setSource(juce::AudioSource* source) override;

    // Frames rendered so far, and the largest sample magnitude among them.
    juce::int64 getFramesRendered() const { return framesRendered; }
    float getLoudestSample() const { return loudest; }

private:
    void timerCallback() override;

    juce::AudioSource* current = nullptr;
    juce::AudioBuffer<float> block { 2, kBlockFrames };
    juce::int64 framesRendered = 0;
    float loudest = 0.0f;
};
