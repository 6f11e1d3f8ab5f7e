/*
 * Plays one export output of a card recording as an AudioSource. It reads interleaved 24-bit
 * frames from whichever file holds the play position and writes that output to the buffer's first
 * one or two channels. The lock serialises the reader and the position between the audio callback,
 * seeking and releaseResources. The output choice and the failure flag are atomics read on each
 * block. The reader is opened lazily in getNextAudioBlock and reopened whenever the position moves
 * into another file or after a seek; after a failed open or read, blocks stay silent while the
 * failure flag is set.
 */
#include "podcasts/RecordingPlayerSource.h"

#include "podcasts/PodcastExport.h"

#include <algorithm>

namespace
{
constexpr float kFullScale24 = 8388608.0f; // 2^23

inline float sampleAt(const std::uint8_t* p)
{
    // The same sign extension as the overview's reader, scaled so full scale maps to -1..1.
    const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                             | static_cast<std::uint32_t>(p[2]) << 24)
                 >> 8;
    return static_cast<float>(s) / kFullScale24;
}
} // namespace

RecordingPlayerSource::RecordingPlayerSource(const RecordingInfo& listed) : recording(listed)
{
    // Each output gets the next range of channels, in the order of the export's track layout.
    int channel = 0;
    for (const auto& track : PodcastExport::trackLayout(recording.channels))
    {
        outputs.push_back({ channel, track.channels });
        channel += track.channels;
    }
}

void RecordingPlayerSource::setOutput(int newOutput)
{
    // Indices outside the outputs are ignored and leave the current output in place.
    if (newOutput >= 0 && newOutput < getNumOutputs())
        output = newOutput;
}

void RecordingPlayerSource::prepareToPlay(int, double) {}

void RecordingPlayerSource::releaseResources()
{
    const juce::ScopedLock sl(lock);
    reader.reset();
}

// Opens the file whose frame range holds frame, at frame's offset within it. A frame outside every
// file, a failed open or a channel count mismatch returns false with no reader. readerEnd marks
// where the next file must take over.
bool RecordingPlayerSource::openAt(std::uint64_t frame)
{
    reader.reset();
    for (int f = 0; f < recording.files.size() && f < static_cast<int>(recording.framesPerFile.size()); ++f)
    {
        const std::uint64_t start = recording.startFramePerFile[static_cast<size_t>(f)];
        const std::uint64_t end = start + recording.framesPerFile[static_cast<size_t>(f)];
        if (frame < start || frame >= end)
            continue;
        auto opened = std::make_unique<SourceBlockReader>();
        if (! opened->open(recording.files[f], static_cast<std::uint32_t>(frame - start), kReadFrames)
            || opened->getChannels() != recording.channels)
            return false;
        reader = std::move(opened);
        readerEnd = end;
        return true;
    }
    return false;
}

void RecordingPlayerSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // The buffer region is cleared first, so whatever is not written (past the end, after a
    // failure, or with no outputs) plays as silence.
    info.clearActiveBufferRegion();
    const juce::ScopedLock sl(lock);
    const int outputIndex = output.load();
    if (outputs.empty() || info.buffer->getNumChannels() == 0)
        return;
    const auto& heard = outputs[static_cast<size_t>(outputIndex)];
    auto* left = info.buffer->getWritePointer(0, info.startSample);
    auto* right = info.buffer->getNumChannels() > 1 ? info.buffer->getWritePointer(1, info.startSample) : nullptr;
    // A one-channel output reads the same channel for both sides, so it plays on left and right
    // alike.
    const int rightChannel = heard.firstChannel + (heard.channels > 1 ? 1 : 0);

    int written = 0;
    while (written < info.numSamples && position < recording.totalFrames && ! failed.load())
    {
        // The reader is opened again when there is none, or once the position reaches the end of
        // the open file.
        if ((reader == nullptr || position >= readerEnd) && ! openAt(position))
        {
            failed = true;
            reader.reset();
            break;
        }
        // A read is bounded by the space left in the buffer, the read size, the file's end and the
        // recording's end. For example, 10 frames before readerEnd with 512 requested reads 10,
        // then opens the next file for the rest.
        const auto frames = static_cast<int>(std::min({ static_cast<std::uint64_t>(info.numSamples - written),
                                                        static_cast<std::uint64_t>(kReadFrames), readerEnd - position,
                                                        static_cast<std::uint64_t>(recording.totalFrames) - position }));
        if (! reader->readBlock(frames))
        {
            failed = true;
            reader.reset();
            break;
        }
        const auto* data = reader->data();
        const int frameBytes = reader->getFrameBytes();
        for (int i = 0; i < frames; ++i)
        {
            const auto* frame = data + static_cast<size_t>(i) * static_cast<size_t>(frameBytes);
            left[written + i] = sampleAt(frame + 3 * heard.firstChannel);
            if (right != nullptr)
                right[written + i] = sampleAt(frame + 3 * rightChannel);
        }
        written += frames;
        position += static_cast<std::uint64_t>(frames);
    }
}

void RecordingPlayerSource::setNextReadPosition(juce::int64 newPosition)
{
    const juce::ScopedLock sl(lock);
    // Out-of-range positions are clamped to 0..totalFrames; a seek to totalFrames plays only
    // silence.
    const auto clamped = static_cast<std::uint64_t>(juce::jlimit<juce::int64>(0, recording.totalFrames, newPosition));
    // A seek to the current position keeps the open reader; any other position drops it, and the
    // next block reopens at the new position.
    if (clamped == position)
        return;
    position = clamped;
    reader.reset();
}

juce::int64 RecordingPlayerSource::getNextReadPosition() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<juce::int64>(position);
}

juce::int64 RecordingPlayerSource::getTotalLength() const
{
    return recording.totalFrames;
}
