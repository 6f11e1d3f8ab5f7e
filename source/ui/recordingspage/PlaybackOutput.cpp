/*
 * Picks where playback audio goes, through create(): a factory installed with setFactory() wins,
 * otherwise the system's default device is opened. The device version connects a source to a
 * device manager through an AudioSourcePlayer callback. The timer version instead pulls 480-frame
 * blocks every 10 ms on the message thread (480 frames at 48000 Hz is 10 ms), counting the frames
 * and tracking the peak sample.
 */
#include "recordingspage/PlaybackOutput.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
// A function-local static, built on first use, that stays empty until setFactory() fills it.
PlaybackOutput::Factory& factoryInUse()
{
    static PlaybackOutput::Factory factory;
    return factory;
}

// The system's default output, stereo; ALSA on Linux, which PipeWire and
// PulseAudio serve on a desktop.
class DevicePlaybackOutput : public PlaybackOutput
{
public:
    DevicePlaybackOutput()
    {
        // Zero inputs and two outputs.
        const auto error = manager.initialiseWithDefaultDevices(0, 2);
        // The output counts as usable only if opening reported no error and a device is actually
        // open.
        available = error.isEmpty() && manager.getCurrentAudioDevice() != nullptr;
        if (! available)
            juce::Logger::writeToLog("No audio output for playback: " + error);
    }

    ~DevicePlaybackOutput() override
    {
        // The source is detached before the device closes, so the callback stops before its source
        // is dropped.
        setSource(nullptr);
        manager.closeAudioDevice();
    }

    bool isAvailable() const override { return available; }

    double getSampleRate() const override
    {
        auto* device = manager.getCurrentAudioDevice();
        // With no open device, 48000 Hz is reported.
        return device != nullptr ? device->getCurrentSampleRate() : 48000.0;
    }

    void setSource(juce::AudioSource* source) override
    {
        if (! available)
            return;
        if (source == nullptr)
        {
            // The callback is removed before the player's source is cleared, so the device thread
            // never renders from a source that is being let go.
            manager.removeAudioCallback(&player);
            player.setSource(nullptr);
            return;
        }
        player.setSource(source);
        // The player gets its source before it is registered, so its first callback already has
        // something to render.
        manager.addAudioCallback(&player);
    }

    juce::StringArray getDeviceNames() const override
    {
        auto* type = manager.getCurrentDeviceTypeObject();
        // false asks for output device names.
        return type != nullptr ? type->getDeviceNames(false) : juce::StringArray();
    }

    juce::String getDeviceName() const override
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    bool setDeviceName(const juce::String& name) override
    {
        auto setup = manager.getAudioDeviceSetup();
        const auto before = setup;
        setup.outputDeviceName = name;
        // If the new device fails, the earlier setup is reapplied and its result is not checked.
        const auto error = manager.setAudioDeviceSetup(setup, true);
        if (error.isEmpty() && manager.getCurrentAudioDevice() != nullptr)
            return true;
        juce::Logger::writeToLog("Cannot play on " + name + ": " + error);
        manager.setAudioDeviceSetup(before, true);
        return false;
    }

private:
    juce::AudioDeviceManager manager;
    juce::AudioSourcePlayer player;
    bool available = false;
};
} // namespace

std::unique_ptr<PlaybackOutput> PlaybackOutput::create()
{
    if (factoryInUse())
        return factoryInUse()();
    return std::make_unique<DevicePlaybackOutput>();
}

void PlaybackOutput::setFactory(Factory factory)
{
    factoryInUse() = std::move(factory);
}

TimerPlaybackOutput::~TimerPlaybackOutput()
{
    setSource(nullptr);
}

void TimerPlaybackOutput::setSource(juce::AudioSource* source)
{
    // The timer stops first, so no tick renders during the swap; the old source is released before
    // the new one is prepared at 480 frames and 48000 Hz.
    stopTimer();
    if (current != nullptr)
        current->releaseResources();
    current = source;
    if (current == nullptr)
        return;
    current->prepareToPlay(kBlockFrames, getSampleRate());
    startTimer(kTickMs);
}

void TimerPlaybackOutput::timerCallback()
{
    if (current == nullptr)
        return;
    // The block is cleared first, so any channel the source does not write counts as silence.
    block.clear();
    current->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, kBlockFrames));
    // Neither the frame count nor the peak is ever reset, not even when the source changes.
    framesRendered += kBlockFrames;
    loudest = juce::jmax(loudest, block.getMagnitude(0, kBlockFrames));
}
