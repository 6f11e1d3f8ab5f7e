/*
 * Encodes a recording into one MP3 per selected output through a small pipeline. BatchReader
 * copies the card's frames, batch by batch, into four rotating slots. Each EncoderPool thread
 * repeatedly takes whichever stage may go on: the next read, the copy into the mix tap, output 0's
 * gain, limiter and metering, or the encoder that is furthest behind. All pipeline counters are
 * guarded by one mutex. A slot is refilled only after every stage has passed its batch, and only
 * the calling thread checks for a stop and reports progress. When the threads end, failures are
 * recorded in ExportOutputs, and each encoder is finished only if every frame passed.
 */
#include "podcasts/ExportWriters.h"

#include "common/AppInfo.h"
#include "podcasts/EncoderPool.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportPlanning.h"
#include "podcasts/MixTap.h"
#include "podcasts/Mp3Output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace ExportStages
{
namespace
{
// A batch of eight blocks keeps the encoder pool's hand-overs (and the idle
// tail of each) rare.
constexpr int kEncodeBatchFrames = 8 * PodcastExport::kBlockFrames;

// When the recording was made, as an ID3v2.4 timestamp; empty when unknown.
juce::String recordingTimestamp(const RecordingInfo& recording)
{
    // The card's own clock reading, the same in every locale and time zone.
    const auto& key = recording.timeKey;
    // The key is accepted only as eight digits, an underscore and six digits. It is read as
    // YYYYMMDD_HHMMSS and rearranged into YYYY-MM-DDTHH:MM:SS.
    if (key.length() == 15 && key[8] == '_' && key.removeCharacters("_").containsOnly("0123456789"))
        return key.substring(0, 4) + "-" + key.substring(4, 6) + "-" + key.substring(6, 8) + "T" + key.substring(9, 11)
             + ":" + key.substring(11, 13) + ":" + key.substring(13, 15);
    // A creation time of zero counts as unknown, so no timestamp is given.
    if (recording.creationTime.toMilliseconds() == 0)
        return {};
    return recording.creationTime.formatted("%Y-%m-%dT%H:%M:%S");
}

// The card's frames in batches of up to kEncodeBatchFrames, each file from its
// start, copied out of the reader so one batch can be encoded while the next is read.
class BatchReader
{
public:
    // Only references are kept, so recording and control must outlive the reader.
    BatchReader(const RecordingInfo& source, const ExportControl& exportControl)
        : recording(source), control(exportControl)
    {
    }

    // Reads the next batch into bytes; false at the end or on failure (failed() tells).
    bool next(std::vector<std::uint8_t>& bytes, int& frames, int& frameBytes)
    {
        frames = 0;
        // Files with zero frames, or without an entry in framesPerFile, are skipped. Each file
        // with frames gets a fresh reader opened at its start.
        while (left == 0)
        {
            if (fileIndex >= static_cast<size_t>(recording.files.size()))
                return false;
            const size_t f = fileIndex++;
            left = f < recording.framesPerFile.size() ? recording.framesPerFile[f] : 0;
            if (left == 0)
                continue;
            reader = std::make_unique<SourceBlockReader>();
            // A file that cannot be opened ends the batches, and failed() then reports true.
            if (! reader->open(recording.files[static_cast<int>(f)], 0, kEncodeBatchFrames))
                return fail();
        }
        // A batch is the smaller of the frames left in this file and kEncodeBatchFrames, so no
        // batch spans two files.
        const int batch = static_cast<int>(std::min<std::uint32_t>(left, kEncodeBatchFrames));
        if (! reader->readBlock(batch))
            return fail();
        noteSourceRead(control, *reader, batch);
        frameBytes = reader->getFrameBytes();
        // The buffer is sized for a full batch, but only batch frames are copied into it.
        bytes.resize(static_cast<size_t>(kEncodeBatchFrames) * static_cast<size_t>(frameBytes));
        // The frames are copied out because the next read refills the reader's buffer while other
        // threads still use this batch.
        std::memcpy(bytes.data(), reader->data(), static_cast<size_t>(batch) * static_cast<size_t>(frameBytes));
        left -= static_cast<std::uint32_t>(batch);
        frames = batch;
        return true;
    }

    bool failed() const { return failure; }

private:
    bool fail()
    {
        failure = true;
        return false;
    }

    const RecordingInfo& recording;
    const ExportControl& control;
    std::unique_ptr<SourceBlockReader> reader;
    size_t fileIndex = 0;
    std::uint32_t left = 0;
    bool failure = false;
};

// Records why an MP3 output failed, when its file was the cause; always false.
bool failedMp3(ExportOutputs& files, const Mp3Output& output, const juce::String& name)
{
    // An empty write error means the file was not the cause, so nothing is recorded. The export
    // then ends with the plain failure message.
    const auto reason = output.getWriteError();
    if (reason.isNotEmpty())
        files.fail("cannot write " + outputFile(files.folder, name, ".mp3").getFileName() + ": " + reason);
    return false;
}

} // namespace

bool writeMp3Files(ExportOutputs& files, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control, const TrackMask& writeTrack, MixTap* tap)
{
    Mp3Output::Parameters parameters;
    parameters.bitrate = settings.mp3Bitrate;
    parameters.outputSampleRate = settings.mp3SampleRate;
    parameters.inputSampleRate = static_cast<int>(recording.sampleRate);
    parameters.totalFrames = recording.totalFrames;
    parameters.chapters = Mp3Output::chaptersFromMarkers(absoluteMarkers(recording), recording.totalFrames,
                                                         recording.sampleRate);
    parameters.recordingTime = recordingTimestamp(recording);
    parameters.encodedBy = AppInfo::name() + " " + AppInfo::version();
    // Titles use the recording's own name when it has one, else the base name, followed by each
    // output's suffix.
    const auto title = recording.name.isNotEmpty() ? recording.name : baseName;

    std::vector<std::unique_ptr<Mp3Output>> outputs(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        if (stopRequested(control))
            return false;
        // Outputs the mask leaves out stay null, and every later loop skips them.
        if (! writeTrack[t])
            continue;
        outputs[t] = std::make_unique<Mp3Output>();
        const auto file = files.create(baseName + tracks[t].suffix, ".mp3");
        // create has already recorded why staging failed.
        if (file == juce::File())
            return false;
        parameters.title = title + tracks[t].suffix;
        if (! outputs[t]->open(file, tracks[t].channels, parameters))
            return failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
    }

    const auto offsets = trackOffsets(tracks);
    // The bytes per frame are the last offset plus the last output's channel bytes, which is 14 ×
    // kBytesPerSample for the 14-channel layout. A batch with any other frame size is treated as a
    // read failure.
    const int expectedFrameBytes = offsets.back() + tracks.back().channels * kBytesPerSample;
    // This turns decibels into a linear factor; e.g. a gain of -6 dB gives about 0.501.
    const double g = std::pow(10.0, loudness.gain / 20.0);
    // Output 0's gain and limiter run apart from its encoder, as a stage of
    // their own: in the mix pass they would otherwise add to LAME's time.
    const bool conditionApart = outputs[0] != nullptr && loudness.gain != 0.0;

    // Every stage goes batch by batch at its own pace: the read, the tap,
    // output 0's conditioning and each output's encoder. A thread takes
    // whichever stage may go on, so both cores stay busy to the end rather
    // than meeting after every batch. A batch's buffer is read into again
    // once every stage has passed it.
    constexpr int kSlots = 4;
    struct Slot
    {
        std::vector<std::uint8_t> bytes;
        std::vector<double> conditioned;
        int frames = 0;            // read into bytes
        int conditionedFrames = 0; // output 0's, kept apart: the read may refill bytes first
    };
    std::array<Slot, kSlots> slots;
    if (conditionApart)
        for (auto& slot : slots)
            slot.conditioned.assign(static_cast<size_t>(2 * kEncodeBatchFrames), 0.0);

    // Stereo outputs first: long encodes are started before short ones.
    std::vector<size_t> encodeOrder;
    for (size_t t = 0; t < tracks.size(); ++t)
        if (outputs[t] != nullptr)
            encodeOrder.push_back(t);
    // stable_sort keeps the track order among outputs with the same channel count.
    std::stable_sort(encodeOrder.begin(), encodeOrder.end(),
                     [&tracks](size_t a, size_t b) { return tracks[a].channels > tracks[b].channels; });

    BatchReader reader(recording, control);
    std::mutex lock; // guards everything below
    std::condition_variable changed;
    // These counters count batches: batchesRead is how many have been read, and each stage's
    // counter is the next batch it takes. Batch n lives in slot n % kSlots.
    int batchesRead = 0, tapNext = 0, conditionNext = 0;
    bool readBusy = false, readEnded = false, tapBusy = false, conditionBusy = false;
    std::vector<int> encodeNext(tracks.size(), 0);
    std::vector<char> encodeBusy(tracks.size(), 0);
    bool stopping = false, readFailed = false, tapFailed = false;
    std::vector<char> encodeFailed(tracks.size(), 0);
    int batchesPassed = 0; // every stage is past these
    std::uint64_t done = 0, reported = 0;

    const bool tapping = tap != nullptr;
    // This is the oldest batch that some stage still needs from the slots. When output 0 is
    // conditioned apart, its encoder reads the conditioned buffer rather than the slot, so it is
    // left out here and is bounded through the condition stage.
    auto oldestUnpassed = [&] {
        int oldest = batchesRead;
        if (tapping)
            oldest = std::min(oldest, tapNext);
        if (conditionApart)
            oldest = std::min(oldest, conditionNext);
        for (const auto t : encodeOrder)
            if (! (t == 0 && conditionApart))
                oldest = std::min(oldest, encodeNext[t]);
        return oldest;
    };
    // The pass has finished when stopping is set, or when reading has ended and every stage has
    // passed every batch read. That includes output 0's encoder of conditioned data.
    auto finished = [&] { return stopping || (readEnded && ! readBusy && oldestUnpassed() == batchesRead
                                               && (! conditionApart || encodeNext[0] == batchesRead)); };

    enum class Stage { none, read, copy, condition, encode };
    // Picks the next piece of work; called under the lock.
    auto pick = [&](size_t& track) -> Stage
    {
        // A read may start only while fewer than kSlots batches are unpassed, so that the slot it
        // fills is free. For example, with batchesRead at 6 and the slowest stage at 2, batch 6
        // would land in slot 2, which is still in use, so the read waits.
        if (! readBusy && ! readEnded && batchesRead - oldestUnpassed() < kSlots)
            return Stage::read;
        // Conditioning also stays within kSlots of output 0's encoder, because slot n's
        // conditioned buffer is that encoder's input until it passes.
        if (conditionApart && ! conditionBusy && conditionNext < batchesRead && conditionNext - encodeNext[0] < kSlots)
            return Stage::condition;
        if (tapping && ! tapBusy && tapNext < batchesRead)
            return Stage::copy;
        // The encoder furthest behind.
        int best = std::numeric_limits<int>::max();
        // The idle encoder with the lowest next batch is chosen. Ties go to the earlier entry of
        // encodeOrder, which puts stereo outputs first.
        for (const auto t : encodeOrder)
        {
            // Output 0's encoder may take only batches that have already been conditioned when it
            // runs apart.
            const int available = (t == 0 && conditionApart) ? conditionNext : batchesRead;
            if (! encodeBusy[t] && encodeNext[t] < available && encodeNext[t] < best)
            {
                best = encodeNext[t];
                track = t;
            }
        }
        return best != std::numeric_limits<int>::max() ? Stage::encode : Stage::none;
    };

    auto encodeBatch = [&](size_t t, const Slot& slot) -> bool
    {
        auto& output = *outputs[t];
        if (t == 0 && conditionApart)
        {
            // The conditioned frames are passed to the encoder kBlockFrames at a time, without
            // converting them again.
            for (int start = 0; start < slot.conditionedFrames; start += PodcastExport::kBlockFrames)
                if (! output.encode(slot.conditioned.data() + 2 * start,
                                    std::min(PodcastExport::kBlockFrames, slot.conditionedFrames - start)))
                    return false;
            return true;
        }
        // Each output takes the whole batch, 1,024 frames at a time.
        auto& buffer = output.getBuffer();
        const int channels = tracks[t].channels;
        // in starts at this output's byte offset in the first frame and advances one whole frame
        // for each frame converted.
        const std::uint8_t* in = slot.bytes.data() + offsets[t];
        for (int start = 0; start < slot.frames; start += PodcastExport::kBlockFrames)
        {
            const int n = std::min(PodcastExport::kBlockFrames, slot.frames - start);
            for (int i = 0; i < n; ++i, in += expectedFrameBytes)
                toDoubles(in, channels, buffer.data() + i * channels);
            // Output 0 is metered here only when it is not conditioned apart; otherwise
            // conditionBatch meters it.
            if (t == 0 && loudness.outputMeter != nullptr)
                loudness.outputMeter->addFrames(buffer.data(), n);
            if (! output.encode(buffer.data(), n))
                return false;
        }
        return true;
    };

    auto conditionBatch = [&](Slot& slot)
    {
        // The same steps per 1,024 frames as the encoder's own loop.
        double* out = slot.conditioned.data();
        const std::uint8_t* in = slot.bytes.data();
        for (int start = 0; start < slot.frames; start += PodcastExport::kBlockFrames)
        {
            const int n = std::min(PodcastExport::kBlockFrames, slot.frames - start);
            double* block = out + 2 * start;
            for (int i = 0; i < n; ++i, in += expectedFrameBytes)
                toDoubles(in, 2, block + 2 * i);
            // The gain is applied before the limiter, and the meter then measures what the encoder
            // will receive.
            for (int i = 0; i < 2 * n; ++i)
                block[i] *= g;
            if (loudness.limiter != nullptr)
                loudness.limiter->processStereo(block, n);
            if (loudness.outputMeter != nullptr)
                loudness.outputMeter->addFrames(block, n);
        }
        slot.conditionedFrames = slot.frames;
    };

    // The thread that called us alone asks whether to stop and reports progress.
    const auto callerThread = std::this_thread::get_id();
    auto work = [&]
    {
        const bool isCaller = std::this_thread::get_id() == callerThread;
        std::unique_lock<std::mutex> hold(lock);
        for (;;)
        {
            if (isCaller)
            {
                // Setting stopping once and notifying wakes waiting threads so that they see
                // finished().
                if (! stopping && stopRequested(control))
                {
                    stopping = true;
                    changed.notify_all();
                }
                if (done != reported)
                {
                    reported = done;
                    // Progress is reported without holding the lock, so a slow callback does not
                    // stall the other threads.
                    hold.unlock();
                    reportProgress(control, reported, recording.totalFrames);
                    hold.lock();
                }
            }
            if (finished())
                return;
            size_t track = 0;
            const auto stage = pick(track);
            if (stage == Stage::none)
            {
                // No stage can go on yet. The thread waits until another one finishes a piece of
                // work or stops.
                changed.wait(hold);
                continue;
            }
            if (stage == Stage::read)
            {
                readBusy = true;
                // The read fills the slot of the next batch. pick has already made sure that no
                // stage still needs it.
                auto& slot = slots[static_cast<size_t>(batchesRead % kSlots)];
                hold.unlock();
                int frameBytes = 0;
                const bool more = reader.next(slot.bytes, slot.frames, frameBytes);
                // A frame size different from the layout's makes the offsets meaningless, so it
                // counts as a read failure.
                const bool badLayout = more && frameBytes != expectedFrameBytes;
                hold.lock();
                readBusy = false;
                // readBusy is cleared before the outcome is recorded, so finished() cannot hold
                // while a read is still in flight.
                if (badLayout || (! more && reader.failed()))
                {
                    readFailed = true;
                    stopping = true;
                }
                else if (more)
                    ++batchesRead;
                else
                    readEnded = true;
            }
            else if (stage == Stage::copy)
            {
                tapBusy = true;
                const auto& slot = slots[static_cast<size_t>(tapNext % kSlots)];
                hold.unlock();
                const bool ok = tap->add(slot.bytes.data(), slot.frames, expectedFrameBytes);
                hold.lock();
                tapBusy = false;
                ++tapNext;
                // A failed tap copy stops the whole pass, and its reason is recorded after the
                // threads end.
                if (! ok)
                {
                    tapFailed = true;
                    stopping = true;
                }
            }
            else if (stage == Stage::condition)
            {
                conditionBusy = true;
                auto& slot = slots[static_cast<size_t>(conditionNext % kSlots)];
                hold.unlock();
                conditionBatch(slot);
                hold.lock();
                conditionBusy = false;
                ++conditionNext;
            }
            else
            {
                encodeBusy[track] = 1;
                const auto& slot = slots[static_cast<size_t>(encodeNext[track] % kSlots)];
                hold.unlock();
                const bool ok = encodeBatch(track, slot);
                hold.lock();
                encodeBusy[track] = 0;
                ++encodeNext[track];
                // A failed encoder stops every stage, and its reason is recorded later through
                // failedMp3.
                if (! ok)
                {
                    encodeFailed[track] = 1;
                    stopping = true;
                }
            }
            // The frames of every batch that all stages have passed are added to done, which frees
            // those slots for new reads.
            for (int passed = oldestUnpassed(); batchesPassed < passed; ++batchesPassed)
                done += static_cast<std::uint64_t>(slots[static_cast<size_t>(batchesPassed % kSlots)].frames);
            changed.notify_all();
        }
    };

    EncoderPool encoders;
    // Every pool thread runs the same work loop until finished() holds.
    encoders.forEach(encoders.getNumThreads(), [&](int) { work(); });

    if (tapFailed)
        files.fail("cannot write the mix copy: " + tap->getWriteError());
    for (size_t t = 0; t < outputs.size(); ++t)
        if (outputs[t] != nullptr && encodeFailed[t])
            failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
    // Any stop, read failure or missing frame leaves the encoders unfinished, and commitOutputs
    // then discards the staged files.
    if (stopping || readFailed || done != recording.totalFrames)
        return false;

    juce::Logger::writeToLog("close files");
    bool ok = true;
    // Every output is finished even after one fails, so each failure reason gets recorded.
    for (size_t t = 0; t < outputs.size(); ++t)
        if (outputs[t] != nullptr && ! outputs[t]->finish())
            ok = failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
    juce::Logger::writeToLog("exit thread");
    return ok;
}
} // namespace ExportStages
