/*
 * Streams an audio file as the console's interleaved sound at ConsoleProtocol::kSoundRate. open
 * takes the reader's shape and calls restart, which resets every position and builds a libsoxr
 * resampler only when the rates differ. readFloatFrames pulls fixed chunks through refillInput,
 * passes them straight through or through the resampler, drains it at the end and pads with zeros.
 * readFrames accepts only a read that continues from the last one or starts again at frame zero,
 * and converts floats to 16-bit samples; open must have succeeded first.
 */
#include "utils/ConsoleSoundSource.h"

#include "firmware/bellhaven.h"
#include "utils/TarvikAudioFormatManager.h"

#include <algorithm>

ConsoleSoundSource::ConsoleSoundSource(const juce::File& file) : sourceFile(file)
{
}

ConsoleSoundSource::ConsoleSoundSource(std::unique_ptr<juce::AudioFormatReader> r) : reader(std::move(r))
{
}

ConsoleSoundSource::~ConsoleSoundSource()
{
    if (resampler != nullptr)
        soxr_delete(resampler);
}

// Truncates rather than rounds: 3 frames at 44100 Hz give 3 * 48000 / 44100 = 3.27, so 3 frames. A
// zero or negative rate or length gives 0.
juce::int64 ConsoleSoundSource::outputFramesFor(juce::int64 inputFrames, double inputRate)
{
    if (inputRate <= 0.0 || inputFrames <= 0)
        return 0;
    return juce::int64(double(inputFrames) * double(ConsoleProtocol::kSoundRate) / inputRate);
}

juce::int64 ConsoleSoundSource::getOutputFrames() const
{
    return outputFramesFor(lengthInFrames, sampleRate);
}

bool ConsoleSoundSource::open()
{
    // The file constructor leaves the reader empty until here; a source built from a reader has no
    // file and keeps that reader.
    if (reader == nullptr && sourceFile != juce::File())
        reader = TarvikAudioFormatManager::getInstance()->createReaderFor(sourceFile);
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        return false;

    // Only the first two channels are ever read: a mono file stays mono, and a six-channel file
    // becomes stereo.
    channels = int(juce::jmin(reader->numChannels, 2u));
    sampleRate = reader->sampleRate;
    lengthInFrames = reader->lengthInSamples;
    readBuffer.setSize(channels, kInputChunkFrames);
    // Allocated once for a full chunk; refillInput then overwrites it in place, so memory does not
    // grow with the sound's length.
    inputFrames.assign(size_t(kInputChunkFrames) * size_t(channels), 0.0f);
    return restart();
}

bool ConsoleSoundSource::restart()
{
    // The old resampler still holds the previous run's input and tail, so it is rebuilt rather
    // than reused.
    if (resampler != nullptr)
        soxr_delete(resampler);
    resampler = nullptr;
    readerPosition = 0;
    outputPosition = 0;
    inputUsed = inputHeld = 0;
    inputEnded = false;
    flushed = false;

    // Equal rates leave resampler null, which readFloatFrames takes as the pass-through case.
    if (juce::approximatelyEqual(sampleRate, double(ConsoleProtocol::kSoundRate)))
        return true;

    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec(SOXR_VHQ, 0);
    resampler = soxr_create(sampleRate, double(ConsoleProtocol::kSoundRate), unsigned(channels), &error, &io, &quality, nullptr);
    return error == nullptr && resampler != nullptr;
}

bool ConsoleSoundSource::refillInput()
{
    // For 10000 frames the chunks are 4096, 4096 and 1808; the next call gets 0 and only marks the
    // input as ended.
    const auto count = int(juce::jmin(juce::int64(kInputChunkFrames), lengthInFrames - readerPosition));
    if (count <= 0)
    {
        inputEnded = true;
        return true;
    }
    // Cleared so that any channel the reader does not fill reads as silence.
    readBuffer.clear();
    if (! reader->read(&readBuffer, 0, count, readerPosition, true, true))
        return false;
    // Interleaves the reader's planar channels: sample i of channel c goes to index i * channels +
    // c.
    for (int c = 0; c < channels; ++c)
    {
        const float* from = readBuffer.getReadPointer(c);
        for (int i = 0; i < count; ++i)
            inputFrames[size_t(i * channels + c)] = from[i];
    }
    readerPosition += count;
    inputUsed = 0;
    inputHeld = size_t(count);
    return true;
}

bool ConsoleSoundSource::readFloatFrames(int numFrames, float* destination)
{
    size_t produced = 0;
    const auto wanted = size_t(numFrames);

    while (produced < wanted)
    {
        // A refill happens only once the chunk is used up and the reader has more; a failing read
        // fails the whole request.
        if (inputUsed == inputHeld && ! inputEnded && ! refillInput())
            return false;

        if (resampler == nullptr)
        {
            // Already at 48 kHz: the frames pass straight through.
            if (inputUsed == inputHeld)
                break;
            const size_t n = std::min(wanted - produced, inputHeld - inputUsed);
            std::copy_n(inputFrames.data() + inputUsed * size_t(channels), n * size_t(channels),
                        destination + produced * size_t(channels));
            inputUsed += n;
            produced += n;
            continue;
        }

        size_t consumed = 0, made = 0;
        // With no input left, a null input asks libsoxr to flush the frames it still buffers.
        const bool draining = inputUsed == inputHeld && inputEnded;
        if (draining && flushed)
            break;
        const float* in = draining ? nullptr : inputFrames.data() + inputUsed * size_t(channels);
        const size_t inCount = draining ? 0 : inputHeld - inputUsed;
        if (soxr_process(resampler, in, inCount, &consumed, destination + produced * size_t(channels), wanted - produced, &made) != nullptr)
            return false;
        inputUsed += consumed;
        produced += made;
        // A drain call that gives nothing more means the resampler is empty.
        if (draining && made == 0)
            flushed = true;
    }

    // Past the end of the material the console's sound is silence.
    std::fill(destination + produced * size_t(channels), destination + wanted * size_t(channels), 0.0f);
    // Advances by the full request, zero padding included, so the next call must start exactly
    // here.
    outputPosition += numFrames;
    return true;
}

bool ConsoleSoundSource::readFrames(juce::int64 startFrame, int numFrames, int channelsWanted, juce::int16* destination)
{
    // The caller must ask for the source's own channel count; no mixing is done.
    if (reader == nullptr || numFrames < 0 || channelsWanted != channels)
        return false;
    if (startFrame != outputPosition)
    {
        // Only a fresh start is supported: the resampler runs forwards.
        if (startFrame != 0 || ! restart())
            return false;
    }
    // Kept between calls and resized to numFrames * channels; destination must hold as many
    // samples.
    floatBlock.resize(size_t(numFrames) * size_t(channels));
    if (! readFloatFrames(numFrames, floatBlock.data()))
        return false;
    for (size_t i = 0; i < floatBlock.size(); ++i)
        destination[i] = toConsoleSample(floatBlock[i]);
    return true;
}
