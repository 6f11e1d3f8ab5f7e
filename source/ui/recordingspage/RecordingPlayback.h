#pragma once

#include "podcasts/RecordingPlayerSource.h"
#include "recordingspage/PlaybackOutput.h"

#include <juce_audio_devices/juce_audio_devices.h>

// Plays one recording from the card: the player source behind a read-ahead
// buffer (the card is slow), resampled to the device's rate when it differs.
// Lives on the message thread; stopping is always safe.
class RecordingPlayback
{
public:
    static constexpr int kReadAheadFrames = 48000;

    explicit RecordingPlayback(const RecordingInfo& recording);
    ~RecordingPlayback();

    bool canPlay() const { return output != nullptr && output->isAvailable(); }
    void play();
    void stop();
    void togglePlay();
    bool isPlaying() const { return transport.isPlaying(); }

    // The frame heard now, and a move to another.
    std::int64_t getPosition() const;
    void setPosition(std::int64_t frame);
    std::int64_t getTotalFrames() const { return player.getTotalLength(); }

    // The export output heard, 0 being the mix.
    void setOutput(int index) { player.setOutput(index); }
    int getOutput() const { return player.getOutput(); }

    // The audio outputs to choose from (one or none: no choice to offer).
    juce::StringArray getDeviceNames() const { return output != nullptr ? output->getDeviceNames() : juce::StringArray(); }
    juce::String getDeviceName() const { return output != nullptr ? output->getDeviceName() : juce::String(); }
    bool setDeviceName(const juce::String& name) { return output != nullptr && output->setDeviceName(name); }

    // True once the card could not be read any more.
    bool hasFailed() const { return player.hasFailed(); }

private:
    RecordingPlayerSource player;
    juce::TimeSliceThread readAhead { "Playback Read-Ahead" };
    juce::AudioTransportSource transport;
    std::unique_ptr<PlaybackOutput> output;
    double sampleRate;
};
