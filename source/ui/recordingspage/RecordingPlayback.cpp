/*
 * Plays a recording by putting its player source behind an AudioTransportSource that buffers
 * through a read-ahead thread, and hands the transport to the output only when one is available.
 * Positions are frames outside and seconds inside, converted with the recording's rate, or 48000
 * when that rate is 0.
 */
#include "recordingspage/RecordingPlayback.h"

#include <cmath>

RecordingPlayback::RecordingPlayback(const RecordingInfo& recording)
    : player(recording), output(PlaybackOutput::create()), sampleRate(recording.sampleRate > 0 ? recording.sampleRate : 48000)
{
    readAhead.startThread();
    transport.setSource(&player, kReadAheadFrames, &readAhead, sampleRate, 2);
    if (canPlay())
        output->setSource(&transport);
}

RecordingPlayback::~RecordingPlayback()
{
    // Teardown runs backwards from set-up: stop, detach the output, detach the source, then wait
    // up to two seconds for the read-ahead thread.
    transport.stop();
    if (output != nullptr)
        output->setSource(nullptr);
    transport.setSource(nullptr);
    readAhead.stopThread(2000);
}

void RecordingPlayback::play()
{
    if (! canPlay() || player.hasFailed())
        return;
    if (getPosition() >= getTotalFrames())
        setPosition(0);
    transport.start();
}

void RecordingPlayback::stop()
{
    transport.stop();
}

void RecordingPlayback::togglePlay()
{
    if (isPlaying())
        stop();
    else
        play();
}

std::int64_t RecordingPlayback::getPosition() const
{
    return static_cast<std::int64_t>(std::llround(transport.getCurrentPosition() * sampleRate));
}

void RecordingPlayback::setPosition(std::int64_t frame)
{
    transport.setPosition(static_cast<double>(juce::jlimit<std::int64_t>(0, getTotalFrames(), frame)) / sampleRate);
}
