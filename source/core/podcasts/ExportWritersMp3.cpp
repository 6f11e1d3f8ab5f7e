#include "podcasts/ExportWriters.h"

#include "common/AppInfo.h"
#include "podcasts/EncoderPool.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportPlanning.h"
#include "podcasts/MixTap.h"
#include "podcasts/Mp3Output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (key.length() == 15 && key[8] == '_' && key.removeCharacters("_").containsOnly("0123456789"))
        return key.substring(0, 4) + "-" + key.substring(4, 6) + "-" + key.substring(6, 8) + "T" + key.substring(9, 11)
             + ":" + key.substring(11, 13) + ":" + key.substring(13, 15);
    if (recording.creationTime.toMilliseconds() == 0)
        return {};
    return recording.creationTime.formatted("%Y-%m-%dT%H:%M:%S");
}

// The card's frames in batches of up to kEncodeBatchFrames, each file from its
// start, copied out of the reader so one batch can be encoded while the next is read.
class BatchReader
{
public:
    BatchReader(const RecordingInfo& source, const ExportControl& exportControl)
        : recording(source), control(exportControl)
    {
    }

    // Reads the next batch into bytes; false at the end or on failure (failed() tells).
    bool next(std::vector<std::uint8_t>& bytes, int& frames, int& frameBytes)
    {
        frames = 0;
        while (left == 0)
        {
            if (fileIndex >= static_cast<size_t>(recording.files.size()))
                return false;
            const size_t f = fileIndex++;
            left = f < recording.framesPerFile.size() ? recording.framesPerFile[f] : 0;
            if (left == 0)
                continue;
            reader = std::make_unique<SourceBlockReader>();
            if (! reader->open(recording.files[static_cast<int>(f)], 0, kEncodeBatchFrames))
                return fail();
        }
        const int batch = static_cast<int>(std::min<std::uint32_t>(left, kEncodeBatchFrames));
        if (! reader->readBlock(batch))
            return fail();
        noteSourceRead(control, *reader, batch);
        frameBytes = reader->getFrameBytes();
        bytes.resize(static_cast<size_t>(kEncodeBatchFrames) * static_cast<size_t>(frameBytes));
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
    const auto title = recording.name.isNotEmpty() ? recording.name : baseName;

    std::vector<std::unique_ptr<Mp3Output>> outputs(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        if (stopRequested(control))
            return false;
        if (! writeTrack[t])
            continue;
        outputs[t] = std::make_unique<Mp3Output>();
        const auto file = files.create(baseName + tracks[t].suffix, ".mp3");
        if (file == juce::File())
            return false;
        parameters.title = title + tracks[t].suffix;
        if (! outputs[t]->open(file, tracks[t].channels, parameters))
            return failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
    }

    const auto offsets = trackOffsets(tracks);
    const int expectedFrameBytes = offsets.back() + tracks.back().channels * kBytesPerSample;
    const double g = std::pow(10.0, loudness.gain / 20.0);
    EncoderPool encoders;
    BatchReader reader(recording, control);
    std::vector<std::uint8_t> current, following;
    int frames = 0, frameBytes = 0, followingFrames = 0, followingFrameBytes = 0;
    if (! reader.next(current, frames, frameBytes) && reader.failed())
        return false;

    // Output 0's gain and limiter run one batch ahead of its encoder, on
    // another thread: in the mix pass they would otherwise add to LAME's time.
    const bool conditionApart = outputs[0] != nullptr && loudness.gain != 0.0;
    std::vector<double> conditioned[2];
    int conditionedFrames[2] = { 0, 0 };
    if (conditionApart)
        for (auto& buffer : conditioned)
            buffer.assign(static_cast<size_t>(2 * kEncodeBatchFrames), 0.0);

    // Task 0 reads the next batch, task 1 feeds the tap, task 2 conditions
    // output 0, the rest encode one output each.
    constexpr int kReadTask = 0;
    constexpr int kTapTask = 1;
    constexpr int kConditionTask = 2;
    constexpr int kFirstEncodeTask = 3;
    std::vector<char> failed(tracks.size() + kFirstEncodeTask, 0);
    // Stereo outputs first: the threads share out the long encodes and end
    // the round on short ones, so neither waits long for the other.
    std::vector<size_t> encodeOrder(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t)
        encodeOrder[t] = t;
    std::stable_sort(encodeOrder.begin(), encodeOrder.end(),
                     [&tracks](size_t a, size_t b) { return tracks[a].channels > tracks[b].channels; });
    std::uint64_t done = 0;
    bool conditionedWaiting = false; // a conditioned batch of output 0 is still to be encoded
    for (int batchIndex = 0; frames > 0 || conditionedWaiting; ++batchIndex)
    {
        if (stopRequested(control) || (frames > 0 && frameBytes != expectedFrameBytes))
            return false;
        const int slot = batchIndex % 2;
        encoders.forEach(static_cast<int>(failed.size()), [&](int task)
        {
            if (task == kReadTask)
            {
                if (frames > 0 && ! reader.next(following, followingFrames, followingFrameBytes) && reader.failed())
                    failed[kReadTask] = 1;
                return;
            }
            if (task == kTapTask)
            {
                if (frames > 0 && tap != nullptr && ! tap->add(current.data(), frames, frameBytes))
                    failed[kTapTask] = 1;
                return;
            }
            if (task == kConditionTask)
            {
                if (! conditionApart || frames == 0)
                    return;
                // The same steps per 1,024 frames as the encoder's own loop below.
                double* out = conditioned[slot].data();
                const std::uint8_t* in = current.data();
                for (int start = 0; start < frames; start += PodcastExport::kBlockFrames)
                {
                    const int n = std::min(PodcastExport::kBlockFrames, frames - start);
                    double* block = out + 2 * start;
                    for (int i = 0; i < n; ++i, in += frameBytes)
                        toDoubles(in, 2, block + 2 * i);
                    for (int i = 0; i < 2 * n; ++i)
                        block[i] *= g;
                    if (loudness.limiter != nullptr)
                        loudness.limiter->processStereo(block, n);
                    if (loudness.outputMeter != nullptr)
                        loudness.outputMeter->addFrames(block, n);
                }
                return;
            }
            const auto t = encodeOrder[static_cast<size_t>(task - kFirstEncodeTask)];
            auto& outputFailed = failed[t + kFirstEncodeTask];
            if (outputs[t] == nullptr)
                return;
            auto& output = *outputs[t];
            if (t == 0 && conditionApart)
            {
                // The batch conditioned in the previous round.
                if (! conditionedWaiting)
                    return;
                const auto& ready = conditioned[1 - slot];
                for (int start = 0; start < conditionedFrames[1 - slot]; start += PodcastExport::kBlockFrames)
                {
                    const int n = std::min(PodcastExport::kBlockFrames, conditionedFrames[1 - slot] - start);
                    if (! output.encode(ready.data() + 2 * start, n))
                    {
                        outputFailed = 1;
                        return;
                    }
                }
                return;
            }
            if (frames == 0)
                return;
            // Each output takes the whole batch, 1,024 frames at a time, on whichever
            // thread picks it up.
            auto& buffer = output.getBuffer();
            const int channels = tracks[t].channels;
            const std::uint8_t* in = current.data() + offsets[t];
            for (int start = 0; start < frames; start += PodcastExport::kBlockFrames)
            {
                const int n = std::min(PodcastExport::kBlockFrames, frames - start);
                for (int i = 0; i < n; ++i, in += frameBytes)
                    toDoubles(in, channels, buffer.data() + i * channels);
                if (t == 0 && loudness.outputMeter != nullptr)
                    loudness.outputMeter->addFrames(buffer.data(), n);
                if (! output.encode(buffer.data(), n))
                {
                    outputFailed = 1;
                    return;
                }
            }
        });
        if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        {
            if (failed[kTapTask])
                files.fail("cannot write the mix copy: " + tap->getWriteError());
            for (size_t t = 0; t < outputs.size(); ++t)
                if (outputs[t] != nullptr && failed[t + kFirstEncodeTask])
                    failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
            return false;
        }
        conditionedWaiting = conditionApart && frames > 0;
        conditionedFrames[slot] = frames;
        if (frames == 0)
            continue;
        done += static_cast<std::uint64_t>(frames);
        reportProgress(control, done, recording.totalFrames);
        std::swap(current, following);
        frames = followingFrames;
        frameBytes = followingFrameBytes;
        followingFrames = 0;
    }
    if (done != recording.totalFrames)
        return false;

    juce::Logger::writeToLog("close files");
    bool ok = true;
    for (size_t t = 0; t < outputs.size(); ++t)
        if (outputs[t] != nullptr && ! outputs[t]->finish())
            ok = failedMp3(files, *outputs[t], baseName + tracks[t].suffix);
    juce::Logger::writeToLog("exit thread");
    return ok;
}
} // namespace ExportStages
