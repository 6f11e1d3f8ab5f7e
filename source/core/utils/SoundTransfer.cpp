/*
 * Runs the two sound transfer jobs against a ConsoleProtocol. uploadSound opens the file through
 * ConsoleSoundSource, sends it under the console's lock and records the pad's new sound in the
 * model on success. downloadSound checks that the pad holds a sound, fetches it into the target
 * file and, when the console flags it, calls normaliseInPlace. That function measures the peak,
 * then rewrites the file at a fixed gain through FileReplacement, so a failed or stopped run
 * leaves the received file intact. Console progress in percent is passed on as a fraction from 0
 * to 1.
 */
#include "utils/SoundTransfer.h"

#include "storage/ExistingFile.h"
#include "storage/FileReplacement.h"
#include "firmware/bellhaven.h"
#include "soundboard/SoundboardState.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/TarvikAudioFormatManager.h"

namespace SoundTransfer
{
juce::String titleFor(const juce::String& path)
{
    // lastIndexOfChar gives -1 when a separator is absent, so substring(0) keeps the whole path:
    // "C:\\a/b.c.wav" gives "b.c".
    const int separator = juce::jmax(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
    auto name = path.substring(separator + 1);
    const int dot = name.lastIndexOfChar('.');
    return dot >= 0 ? name.substring(0, dot) : name;
}

juce::String tagFor(const juce::String& path)
{
    // A title shorter than the tag length is kept whole.
    return titleFor(path).substring(0, kTagCharacters);
}

int uploadSound(ConsoleProtocol& console, const juce::String& sourcePath, int pad, SoundboardState* model,
                const ProgressCallback& progress)
{
    // A missing or relative path fails before the lock is taken or any progress is shown.
    if (! isExistingAbsoluteFile(sourcePath))
        return uploadFailed;
    const juce::File file(sourcePath);

    // Nothing else reaches the console while a sound streams to it.
    const juce::ScopedLock sl(console.ioLock);
    if (progress)
        progress(0.0);

    ConsoleSoundSource source(file);
    ConsoleProtocol::SentSound sent;
    const int result = console.sendSound(source, pad, tagFor(sourcePath),
                                         [&progress](int percent) { if (progress) progress(percent / 100.0); }, sent);
    // Only a completed send changes the model; any other result is returned as sendSound gave it.
    if (result == ConsoleProtocol::sendDone && model != nullptr)
        model->setPadSound(pad, sent.crc, sent.size);
    return result;
}

int downloadSound(ConsoleProtocol& console, int pad, const juce::File& target, const ProgressCallback& progress,
                  const StatusCallback& status)
{
    if (status)
        status({});
    juce::uint32 size = 0;
    // A pad reporting size zero holds no sound, so nothing is fetched.
    if (! console.readPadSoundSize(pad, size) || size == 0)
        return downloadFailed;

    const bool received = console.fetchSound(pad, target, [&progress](int percent) {
        if (progress)
            progress(percent / 100.0);
    });
    // Reset after the fetch, whether it succeeded or not, so a following normalisation shows its
    // own progress from zero.
    if (progress)
        progress(0.0);
    if (! received)
        return downloadFailed;

    int channels = 0, flag = 0;
    // When the info cannot be read, or the flag is zero, the file is kept as received and counts
    // as done.
    if (! console.readPadSoundInfo(pad, channels, flag) || flag == 0)
        return downloadDone;

    if (status)
        status(TRANS("Finalising Audio"));
    return normaliseInPlace(target, progress) ? downloadDone : downloadNotNormalised;
}

namespace
{
// The WAV writer deletes the stream it writes to; this one passes the bytes
// on to a stream it does not own, whose final flush can then be checked.
class PassOnStream : public juce::OutputStream
{
public:
    explicit PassOnStream(juce::OutputStream& destination) : target(destination) {}

    // Every call forwards at once and holds no bytes, so the writer's final flush lands on the
    // replacement's stream.
    void flush() override { target.flush(); }
    bool setPosition(juce::int64 position) override { return target.setPosition(position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write(const void* data, size_t bytes) override { return target.write(data, bytes); }

private:
    juce::OutputStream& target;
};

float peakOfFirstTwoChannels(juce::AudioFormatReader& reader)
{
    // ranges holds up to two channels; the peak is the largest absolute minimum or maximum, so
    // ranges of [-0.5, 0.3] and [-0.2, 0.8] give 0.8.
    const int channels = int(juce::jmin(reader.numChannels, 2u));
    juce::Range<float> ranges[2];
    reader.readMaxLevels(0, reader.lengthInSamples, ranges, channels);
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        peak = juce::jmax(peak, std::abs(ranges[c].getStart()), std::abs(ranges[c].getEnd()));
    return peak;
}
} // namespace

bool normaliseInPlace(const juce::File& file, const ProgressCallback& progress)
{
    auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(file);
    if (reader == nullptr)
        return false;

    // A silent sound has no peak to scale to; it is kept as it came.
    const float peak = peakOfFirstTwoChannels(*reader);
    if (peak <= 0.0f)
        return true;
    // A peak of 0.5 gives a gain of 0.99 / 0.5 = 1.98.
    const float gain = kNormalisedPeak / peak;
    const int channels = int(juce::jmin(reader->numChannels, 2u));

    // The received file stays as it is unless the whole normalised one reached the disk.
    FileReplacement replacement(file);
    const bool written = replacement.write(
        [&](juce::OutputStream& out) {
            // Kept in a unique_ptr until the writer exists, so a failed createWriterFor still
            // frees it; it is released only once the writer has taken it.
            auto passOn = std::make_unique<PassOnStream>(out);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(passOn.get(), reader->sampleRate, unsigned(channels), int(reader->bitsPerSample), {}, 0));
            if (writer == nullptr)
                return false;
            passOn.release(); // the writer owns it now

            // Frames per block of 16-bit samples filling one console block: for stereo,
            // kBlockBytes / 4.
            const int blockFrames = ConsoleProtocol::kBlockBytes / (2 * channels);
            juce::AudioBuffer<float> buffer(channels, blockFrames);
            const auto total = reader->lengthInSamples;
            for (juce::int64 position = 0; position < total; position += blockFrames)
            {
                // Returning false leaves the replacement uncommitted, so a stopped thread keeps
                // the received file.
                if (juce::Thread::currentThreadShouldExit())
                    return false;
                const int count = int(juce::jmin(juce::int64(blockFrames), total - position));
                buffer.clear();
                reader->read(&buffer, 0, count, position, true, true);
                buffer.applyGain(0, count, gain);
                if (! writer->writeFromAudioSampleBuffer(buffer, 0, count))
                    return false;
                if (progress)
                    progress(1.0 - double(total - position - count) / double(total));
            }
            // Ending the writer completes the header; the replacement then checks it reached the disk.
            writer.reset();
            return true;
        },
        kNormaliseBufferBytes);

    // The reader is closed before commit replaces the file it has open.
    reader.reset();
    return written && replacement.commit();
}
} // namespace SoundTransfer
