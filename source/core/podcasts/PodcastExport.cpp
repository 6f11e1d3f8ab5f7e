#include "podcasts/PodcastExport.h"

#include "common/AppInfo.h"
#include "filesystem/CWaveFile.h"
#include "storage/OutputFile.h"
#include "podcasts/ChapterFiles.h"
#include "podcasts/ExportOptions.h"
#include "podcasts/Mp3Output.h"
#include "podcasts/RecordingReader.h"
#include "podcasts/SourceBlockReader.h"
#include "storage/StagedOutputs.h"
#include "storage/TransferFileCleanUp.h"

#include <ebur128.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
constexpr int kBytesPerSample = SourceBlockReader::kBytesOut;
constexpr double kToUnit = 1.0 / 2147483648.0; // 2^-31
constexpr double kFromUnit = 2147483648.0;     // 2^31

const ExportTrack kMultitrackLayout[] = {
    { 2, " - Stereo Mix" }, { 1, " - Mic 1" }, { 1, " - Mic 2" }, { 1, " - Mic 3" }, { 1, " - Mic 4" },
    { 2, " - USB" },        { 2, " - TRRS" },  { 2, " - Bluetooth" }, { 2, " - Sounds" },
};

// A 24-bit sample in the upper bits of a 32-bit integer: sample × 256.
inline std::int32_t load24(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                     | static_cast<std::uint32_t>(p[2]) << 24);
}

// Truncates toward zero like the integer conversion, but clips instead of wrapping.
inline std::int32_t toInt32(double value)
{
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline void store24(std::uint8_t* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u >> 8);
    p[1] = static_cast<std::uint8_t>(u >> 16);
    p[2] = static_cast<std::uint8_t>(u >> 24);
}

bool stopRequested(const ExportControl& control)
{
    return control.shouldStop && control.shouldStop();
}

void noteSourceRead(const ExportControl& control, const SourceBlockReader& source, int frames)
{
    if (control.sourceRead)
        control.sourceRead(static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(source.getBlockAlign()));
}

void reportProgress(const ExportControl& control, std::uint64_t done, std::uint32_t total)
{
    if (control.progress && total > 0)
        control.progress(static_cast<float>(static_cast<double>(done) * 100.0 / total));
}

// The file holding absolute frame `frame`: the last whose start is not after it.
size_t fileIndexForFrame(const RecordingInfo& recording, std::uint64_t frame)
{
    size_t index = 0;
    for (size_t f = 0; f < recording.startFramePerFile.size(); ++f)
        if (recording.startFramePerFile[f] <= frame)
            index = f;
    return index;
}

// Byte offsets of each output's channels within a packed 24-bit frame.
std::vector<int> trackOffsets(const std::vector<ExportTrack>& tracks)
{
    std::vector<int> offsets;
    int offset = 0;
    for (const auto& track : tracks)
    {
        offsets.push_back(offset);
        offset += track.channels * kBytesPerSample;
    }
    return offsets;
}

// Splits a packed block into one packed buffer per output.
void deinterleave(const std::uint8_t* block, int frames, int frameBytes, const std::vector<ExportTrack>& tracks,
                  const std::vector<int>& offsets, std::vector<std::vector<std::uint8_t>>& outputs)
{
    if (tracks.size() == 1)
    {
        std::memcpy(outputs[0].data(), block, static_cast<size_t>(frames * frameBytes));
        return;
    }
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        const int width = tracks[t].channels * kBytesPerSample;
        const std::uint8_t* in = block + offsets[t];
        std::uint8_t* out = outputs[t].data();
        if (width == 6)
            for (int i = 0; i < frames; ++i, in += frameBytes, out += 6)
                std::memcpy(out, in, 6);
        else
            for (int i = 0; i < frames; ++i, in += frameBytes, out += 3)
                std::memcpy(out, in, 3);
    }
}

// Output 0's gain (and limiter) on a packed stereo 24-bit block, in place.
void applyGain(std::uint8_t* bytes, int frames, int channels, LoudnessResult& loudness, std::vector<double>& scratch)
{
    const double g = std::pow(10.0, loudness.gain / 20.0);
    const int samples = frames * channels;
    if (loudness.limiter == nullptr)
    {
        for (int i = 0; i < samples; ++i)
            store24(bytes + 3 * i, toInt32(load24(bytes + 3 * i) * g));
        return;
    }
    for (int i = 0; i < samples; ++i)
        scratch[static_cast<size_t>(i)] = load24(bytes + 3 * i) * kToUnit * g;
    loudness.limiter->processStereo(scratch.data(), frames);
    for (int i = 0; i < samples; ++i)
        store24(bytes + 3 * i, toInt32(scratch[static_cast<size_t>(i)] * kFromUnit));
}

void toDoubles(const std::uint8_t* bytes, int samples, double* out)
{
    for (int i = 0; i < samples; ++i)
        out[i] = load24(bytes + 3 * i) * kToUnit;
}

// Which outputs a pass writes: the single card pass leaves output 0 (and for
// MP3 one more) to the mix pass.
using TrackMask = std::vector<char>;

TrackMask allTracks(const std::vector<ExportTrack>& tracks)
{
    return TrackMask(tracks.size(), 1);
}

std::uint32_t frameLimitFor(const ExportSettings& settings)
{
    if (settings.save64Bit)
        return PodcastExport::kMaxFramesPerFile64;
    return settings.frameLimit > 0 ? settings.frameLimit : PodcastExport::kMaxFramesPerFile32;
}

juce::File outputFile(const juce::File& folder, const juce::String& name, const char* extension)
{
    return folder.getChildFile(PodcastExport::sanitiseName(name) + extension);
}

// Where one export's files go. Each output is written to a temporary file
// beside its target; the targets are replaced only when everything succeeded.
struct ExportOutputs
{
    juce::File folder;
    StagedOutputs staged;
    juce::String failure; // the first reason a file could not be written, for the log

    // The temporary file to write the output named name into; invalid on failure.
    juce::File create(const juce::String& name, const char* extension)
    {
        const auto file = staged.stage(outputFile(folder, name, extension));
        if (file == juce::File())
            fail(staged.getError());
        return file;
    }

    bool fail(const juce::String& reason)
    {
        if (failure.isEmpty())
            failure = reason;
        return false;
    }

    // Writes text as the whole file named name + extension; false (and why) when it cannot.
    bool writeText(const juce::String& name, const char* extension, const juce::String& text)
    {
        const auto file = create(name, extension);
        if (file == juce::File())
            return false;
        OutputFile stream(file);
        const auto utf8 = text.toStdString();
        if (stream.write(utf8.data(), utf8.size()) && stream.close())
            return true;
        return fail("cannot write " + outputFile(folder, name, extension).getFileName() + ": " + stream.getError());
    }

    // Records why writer's file failed, if it did; true when it did not.
    bool check(const CFile& writer, const juce::String& name)
    {
        return ! writer.WriteFailed() || fail("cannot write " + name + ": " + writer.GetWriteError());
    }
};

// Absolute marker frames over all files of the recording, in file order.
std::vector<std::uint64_t> absoluteMarkers(const RecordingInfo& recording)
{
    std::vector<std::uint64_t> markers;
    for (size_t f = 0; f < recording.markersPerFile.size() && f < recording.startFramePerFile.size(); ++f)
        for (auto m : recording.markersPerFile[f])
            markers.push_back(static_cast<std::uint64_t>(recording.startFramePerFile[f]) + m);
    return markers;
}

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

// The files beside the audio: chapters for podcast apps (WAV and MP3), a
// label track for audio editors (WAV). Only a recording with markers has them.
constexpr const char* kChaptersExtension = ".chapters.json";
constexpr const char* kLabelsExtension = ".labels.txt";

bool hasChapterFiles(const RecordingInfo& recording)
{
    return recording.getTotalMarkers() > 0;
}

bool hasLabelFile(const RecordingInfo& recording, const ExportSettings& settings)
{
    return hasChapterFiles(recording) && settings.format != ExportOptions::formatMp3;
}

// The chapters file and, for WAV, the label file of an export whose audio is written.
bool writeMarkerFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                      const ExportSettings& settings)
{
    if (! hasChapterFiles(recording))
        return true;
    const auto markers = absoluteMarkers(recording);
    const auto chapters = ChapterFiles::fromMarkers(markers, recording.totalFrames);
    if (! outputs.writeText(baseName, kChaptersExtension, ChapterFiles::toJson(chapters, recording.sampleRate)))
        return false;
    return ! hasLabelFile(recording, settings)
        || outputs.writeText(baseName, kLabelsExtension, ChapterFiles::toLabels(markers, recording.sampleRate));
}

// ---- The stereo mix tap of the card pass ---------------------------------------

// Takes output 0's frames during the card pass: measures them and keeps them,
// unnormalised, in a local file for the mix pass, together with any other
// output the mix pass is to write. The meter is fed in the
// same blocks as a separate measuring pass would feed it (1,024 frames from
// each card file's start), so the figures, and the gain, are the same.
class MixTap
{
public:
    ~MixTap()
    {
        if (meter != nullptr)
            ebur128_destroy(&meter);
        // Still open only when the export failed: the copy is about to go.
        if (writer != nullptr)
            writer->Abandon();
    }

    // Byte ranges of a tapped frame the copy keeps, output 0's first.
    struct Range
    {
        int offset, width;
    };

    bool open(const juce::File& copy, const RecordingInfo& source, std::vector<Range> keep)
    {
        recording = &source;
        kept = std::move(keep);
        keptBytes = 0;
        for (const auto& range : kept)
            keptBytes += range.width;
        meter = ebur128_init(2, source.sampleRate,
                             EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                 | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        if (meter == nullptr || ! copy.create())
            return false;
        writer = std::make_unique<CWaveFile>(copy.getFullPathName(), FourCC::rf64, source.sampleRate,
                                             static_cast<std::uint16_t>(keptBytes / kBytesPerSample),
                                             static_cast<std::uint16_t>(kBytesPerSample * 8));
        staging.assign(static_cast<size_t>(2 * PodcastExport::kBlockFrames), 0.0);
        packed.resize(static_cast<size_t>(keptBytes * PodcastExport::kBlockFrames));
        fileIndex = 0;
        leftInFile = firstFrames();
        return writer->IsOpen() && writer->IsHeaderValid() && writer->CreateChunk(FourCC::data) == RiffResults::success;
    }

    // frames of frameBytes each, output 0's two samples first in each.
    bool add(const std::uint8_t* frames, int count, int frameBytes)
    {
        for (int i = 0; i < count;)
        {
            while (leftInFile == 0 && fileIndex + 1 < recording->framesPerFile.size())
                leftInFile = recording->framesPerFile[++fileIndex];
            if (leftInFile == 0)
                return false; // more frames than the recording holds
            const int room = PodcastExport::kBlockFrames - staged;
            const int n = static_cast<int>(std::min<std::uint64_t>({ static_cast<std::uint64_t>(count - i),
                                                                     static_cast<std::uint64_t>(room), leftInFile }));
            const std::uint8_t* in = frames + static_cast<size_t>(i) * static_cast<size_t>(frameBytes);
            std::uint8_t* out = packed.data();
            for (int k = 0; k < n; ++k, in += frameBytes)
            {
                toDoubles(in, 2, staging.data() + 2 * (staged + k));
                for (const auto& range : kept)
                {
                    std::memcpy(out, in + range.offset, static_cast<size_t>(range.width));
                    out += range.width;
                }
            }
            if (! writer->Write(packed.data(), static_cast<size_t>(n * keptBytes)))
                return false;
            staged += n;
            leftInFile -= static_cast<std::uint64_t>(n);
            i += n;
            if ((staged == PodcastExport::kBlockFrames || leftInFile == 0) && ! flush())
                return false;
        }
        return true;
    }

    // Closes the local copy and fills the loudness figures.
    bool finish(LoudnessResult& result, ExportOutputs& outputs)
    {
        if (meter == nullptr || writer == nullptr || ! flush())
            return false;
        writer->CloseChunk();
        writer->Close();
        const bool written = outputs.check(*writer, "the mix copy " + writer->GetPath());
        writer.reset();
        readFigures(meter, result);
        return written;
    }

    // Why the copy could not be written, if it could not.
    juce::String getWriteError() const { return writer != nullptr ? writer->GetWriteError() : juce::String(); }

    static void readFigures(ebur128_state* state, LoudnessResult& result)
    {
        ebur128_loudness_global(state, &result.integratedLoudness);
        double peak = 0.0;
        for (unsigned int channel = 0; channel < 2; ++channel)
        {
            double truePeak = 0.0, samplePeak = 0.0;
            ebur128_true_peak(state, channel, &truePeak);
            ebur128_sample_peak(state, channel, &samplePeak);
            peak = std::max({ peak, truePeak, samplePeak });
        }
        result.peak = 20.0 * std::log10(peak);
        ebur128_loudness_range(state, &result.loudnessRange);
        result.measured = true;
    }

private:
    std::uint64_t firstFrames() const
    {
        return recording->framesPerFile.empty() ? 0 : recording->framesPerFile.front();
    }

    bool flush()
    {
        if (staged == 0)
            return true;
        const bool ok = ebur128_add_frames_double(meter, staging.data(), static_cast<size_t>(staged)) == EBUR128_SUCCESS;
        staged = 0;
        return ok;
    }

    const RecordingInfo* recording = nullptr;
    ebur128_state* meter = nullptr;
    std::unique_ptr<CWaveFile> writer;
    std::vector<double> staging; // 2 × kBlockFrames
    std::vector<Range> kept;
    int keptBytes = 0;
    std::vector<std::uint8_t> packed; // keptBytes × kBlockFrames
    int staged = 0;
    size_t fileIndex = 0;
    std::uint64_t leftInFile = 0;
};

// ---- WAV outputs -------------------------------------------------------------

struct WavSlot
{
    std::unique_ptr<CWaveFile> writer;
    int channels = 0;
    juce::String name; // the output's file name, for the log
};

bool openWavOutput(ExportOutputs& outputs, const juce::String& name, std::uint32_t formType, int channels,
                   std::uint32_t sampleRate, int bitsPerSample, WavSlot& slot)
{
    const auto file = outputs.create(name, ".wav");
    if (file == juce::File())
        return false;
    slot.name = outputFile(outputs.folder, name, ".wav").getFileName();

    slot.writer = std::make_unique<CWaveFile>(file.getFullPathName(), formType, sampleRate,
                                              static_cast<std::uint16_t>(channels),
                                              static_cast<std::uint16_t>(bitsPerSample));
    slot.channels = channels;
    // A writer that could not open would quietly produce an empty file.
    if (! slot.writer->IsOpen() || ! slot.writer->IsHeaderValid()
        || slot.writer->CreateChunk(FourCC::data) != RiffResults::success)
        return outputs.fail("cannot write " + slot.name + ": " + slot.writer->GetWriteError());
    juce::Logger::writeToLog("file opened " + file.getFullPathName());
    return true;
}

void writeMarkers(CWaveFile& writer, const std::vector<std::uint32_t>& markers, int firstNumber)
{
    if (writer.CreateChunk(FourCC::cue) == RiffResults::success)
    {
        writer.WriteU32(static_cast<std::uint32_t>(markers.size()));
        for (size_t i = 0; i < markers.size(); ++i)
        {
            writer.WriteU32(static_cast<std::uint32_t>(i));
            writer.WriteU32(markers[i]);
            writer.WriteU32(FourCC::data);
            writer.WriteU32(0);
            writer.WriteU32(0);
            writer.WriteU32(markers[i]);
        }
        writer.CloseChunk();
    }

    if (writer.CreateChunk(FourCC::list) != RiffResults::success || ! writer.WriteU32(FourCC::adtl))
        return;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        if (writer.CreateChunk(FourCC::labl) != RiffResults::success)
            continue;
        writer.WriteU32(static_cast<std::uint32_t>(i));
        const auto label = PodcastExport::markerLabel(firstNumber + static_cast<int>(i));
        writer.Write(label.data(), label.size());
        writer.CloseChunk();
    }
    writer.CloseChunk();
}

// Copies count frames from the recording's file f, starting at offset within it,
// into every output that has a writer, and output 0's frames into the tap.
bool copyFrames(const RecordingInfo& recording, size_t f, std::uint32_t offset, std::uint32_t count,
                const std::vector<ExportTrack>& tracks, std::vector<WavSlot>& slots, LoudnessResult& loudness,
                MixTap* tap, std::uint64_t& done, const ExportControl& control, ExportOutputs& outputs)
{
    SourceBlockReader source;
    if (! source.open(recording.files[static_cast<int>(f)], offset, PodcastExport::kBlockFrames))
        return false;
    const auto offsets = trackOffsets(tracks);
    if (source.getFrameBytes() != offsets.back() + tracks.back().channels * kBytesPerSample)
        return false;

    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto& track : tracks)
        blocks.emplace_back(static_cast<size_t>(track.channels * kBytesPerSample * PodcastExport::kBlockFrames));
    std::vector<double> scratch(static_cast<size_t>(2 * PodcastExport::kBlockFrames));

    std::uint32_t left = count;
    while (left > 0)
    {
        if (stopRequested(control))
            return false;
        const int n = static_cast<int>(std::min<std::uint32_t>(left, PodcastExport::kBlockFrames));
        if (! source.readBlock(n))
            return false;
        noteSourceRead(control, source, n);
        deinterleave(source.data(), n, source.getFrameBytes(), tracks, offsets, blocks);
        if (tap != nullptr && ! tap->add(blocks[0].data(), n, tracks[0].channels * kBytesPerSample))
            return outputs.fail("cannot write the mix copy: " + tap->getWriteError());
        if (loudness.gain != 0.0 && slots[0].writer != nullptr)
            applyGain(blocks[0].data(), n, tracks[0].channels, loudness, scratch);
        if (loudness.outputMeter != nullptr && slots[0].writer != nullptr)
            loudness.outputMeter->addPacked24(blocks[0].data(), n);
        for (size_t t = 0; t < tracks.size(); ++t)
            if (slots[t].writer != nullptr
                && ! slots[t].writer->Write(blocks[t].data(), static_cast<size_t>(n * tracks[t].channels * kBytesPerSample)))
            {
                outputs.check(*slots[t].writer, slots[t].name);
                return false;
            }
        left -= static_cast<std::uint32_t>(n);
        done += static_cast<std::uint64_t>(n);
        reportProgress(control, done, recording.totalFrames);
    }
    return true;
}

bool writeWavFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control, const TrackMask& writeTrack, MixTap* tap)
{
    const auto markers = absoluteMarkers(recording);
    const std::uint32_t formType = settings.save64Bit ? FourCC::rf64 : FourCC::riff;
    const std::uint32_t frameLimit = frameLimitFor(settings);
    const std::uint32_t total = recording.totalFrames;
    // Output bits: float recordings are written as 24-bit PCM.
    const int bitsOut = kBytesPerSample * 8;

    std::uint64_t done = 0;
    int part = 1;
    bool ok = true;
    do
    {
        std::vector<WavSlot> slots(tracks.size());
        for (size_t i = 0; i < tracks.size() && ok; ++i)
        {
            if (stopRequested(control))
            {
                ok = false;
                break;
            }
            if (! writeTrack[i])
                continue;
            juce::String name = baseName + tracks[i].suffix;
            if (total > frameLimit)
                name += " - " + juce::String(part);
            ok = openWavOutput(outputs, name, formType, tracks[i].channels, recording.sampleRate, bitsOut, slots[i]);
        }

        if (ok)
        {
            const auto partFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - done, frameLimit));
            juce::Logger::writeToLog("create markers");
            std::vector<std::uint32_t> partMarkers;
            int firstMarker = -1;
            for (size_t m = 0; m < markers.size(); ++m)
            {
                if (markers[m] >= done && markers[m] < done + partFrames)
                {
                    if (firstMarker < 0)
                        firstMarker = static_cast<int>(m);
                    partMarkers.push_back(static_cast<std::uint32_t>(markers[m] - done));
                }
            }
            if (firstMarker < 0)
                firstMarker = 0;

            const std::uint64_t partStart = done;
            std::uint32_t remaining = partFrames;
            while (remaining > 0 && ok)
            {
                const size_t f = fileIndexForFrame(recording, done);
                juce::Logger::writeToLog("write file :" + recording.files[static_cast<int>(f)]);
                const auto offset = static_cast<std::uint32_t>(done - recording.startFramePerFile[f]);
                if (f >= recording.framesPerFile.size() || offset >= recording.framesPerFile[f])
                {
                    ok = false;
                    break;
                }
                const std::uint32_t count = std::min(remaining, recording.framesPerFile[f] - offset);
                ok = copyFrames(recording, f, offset, count, tracks, slots, loudness, tap, done, control, outputs);
                remaining -= count;
            }
            jassert(! ok || done == partStart + partFrames);

            if (ok)
            {
                juce::Logger::writeToLog("write markers");
                for (auto& slot : slots)
                {
                    if (slot.writer == nullptr)
                        continue;
                    slot.writer->CloseChunk();
                    writeMarkers(*slot.writer, partMarkers, firstMarker + 1);
                }
            }
        }

        juce::Logger::writeToLog("close files");
        // Closing a writer finishes its file (sizes and "ds64" patched) and
        // tells whether all of it reached the disk. After a failure or a stop
        // the files are only temporary ones about to go: nothing to finish.
        for (auto& slot : slots)
        {
            if (slot.writer == nullptr)
                continue;
            if (ok)
            {
                slot.writer->Close();
                ok = outputs.check(*slot.writer, slot.name);
            }
            else
            {
                slot.writer->Abandon();
            }
            slot.writer.reset();
        }
        ++part;
    } while (ok && done < total);

    return ok;
}

// ---- MP3 outputs -------------------------------------------------------------

// LAME is the slow part of an MP3 export and the outputs are independent, so
// one thread per core takes outputs off the same batch. A batch of eight
// blocks keeps the hand-overs (and the idle tail of each) rare.
constexpr int kEncodeBatchFrames = 8 * PodcastExport::kBlockFrames;

class EncoderPool
{
public:
    EncoderPool()
    {
        const int helpers = std::max(0, juce::SystemStats::getNumCpus() - 1);
        for (int i = 0; i < helpers; ++i)
        {
            workers.push_back(std::make_unique<Worker>(*this));
            workers.back()->startThread();
        }
    }

    ~EncoderPool()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            quitting = true;
        }
        wake.notify_all();
        for (auto& worker : workers)
            worker->stopThread(5000);
    }

    // Calls task(i) for every i in [0, count), on this thread and the helpers,
    // and returns when all have run.
    void forEach(int count, const std::function<void(int)>& task)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            currentTask = &task;
            total = count;
            next.store(0);
            busy = static_cast<int>(workers.size());
            ++generation;
        }
        wake.notify_all();
        work();
        std::unique_lock<std::mutex> hold(lock);
        finished.wait(hold, [this] { return busy == 0; });
    }

private:
    class Worker : public juce::Thread
    {
    public:
        explicit Worker(EncoderPool& owner) : juce::Thread("MP3 Encoder"), pool(owner) {}
        void run() override { pool.serve(); }

    private:
        EncoderPool& pool;
    };

    void work()
    {
        for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1))
            (*currentTask)(i);
    }

    void serve()
    {
        std::uint64_t seen = 0;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return quitting || generation != seen; });
                if (quitting)
                    return;
                seen = generation;
            }
            work();
            const std::lock_guard<std::mutex> hold(lock);
            if (--busy == 0)
                finished.notify_all();
        }
    }

    std::mutex lock; // guards generation, busy, quitting; currentTask and total are set under it before a round
    std::condition_variable wake;
    std::condition_variable finished;
    const std::function<void(int)>* currentTask = nullptr;
    int total = 0;
    std::atomic<int> next { 0 };
    int busy = 0;
    std::uint64_t generation = 0;
    bool quitting = false;
    std::vector<std::unique_ptr<Worker>> workers;
};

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

// ---- One export ----------------------------------------------------------------

bool writeOutputs(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                  const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                  const ExportControl& control, const TrackMask& writeTrack, MixTap* tap)
{
    return settings.format == ExportOptions::formatMp3
        ? writeMp3Files(outputs, recording, baseName, tracks, settings, loudness, control, writeTrack, tap)
        : writeWavFiles(outputs, recording, baseName, tracks, settings, loudness, control, writeTrack, tap);
}

// Gain to the target and, when gain and peak pass the threshold, the limiter.
void decideGain(LoudnessResult& loudness, const ExportSettings& settings, std::uint32_t sampleRate)
{
    if (std::isinf(loudness.integratedLoudness))
        return;
    loudness.gain = settings.loudnessTarget - loudness.integratedLoudness;
    if (loudness.gain + loudness.peak > PodcastExport::kLimiterThresholdDb)
    {
        loudness.limiter = std::make_unique<LimiterStereoDspProcess>(sampleRate);
        loudness.limiterUsed = true;
    }
    loudness.outputMeter = std::make_unique<OutputLoudnessMeter>(2, sampleRate);
}

// Progress of one pass mapped onto [from, to] of the whole export.
ExportControl passControl(const ExportControl& control, float from, float to)
{
    ExportControl pass;
    pass.shouldStop = control.shouldStop;
    pass.sourceRead = control.sourceRead;
    if (control.progress)
        pass.progress = [progress = control.progress, from, to](float percent)
        { progress(from + (to - from) * percent / 100.0f); };
    return pass;
}

bool sameDevice(const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    return stat(a.getFullPathName().toRawUTF8(), &first) == 0 && stat(b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev;
}

// The unnormalised mix stays on the local disk: beside the outputs, or in the
// system temp folder (shared with other users, hence private to this one)
// when the outputs go to the card being read.
juce::File localMixCopy(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName)
{
    const bool outputOnCard = sameDevice(folder, juce::File(recording.files[0]).getParentDirectory());
    const auto place = outputOnCard ? juce::File::getSpecialLocation(juce::File::tempDirectory) : folder;
    return StagedOutputs::createTemporary(place, PodcastExport::sanitiseName(baseName) + " - mix", true);
}

// The local copy as a one-file recording of the kept outputs, whose markers
// are the whole recording's.
RecordingInfo mixRecordingFrom(const RecordingInfo& recording, const juce::File& copy, int channels)
{
    RecordingInfo mix = recording;
    mix.channels = channels;
    mix.formatTag = CWaveFile::kFormatPcm;
    mix.bitsPerSample = static_cast<std::uint16_t>(kBytesPerSample * 8);
    mix.files = { copy.getFullPathName() };
    mix.framesPerFile = { recording.totalFrames };
    mix.startFramePerFile = { 0 };
    std::vector<std::uint32_t> markers;
    for (auto m : absoluteMarkers(recording))
        markers.push_back(static_cast<std::uint32_t>(m));
    mix.markersPerFile = { markers };
    return mix;
}

// The outputs the mix pass writes from the local copy: output 0, and for MP3
// the last output as well. Encoding is what takes the time, and output 0
// alone would leave all but one core idle while it is encoded; the last
// output is stereo like output 0, so the two encoders finish together.
std::vector<size_t> mixPassTracks(const std::vector<ExportTrack>& tracks, const ExportSettings& settings)
{
    if (settings.format != ExportOptions::formatMp3 || tracks.size() < 2 || juce::SystemStats::getNumCpus() < 2)
        return { 0 };
    return { 0, tracks.size() - 1 };
}

// Deletes a file when it goes out of scope, whatever happened.
struct ScopedFileRemoval
{
    juce::File file;
    ~ScopedFileRemoval()
    {
        if (file != juce::File())
            file.deleteFile();
    }
};

// Normalised, reading the card once: output 0 is measured and kept locally,
// then gained from that copy. The other outputs are written in the card
// pass, but for the one an MP3 export keeps in the copy to encode beside it.
bool exportInOneCardPass(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                         const std::vector<ExportTrack>& tracks, const ExportSettings& settings,
                         LoudnessResult& loudness, const ExportControl& control)
{
    const ScopedFileRemoval copy { localMixCopy(outputs.folder, recording, baseName) };
    if (copy.file == juce::File())
        return outputs.fail("cannot create the mix copy beside " + outputs.folder.getFullPathName());
    TransferFileCleanUp::getInstance()->add(copy.file);

    const auto kept = mixPassTracks(tracks, settings);
    const auto offsets = trackOffsets(tracks);
    std::vector<MixTap::Range> keptRanges;
    std::vector<ExportTrack> mixTracks;
    TrackMask cardTracks = allTracks(tracks);
    int keptChannels = 0;
    for (auto t : kept)
    {
        keptRanges.push_back({ offsets[t], tracks[t].channels * kBytesPerSample });
        mixTracks.push_back(tracks[t]);
        cardTracks[t] = 0;
        keptChannels += tracks[t].channels;
    }

    // The card pass moves every channel, the mix pass the kept ones: share the bar by that.
    const float cardShare = 100.0f * static_cast<float>(recording.channels)
                          / static_cast<float>(recording.channels + keptChannels);
    MixTap tap;
    if (! tap.open(copy.file, recording, keptRanges))
        return false;
    LoudnessResult unchanged;
    if (! writeOutputs(outputs, recording, baseName, tracks, settings, unchanged, passControl(control, 0.0f, cardShare),
                       cardTracks, &tap)
        || ! tap.finish(loudness, outputs) || stopRequested(control))
        return false;

    decideGain(loudness, settings, recording.sampleRate);
    const auto mix = mixRecordingFrom(recording, copy.file, keptChannels);
    auto mixControl = passControl(control, cardShare, 100.0f);
    mixControl.sourceRead = nullptr; // the copy is on the local disk
    return writeOutputs(outputs, mix, baseName, mixTracks, settings, loudness, mixControl, allTracks(mixTracks), nullptr);
}

// True when the volume holding file tells names apart only by letters, not case.
bool volumeIgnoresCase(const juce::File& file)
{
    const auto name = file.getFileName();
    juce::String flipped;
    for (auto c : name)
        flipped += juce::String::charToString(juce::CharacterFunctions::isUpperCase(c) ? juce::CharacterFunctions::toLowerCase(c)
                                                                                    : juce::CharacterFunctions::toUpperCase(c));
    if (flipped == name)
        return false;
    const auto other = file.getSiblingFile(flipped);
    struct stat original {}, variant {};
    if (stat(file.getFullPathName().toRawUTF8(), &original) != 0 || stat(other.getFullPathName().toRawUTF8(), &variant) != 0)
        return false;
    if (original.st_dev == variant.st_dev && original.st_ino == variant.st_ino)
        return true;
    // Some file systems number a file anew for each spelling; a name found
    // that no entry of the folder carries was found without regard to case.
    for (const auto& entry : juce::RangedDirectoryIterator(file.getParentDirectory(), false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName() == flipped)
            return false;
    return true;
}

juce::String realPath(const juce::File& file)
{
    char* resolved = realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return file.getFullPathName();
    const auto text = juce::String::fromUTF8(resolved);
    std::free(resolved);
    return text;
}
} // namespace

namespace PodcastExport
{
std::vector<ExportTrack> trackLayout(int channels)
{
    if (channels == 14)
        return { std::begin(kMultitrackLayout), std::end(kMultitrackLayout) };
    if (channels == 2)
        return { { 2, "" } };
    return {};
}

juce::String sanitiseName(const juce::String& name)
{
    return name.replaceCharacters("\\/:*?|<>\"", "_________");
}

std::array<char, 8> markerLabel(int number)
{
    char text[32] = {};
    std::snprintf(text, sizeof(text), number <= 99 ? "%.2d    " : "%.3d    ", number);
    std::array<char, 8> label {};
    std::memcpy(label.data(), text, std::min(label.size(), std::strlen(text)));
    return label;
}

bool measureLoudness(const RecordingInfo& recording, const std::vector<ExportTrack>& outputs, LoudnessResult& result,
                     const ExportControl& control)
{
    if (outputs.empty() || outputs[0].channels != 2)
        return false;
    auto* meter = ebur128_init(2, recording.sampleRate,
                               EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                   | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr)
        return false;
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> owner(meter, [](ebur128_state* s) { ebur128_destroy(&s); });

    std::vector<double> frames(static_cast<size_t>(2 * kBlockFrames));
    std::uint64_t done = 0;
    for (size_t f = 0; f < static_cast<size_t>(recording.files.size()); ++f)
    {
        if (stopRequested(control))
            return false;
        SourceBlockReader source;
        if (! source.open(recording.files[static_cast<int>(f)], 0, kBlockFrames))
            return false;
        std::uint32_t left = f < recording.framesPerFile.size() ? recording.framesPerFile[f] : 0;
        while (left > 0)
        {
            if (stopRequested(control))
                return false;
            const int n = static_cast<int>(std::min<std::uint32_t>(left, kBlockFrames));
            if (! source.readBlock(n))
                return false;
            noteSourceRead(control, source, n);
            const std::uint8_t* in = source.data();
            for (int i = 0; i < n; ++i, in += source.getFrameBytes())
                toDoubles(in, 2, frames.data() + 2 * i);
            if (ebur128_add_frames_double(meter, frames.data(), static_cast<size_t>(n)) != EBUR128_SUCCESS)
                return false;
            left -= static_cast<std::uint32_t>(n);
            done += static_cast<std::uint64_t>(n);
            reportProgress(control, done, recording.totalFrames);
        }
    }

    MixTap::readFigures(meter, result);
    return true;
}

juce::File findRecordingFile(const juce::File& target, const RecordingInfo& recording)
{
    struct stat targetInfo {};
    const bool targetExists = stat(target.getFullPathName().toRawUTF8(), &targetInfo) == 0;
    const auto targetFolder = realPath(target.getParentDirectory());
    for (const auto& path : recording.files)
    {
        const juce::File source(path);
        struct stat sourceInfo {};
        if (targetExists && stat(path.toRawUTF8(), &sourceInfo) == 0 && sourceInfo.st_dev == targetInfo.st_dev
            && sourceInfo.st_ino == targetInfo.st_ino)
            return source;
        if (realPath(source.getParentDirectory()) != targetFolder)
            continue;
        const auto sourceName = source.getFileName();
        if (sourceName == target.getFileName()
            || (sourceName.equalsIgnoreCase(target.getFileName()) && volumeIgnoresCase(source)))
            return source;
    }
    return {};
}

juce::File findRecordingPart(const juce::File& target)
{
    // What the target's name opens now: on a volume that ignores case, a file
    // spelt otherwise. Nothing there means nothing to replace.
    if (! CFile::IsRegularFile(target.getFullPathName()) || ! target.getFileName().endsWithIgnoreCase(".wav"))
        return {};
    const juce::File folder(realPath(target.getParentDirectory()));
    const bool inPodcastFolder = folder.getFileName().equalsIgnoreCase("PODCASTS")
                              && folder.getParentDirectory().getFileName().equalsIgnoreCase("TARVIK");
    RecordingInfo info;
    if (! inPodcastFolder || ! RecordingReader::readRecordingInfo(target.getFullPathName(), info))
        return {};
    // Named as the card spells it.
    juce::File spelt = target;
    for (const auto& entry : juce::RangedDirectoryIterator(target.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        if (entry.getFile().getFileName() == target.getFileName())
            return target;
        if (entry.getFile().getFileName().equalsIgnoreCase(target.getFileName()))
            spelt = entry.getFile();
    }
    return spelt;
}

TargetCheck checkTargets(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                         const ExportSettings& settings)
{
    TargetCheck check;
    const auto refuse = [&check](TargetCheck::Problem problem, const juce::String& message)
    {
        check.problem = problem;
        check.message = message;
        check.existing.clear();
        return check;
    };
    const auto files = plannedOutputFiles(folder, recording, baseName, settings);
    for (const auto& file : files)
        if (! StagedOutputs::nameFits(file.getFileName()))
            return refuse(TargetCheck::Problem::nameTooLong, "The name is too long: " + file.getFileName());
    for (const auto& file : files)
    {
        const auto source = findRecordingFile(file, recording);
        if (source != juce::File())
            return refuse(TargetCheck::Problem::replacesRecording,
                          "The export would overwrite the recording's own file " + source.getFullPathName()
                              + ": choose another name or folder");
        const auto part = findRecordingPart(file);
        if (part != juce::File())
            return refuse(TargetCheck::Problem::replacesRecording,
                          "The export would replace the recording file " + part.getFullPathName()
                              + " on the card: choose another name or folder");
        struct stat info {};
        if (lstat(file.getFullPathName().toRawUTF8(), &info) == 0)
            check.existing.add(file);
    }
    return check;
}

juce::String baseNameFromChosenFile(const juce::File& chosen)
{
    const auto name = chosen.getFileName();
    for (const auto* extension : { ".wav", ".mp3" })
        if (name.endsWithIgnoreCase(extension) && name.length() > 4)
            return name.dropLastCharacters(4);
    return name;
}

juce::Array<juce::File> plannedOutputFiles(const juce::File& folder, const RecordingInfo& recording,
                                           const juce::String& baseName, const ExportSettings& settings)
{
    juce::Array<juce::File> files;
    const auto tracks = trackLayout(recording.channels);
    if (settings.format == ExportOptions::formatMp3)
    {
        for (const auto& track : tracks)
            files.add(outputFile(folder, baseName + track.suffix, ".mp3"));
    }
    else
    {
        const std::uint32_t frameLimit = frameLimitFor(settings);
        const bool split = recording.totalFrames > frameLimit;
        const std::uint64_t parts = split ? (static_cast<std::uint64_t>(recording.totalFrames) + frameLimit - 1) / frameLimit : 1;
        for (std::uint64_t part = 1; part <= parts; ++part)
            for (const auto& track : tracks)
                files.add(outputFile(folder, baseName + track.suffix + (split ? " - " + juce::String(static_cast<juce::int64>(part)) : juce::String()),
                                     ".wav"));
    }
    if (hasChapterFiles(recording))
        files.add(outputFile(folder, baseName, kChaptersExtension));
    if (hasLabelFile(recording, settings))
        files.add(outputFile(folder, baseName, kLabelsExtension));
    return files;
}

bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, ExportResult& result)
{
    result = ExportResult();
    result.cutShort = recording.cutShort;
    const auto tracks = trackLayout(recording.channels);
    if (tracks.empty() || recording.files.isEmpty())
    {
        result.message = "The recording has no layout that can be exported";
        return false;
    }
    if (recording.totalFrames == 0)
    {
        result.empty = true;
        result.message = "The recording holds no audio: nothing was exported";
        return false;
    }
    const auto check = checkTargets(folder, recording, baseName, settings);
    if (check.problem != TargetCheck::Problem::none)
    {
        result.nameTooLong = check.problem == TargetCheck::Problem::nameTooLong;
        result.message = check.message;
        return false;
    }
    if (result.cutShort)
        juce::Logger::writeToLog("Recording cut short: exporting its " + juce::String(recording.totalFrames) + " whole frames");

    ExportControl counted = control;
    counted.sourceRead = [&result, outer = control.sourceRead](std::uint64_t bytes)
    {
        result.cardBytesRead += bytes;
        if (outer)
            outer(bytes);
    };

    ExportOutputs outputs;
    outputs.folder = folder;
    LoudnessResult& loudness = result.loudness;
    const bool normalise = settings.loudnessTarget < 0;
    bool ok = false;
    if (normalise && settings.singleCardPass)
    {
        ok = exportInOneCardPass(outputs, recording, baseName, tracks, settings, loudness, counted);
    }
    else
    {
        ok = true;
        if (normalise)
        {
            ok = measureLoudness(recording, tracks, loudness, counted) && ! stopRequested(control);
            if (ok)
                decideGain(loudness, settings, recording.sampleRate);
        }
        ok = ok && writeOutputs(outputs, recording, baseName, tracks, settings, loudness, counted, allTracks(tracks), nullptr);
    }
    ok = ok && ! stopRequested(control) && writeMarkerFiles(outputs, recording, baseName, settings);
    if (settings.format != ExportOptions::formatMp3)
        juce::Logger::writeToLog("exit thread");
    if (ok && loudness.outputMeter != nullptr)
        loudness.outputLoudness = loudness.outputMeter->integratedLoudness();
    loudness.outputMeter.reset();
    loudness.limiter.reset();

    // Only a whole export replaces what the folder held; anything less leaves
    // it as it was, the earlier export of this name included.
    ok = ok && ! stopRequested(control) && (outputs.staged.commit() || outputs.fail(outputs.staged.getError()));
    if (! ok)
        outputs.staged.discard();
    if (ok)
        result.framesExported = recording.totalFrames;
    else if (stopRequested(control))
        result.message = "The export was stopped";
    else
        result.message = outputs.failure.isNotEmpty() ? "The export failed: " + outputs.failure : "The export failed";
    return ok;
}

bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, LoudnessResult* resultOut)
{
    ExportResult result;
    const bool ok = exportRecording(folder, recording, baseName, settings, control, result);
    if (resultOut != nullptr)
        *resultOut = std::move(result.loudness);
    return ok;
}
} // namespace PodcastExport
