/*
 * Exports a recording, which may span several source files, as WAV or MP3 files, one per output of
 * the layout its channel count selects. exportRecording can measure output 0's loudness first and
 * derive a gain, and perhaps a limiter. It then hands the same LoudnessResult to writeWavFiles or
 * writeMp3Files. These read packed 24-bit blocks through SourceBlockReader, split them per output,
 * apply the gain to output 0 only and write the result. Every pass polls ExportControl for a stop
 * and reports progress as frames done over the recording's total.
 */
#include "podcasts/PodcastExport.h"

#include "filesystem/CWaveFile.h"
#include "podcasts/ExportOptions.h"
#include "podcasts/Mp3Output.h"
#include "podcasts/SourceBlockReader.h"
#include "settings/Settings.h"
#include "utils/TransferFileCleanUp.h"

#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kBytesPerSample = SourceBlockReader::kBytesOut;
// Scales between the 24-bit-in-32 integers of load24 and the -1..1 doubles that the meter, limiter
// and encoder take.
constexpr double kToUnit = 1.0 / 2147483648.0; // 2^-31
constexpr double kFromUnit = 2147483648.0;     // 2^31

// Nine outputs over fourteen channels (2+1+1+1+1+2+2+2+2), in the order they sit in each source
// frame.
const ExportTrack kMultitrackLayout[] = {
    { 2, " - Stereo Mix" }, { 1, " - Mic 1" }, { 1, " - Mic 2" }, { 1, " - Mic 3" }, { 1, " - Mic 4" },
    { 2, " - USB" },        { 2, " - TRRS" },  { 2, " - Bluetooth" }, { 2, " - Sounds" },
};

// A 24-bit sample in the upper bits of a 32-bit integer: sample × 256.
inline std::int32_t load24(const std::uint8_t* p)
{
    // Bytes are little-endian. For example, 00 00 80 gives 0x80000000, the most negative value,
    // which kToUnit maps to -1.0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16
                                     | static_cast<std::uint32_t>(p[2]) << 24);
}

// Truncates toward zero like the integer conversion, but clips instead of wrapping.
inline std::int32_t toInt32(double value)
{
    // The bounds are compared in double, so a value pushed past full scale by a gain, such as
    // 2^31, clips instead of overflowing the cast.
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline void store24(std::uint8_t* p, std::int32_t v)
{
    // Keeps only the upper 24 bits, so any low byte produced by a gain is discarded.
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u >> 8);
    p[1] = static_cast<std::uint8_t>(u >> 16);
    p[2] = static_cast<std::uint8_t>(u >> 24);
}

bool stopRequested(const ExportControl& control)
{
    // A missing shouldStop means the export is never stopped.
    return control.shouldStop && control.shouldStop();
}

void reportProgress(const ExportControl& control, std::uint64_t done, std::uint32_t total)
{
    // Percent of total: 512 of 2,048 frames reports 25. A zero total reports nothing.
    if (control.progress && total > 0)
        control.progress(static_cast<float>(static_cast<double>(done) * 100.0 / total));
}

// The file holding absolute frame `frame`: the last whose start is not after it.
size_t fileIndexForFrame(const RecordingInfo& recording, std::uint64_t frame)
{
    // Index 0 is the fallback when no file starts at or before frame.
    size_t index = 0;
    for (size_t f = 0; f < recording.startFramePerFile.size(); ++f)
        if (recording.startFramePerFile[f] <= frame)
            index = f;
    return index;
}

// Byte offsets of each output's channels within a packed 24-bit frame.
std::vector<int> trackOffsets(const std::vector<ExportTrack>& tracks)
{
    // With 3-byte samples the multitrack offsets are 0, 6, 9, 12, 15, 18, 24, 30 and 36, and the
    // last output ends the 42-byte frame.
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
    // A single output spans the whole frame, so the block is copied in one go.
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
        // Stereo tracks take 6 bytes per frame and every other width is copied as 3. This matches
        // the one- and two-channel tracks that trackLayout produces.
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
    // dB to a factor: -6 dB gives about 0.501, +6 dB about 1.995.
    const double g = std::pow(10.0, loudness.gain / 20.0);
    const int samples = frames * channels;
    // Without a limiter the gain stays in the integer domain and clips at full scale through
    // toInt32.
    if (loudness.limiter == nullptr)
    {
        for (int i = 0; i < samples; ++i)
            store24(bytes + 3 * i, toInt32(load24(bytes + 3 * i) * g));
        return;
    }
    // With a limiter, samples become -1..1 doubles in scratch (2 × kBlockFrames), are limited as
    // interleaved stereo and are scaled back. exportRecording sets a gain only after
    // measureLoudness has accepted a stereo output 0.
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

// ---- WAV outputs -------------------------------------------------------------

struct WavSlot
{
    std::unique_ptr<CWaveFile> writer;
    int channels = 0;
};

bool openWavOutput(const juce::File& folder, const juce::String& name, std::uint32_t formType, int channels,
                   std::uint32_t sampleRate, int bitsPerSample, WavSlot& slot)
{
    // The stale file is removed, and the new one is created and listed with TransferFileCleanUp
    // before anything is written.
    const auto file = folder.getChildFile(PodcastExport::sanitiseName(name) + ".wav");
    if (file.existsAsFile())
        file.deleteFile();
    if (! file.create())
        return false;
    TransferFileCleanUp::getInstance()->add(file);

    slot.writer = std::make_unique<CWaveFile>(file.getFullPathName(), formType, sampleRate,
                                              static_cast<std::uint16_t>(channels),
                                              static_cast<std::uint16_t>(bitsPerSample));
    slot.channels = channels;
    // A writer that could not open would quietly produce an empty file.
    if (! slot.writer->IsOpen() || ! slot.writer->IsHeaderValid()
        || slot.writer->CreateChunk(FourCC::data) != RiffResults::success)
        return false;
    juce::Logger::writeToLog("file opened " + file.getFullPathName());
    return true;
}

void writeMarkers(CWaveFile& writer, const std::vector<std::uint32_t>& markers, int firstNumber)
{
    // Each cue point is six 32-bit fields: the id (the marker's index), the position, the data
    // chunk id, zero chunk and block starts, and the sample offset, here the same frame number.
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

    // Labels live in a LIST chunk of type adtl; if that cannot be opened, the cue chunk stays
    // without labels.
    if (writer.CreateChunk(FourCC::list) != RiffResults::success || ! writer.WriteU32(FourCC::adtl))
        return;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        // Each labl chunk ties an 8-byte markerLabel, numbered from firstNumber, to cue id i.
        if (writer.CreateChunk(FourCC::labl) != RiffResults::success)
            continue;
        writer.WriteU32(static_cast<std::uint32_t>(i));
        const auto label = PodcastExport::markerLabel(firstNumber + static_cast<int>(i));
        writer.Write(label.data(), label.size());
        writer.CloseChunk();
    }
    writer.CloseChunk();
}

// Copies count frames from the recording's file f, starting at offset within it, into every output.
bool copyFrames(const RecordingInfo& recording, size_t f, std::uint32_t offset, std::uint32_t count,
                const std::vector<ExportTrack>& tracks, std::vector<WavSlot>& slots, LoudnessResult& loudness,
                std::uint64_t& done, const ExportControl& control)
{
    SourceBlockReader source;
    // The reader starts at offset within file f. writeWavFiles keeps count within that file's
    // remaining frames.
    if (! source.open(recording.files[static_cast<int>(f)], offset, PodcastExport::kBlockFrames))
        return false;
    const auto offsets = trackOffsets(tracks);
    // The source frame must be exactly as wide as all outputs together, 42 bytes for the
    // multitrack layout; any other width fails the copy.
    if (source.getFrameBytes() != offsets.back() + tracks.back().channels * kBytesPerSample)
        return false;

    std::vector<std::vector<std::uint8_t>> outputs;
    for (const auto& track : tracks)
        outputs.emplace_back(static_cast<size_t>(track.channels * kBytesPerSample * PodcastExport::kBlockFrames));
    // Room for one stereo block of doubles for applyGain's limiter path.
    std::vector<double> scratch(static_cast<size_t>(2 * PodcastExport::kBlockFrames));

    std::uint32_t left = count;
    while (left > 0)
    {
        if (stopRequested(control))
            return false;
        const int n = static_cast<int>(std::min<std::uint32_t>(left, PodcastExport::kBlockFrames));
        if (! source.readBlock(n))
            return false;
        deinterleave(source.data(), n, source.getFrameBytes(), tracks, offsets, outputs);
        // Only output 0 gets the gain; the other outputs are written as read.
        if (loudness.gain != 0.0)
            applyGain(outputs[0].data(), n, tracks[0].channels, loudness, scratch);
        for (size_t t = 0; t < tracks.size(); ++t)
            if (! slots[t].writer->Write(outputs[t].data(), static_cast<size_t>(n * tracks[t].channels * kBytesPerSample)))
                return false;
        left -= static_cast<std::uint32_t>(n);
        // done is shared with writeWavFiles, which uses it to pick the next source file and to end
        // parts.
        done += static_cast<std::uint64_t>(n);
        reportProgress(control, done, recording.totalFrames);
    }
    return true;
}

bool writeWavFiles(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control)
{
    std::vector<std::uint64_t> markers;
    // Markers are stored relative to their file's start, and adding the file's start frame makes
    // them absolute: marker 100 in a file starting at 48,000 becomes 48,100.
    for (size_t f = 0; f < recording.markersPerFile.size() && f < recording.startFramePerFile.size(); ++f)
        for (auto m : recording.markersPerFile[f])
            markers.push_back(static_cast<std::uint64_t>(recording.startFramePerFile[f]) + m);

    const std::uint32_t formType = settings.save64Bit ? FourCC::rf64 : FourCC::riff;
    // RF64 output uses the 64-bit limit. A configured frameLimit applies only to 32-bit RIFF
    // output.
    std::uint32_t frameLimit = settings.save64Bit ? PodcastExport::kMaxFramesPerFile64 : PodcastExport::kMaxFramesPerFile32;
    if (! settings.save64Bit && settings.frameLimit > 0)
        frameLimit = settings.frameLimit;
    const std::uint32_t total = recording.totalFrames;
    // Output bits: float recordings are written as 24-bit PCM.
    const int bitsOut = kBytesPerSample * 8;

    std::uint64_t done = 0;
    int part = 1;
    bool ok = true;
    // Because this is a do-while, a recording of zero frames still gets one set of files with no
    // audio.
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
            juce::String name = baseName + tracks[i].suffix;
            // Part numbers are added only when more than one part is needed, as in "Show - Mic 1 -
            // 2".
            if (total > frameLimit)
                name += " - " + juce::String(part);
            ok = openWavOutput(folder, name, formType, tracks[i].channels, recording.sampleRate, bitsOut, slots[i]);
        }

        if (ok)
        {
            // Each part takes up to frameLimit frames from where the previous part stopped.
            const auto partFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - done, frameLimit));
            juce::Logger::writeToLog("create markers");
            std::vector<std::uint32_t> partMarkers;
            int firstMarker = -1;
            // Collects the markers inside this part, relative to its start. firstMarker is the
            // global index of the first one, so labels keep counting across parts. With frameLimit
            // 1,000 and markers at 500 and 1,500, part 1 gets label 01 at 500 and part 2 gets
            // label 02 at 500.
            for (size_t m = 0; m < markers.size(); ++m)
            {
                if (markers[m] >= done && markers[m] < done + partFrames)
                {
                    if (firstMarker < 0)
                        firstMarker = static_cast<int>(m);
                    partMarkers.push_back(static_cast<std::uint32_t>(markers[m] - done));
                }
            }
            // A part without markers gets empty cue and label lists, so this number is not used.
            if (firstMarker < 0)
                firstMarker = 0;

            const std::uint64_t partStart = done;
            std::uint32_t remaining = partFrames;
            // A part may span several source files; each pass copies up to the end of the file
            // that holds done.
            while (remaining > 0 && ok)
            {
                const size_t f = fileIndexForFrame(recording, done);
                juce::Logger::writeToLog("write file :" + recording.files[static_cast<int>(f)]);
                const auto offset = static_cast<std::uint32_t>(done - recording.startFramePerFile[f]);
                // An index or offset outside the per-file frame counts fails the part instead of
                // copying from the wrong place.
                if (f >= recording.framesPerFile.size() || offset >= recording.framesPerFile[f])
                {
                    ok = false;
                    break;
                }
                const std::uint32_t count = std::min(remaining, recording.framesPerFile[f] - offset);
                ok = copyFrames(recording, f, offset, count, tracks, slots, loudness, done, control);
                remaining -= count;
            }
            jassert(! ok || done == partStart + partFrames);

            if (ok)
            {
                juce::Logger::writeToLog("write markers");
                for (auto& slot : slots)
                {
                    // Closing the data chunk first puts the cue and LIST chunks after it rather
                    // than inside it.
                    slot.writer->CloseChunk();
                    writeMarkers(*slot.writer, partMarkers, firstMarker + 1);
                }
            }
        }

        juce::Logger::writeToLog("close files");
        // Deleting a writer finishes its file: sizes and "ds64" patched.
        for (auto& slot : slots)
            slot.writer.reset();
        ++part;
    } while (ok && done < total);

    return ok;
}

// ---- MP3 outputs -------------------------------------------------------------

// LAME is the slow part of an MP3 export and the outputs are independent, so
// a second thread takes outputs off the same batch while this one does. A
// batch of eight blocks keeps the hand-overs (and the idle tail of each) rare.
constexpr int kEncodeBatchFrames = 8 * PodcastExport::kBlockFrames;

// Runs one helper thread beside the caller. forEach lets both threads draw indices from a shared
// atomic counter, so each index runs exactly once, and returns only after the helper has finished
// too. With a single CPU no thread starts, and forEach runs the tasks in order on the caller.
class ParallelOutputs : private juce::Thread
{
public:
    ParallelOutputs() : juce::Thread("MP3 Encoder")
    {
        if (juce::SystemStats::getNumCpus() > 1)
            startThread();
    }

    ~ParallelOutputs() override
    {
        // The exit flag is set before start is signalled, so the woken thread returns. If the
        // order were reversed, it could run another round, wait on start again, and leave
        // stopThread to time out.
        signalThreadShouldExit();
        start.signal();
        stopThread(5000);
    }

    // Calls task(i) for every i in [0, count) and returns when all have run.
    void forEach(int count, const std::function<void(int)>& task)
    {
        if (! isThreadRunning())
        {
            for (int i = 0; i < count; ++i)
                task(i);
            return;
        }
        // The caller takes indices too, then waits on finished, which the helper signals after its
        // own loop ends. The task is held by pointer only until then.
        currentTask = &task;
        total = count;
        next.store(0);
        start.signal();
        work();
        finished.wait();
    }

private:
    void work()
    {
        // fetch_add hands each index to one thread only; an index at or past total ends the loop.
        for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1))
            (*currentTask)(i);
    }

    void run() override
    {
        for (;;)
        {
            // start and finished are auto-reset events, so each forEach wakes the helper for one
            // round.
            start.wait();
            if (threadShouldExit())
                return;
            work();
            finished.signal();
        }
    }

    // Set before start is signalled and read only until finished is: the events order them.
    const std::function<void(int)>* currentTask = nullptr;
    int total = 0;
    std::atomic<int> next { 0 };
    juce::WaitableEvent start;
    juce::WaitableEvent finished;
};

bool writeMp3Files(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control)
{
    Mp3Output::Parameters parameters;
    parameters.bitrate = settings.mp3Bitrate;
    parameters.outputSampleRate = settings.mp3SampleRate;
    parameters.inputSampleRate = static_cast<int>(recording.sampleRate);
    parameters.totalFrames = recording.totalFrames;

    // Every output is opened before any audio is read. On a failed open, the returned vector
    // destroys the outputs already opened, which closes them.
    std::vector<std::unique_ptr<Mp3Output>> outputs;
    for (const auto& track : tracks)
    {
        if (stopRequested(control))
            return false;
        auto output = std::make_unique<Mp3Output>();
        const auto file = folder.getChildFile(PodcastExport::sanitiseName(baseName + track.suffix) + ".mp3");
        const bool opened = output->open(file, track.channels, parameters);
        outputs.push_back(std::move(output));
        if (! opened)
            return false;
    }

    const auto offsets = trackOffsets(tracks);
    // Gain factor for output 0, for example about 1.995 for +6 dB. Here it is applied to doubles,
    // with no integer clipping.
    const double g = std::pow(10.0, loudness.gain / 20.0);
    // Declared after outputs, so on any return the helper thread stops before the outputs it
    // encodes into are destroyed.
    ParallelOutputs encoders;
    // One flag per output, cleared when an encode fails. char is used rather than bool because
    // std::vector<bool> packs bits, and the two threads write different elements at the same time.
    std::vector<char> encoded(tracks.size(), 1);
    std::uint64_t done = 0;
    for (size_t f = 0; f < static_cast<size_t>(recording.files.size()); ++f)
    {
        SourceBlockReader source;
        // Each file is read from its start in batches of up to 8,192 frames, and each forEach
        // covers one batch for every output.
        if (! source.open(recording.files[static_cast<int>(f)], 0, kEncodeBatchFrames))
            return false;
        if (source.getFrameBytes() != offsets.back() + tracks.back().channels * kBytesPerSample)
            return false;
        // A file with no entry in framesPerFile contributes no frames.
        std::uint32_t left = f < recording.framesPerFile.size() ? recording.framesPerFile[f] : 0;
        while (left > 0)
        {
            if (stopRequested(control))
                return false;
            const int batch = static_cast<int>(std::min<std::uint32_t>(left, kEncodeBatchFrames));
            if (! source.readBlock(batch))
                return false;
            const int frameBytes = source.getFrameBytes();
            // Each output takes the whole batch, 1,024 frames at a time, on whichever
            // thread picks it up; so output 0's gain and limiter still run in order.
            encoders.forEach(static_cast<int>(tracks.size()), [&](int t)
            {
                auto& output = *outputs[static_cast<size_t>(t)];
                auto& buffer = output.getBuffer();
                const int channels = tracks[static_cast<size_t>(t)].channels;
                // in walks output t's slice of the source frames, moving one whole frame per
                // converted frame.
                const std::uint8_t* in = source.data() + offsets[static_cast<size_t>(t)];
                for (int start = 0; start < batch; start += PodcastExport::kBlockFrames)
                {
                    // The last chunk of a short batch may be under 1,024 frames: a 2,500-frame
                    // batch splits into 1,024, 1,024 and 452.
                    const int n = std::min(PodcastExport::kBlockFrames, batch - start);
                    for (int i = 0; i < n; ++i, in += frameBytes)
                        toDoubles(in, channels, buffer.data() + i * channels);
                    // Gain and limiter act on output 0's doubles before encoding, chunk by chunk
                    // in stream order.
                    if (t == 0 && loudness.gain != 0.0)
                    {
                        for (int i = 0; i < n * channels; ++i)
                            buffer[static_cast<size_t>(i)] *= g;
                        if (loudness.limiter != nullptr)
                            loudness.limiter->processStereo(buffer.data(), n);
                    }
                    // A failed encode stops this output for the batch, and the check after forEach
                    // then ends the export.
                    if (! output.encode(buffer.data(), n))
                    {
                        encoded[static_cast<size_t>(t)] = 0;
                        return;
                    }
                }
            });
            // Any cleared flag fails the export, and the outputs are then destroyed without
            // finish.
            if (std::find(encoded.begin(), encoded.end(), 0) != encoded.end())
                return false;
            left -= static_cast<std::uint32_t>(batch);
            done += static_cast<std::uint64_t>(batch);
            reportProgress(control, done, recording.totalFrames);
        }
    }

    juce::Logger::writeToLog("close files");
    bool ok = true;
    // finish runs for every output even after one fails, because it is evaluated before && ok.
    for (auto& output : outputs)
        ok = output->finish() && ok;
    juce::Logger::writeToLog("exit thread");
    return ok;
}
} // namespace

// Copies the stored export options into a plain value. The MP3 pair gives the bitrate first and
// the sample rate second.
ExportSettings ExportSettings::fromSettings()
{
    auto* store = Settings::getInstance();
    const auto& options = store->exportOptions;
    ExportSettings settings;
    settings.format = options.getFormat();
    settings.loudnessTarget = options.getLoudnessTarget();
    const auto mp3 = options.getMp3Settings();
    settings.mp3Bitrate = mp3.first;
    settings.mp3SampleRate = mp3.second;
    settings.save64Bit = store->getSave64BitPodcasts();
    return settings;
}

namespace PodcastExport
{
std::vector<ExportTrack> trackLayout(int channels)
{
    // Fourteen channels give the nine multitrack outputs and two channels give one stereo output
    // with no suffix. Any other count gives none, which exportRecording rejects.
    if (channels == 14)
        return { std::begin(kMultitrackLayout), std::end(kMultitrackLayout) };
    if (channels == 2)
        return { { 2, "" } };
    return {};
}

juce::String sanitiseName(const juce::String& name)
{
    // Each of the nine characters in the first string becomes an underscore: "A/B: C?" becomes
    // "A_B_ C_".
    return name.replaceCharacters("\\/:*?|<>\"", "_________");
}

std::array<char, 8> markerLabel(int number)
{
    char text[32] = {};
    // Two digits up to 99, three beyond, then four spaces, cut or zero-padded to eight bytes. 5
    // gives "05", four spaces and two zero bytes; 100 gives "100", four spaces and one zero byte.
    std::snprintf(text, sizeof(text), number <= 99 ? "%.2d    " : "%.3d    ", number);
    std::array<char, 8> label {};
    std::memcpy(label.data(), text, std::min(label.size(), std::strlen(text)));
    return label;
}

bool measureLoudness(const RecordingInfo& recording, const std::vector<ExportTrack>& outputs, LoudnessResult& result,
                     const ExportControl& control)
{
    // Only a stereo output 0 can be measured, since both the meter here and the limiter work on
    // two channels.
    if (outputs.empty() || outputs[0].channels != 2)
        return false;
    // Besides integrated loudness, the meter keeps what loudness range and sample and true peak
    // need after the pass.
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
            const std::uint8_t* in = source.data();
            // Only the first two samples of each frame are read, which are output 0's, since its
            // offset is 0.
            for (int i = 0; i < n; ++i, in += source.getFrameBytes())
                toDoubles(in, 2, frames.data() + 2 * i);
            if (ebur128_add_frames_double(meter, frames.data(), static_cast<size_t>(n)) != EBUR128_SUCCESS)
                return false;
            left -= static_cast<std::uint32_t>(n);
            done += static_cast<std::uint64_t>(n);
            reportProgress(control, done, recording.totalFrames);
        }
    }

    // Any infinite result here makes exportRecording apply no gain.
    ebur128_loudness_global(meter, &result.integratedLoudness);
    double peak = 0.0;
    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double truePeak = 0.0, samplePeak = 0.0;
        ebur128_true_peak(meter, channel, &truePeak);
        ebur128_sample_peak(meter, channel, &samplePeak);
        // The largest of both channels' true and sample peaks, as a linear value.
        peak = std::max({ peak, truePeak, samplePeak });
    }
    // Linear to dB: a peak of 0.5 gives about -6.02 and 1.0 gives 0, while a silent recording
    // gives log10(0), minus infinity.
    result.peak = 20.0 * std::log10(peak);
    ebur128_loudness_range(meter, &result.loudnessRange);
    result.measured = true;
    return true;
}

bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, LoudnessResult* resultOut)
{
    const auto tracks = trackLayout(recording.channels);
    if (tracks.empty() || recording.files.isEmpty())
        return false;

    LoudnessResult local;
    // Without resultOut, the measurement is kept locally and used only by this export.
    LoudnessResult& loudness = resultOut != nullptr ? *resultOut : local;
    // A negative loudnessTarget in LUFS turns on normalisation; zero or above skips the
    // measurement.
    if (settings.loudnessTarget < 0)
    {
        if (! measureLoudness(recording, tracks, loudness, control) || stopRequested(control))
            return false;
        if (! std::isinf(loudness.integratedLoudness))
        {
            // The gain moves the measured loudness to the target: -22 LUFS measured with a -16
            // target gives +6 dB. If that lifts the measured peak above kLimiterThresholdDb, for
            // example from -3 dB to +3 dB, a limiter is created for the export.
            loudness.gain = settings.loudnessTarget - loudness.integratedLoudness;
            if (loudness.gain + loudness.peak > kLimiterThresholdDb)
            {
                loudness.limiter = std::make_unique<LimiterStereoDspProcess>(recording.sampleRate);
                loudness.limiterUsed = true;
            }
        }
    }

    // Both writers receive the same loudness, so output 0 gets the gain and limiter in either
    // format.
    const bool ok = settings.format == ExportOptions::formatMp3
        ? writeMp3Files(folder, recording, baseName, tracks, settings, loudness, control)
        : writeWavFiles(folder, recording, baseName, tracks, settings, loudness, control);
    // writeMp3Files logs its own "exit thread", so only the WAV path logs it here.
    if (settings.format != ExportOptions::formatMp3)
        juce::Logger::writeToLog("exit thread");
    // The limiter is released after the export, so a returned resultOut holds no live limiter.
    loudness.limiter.reset();
    return ok;
}

bool exportRecording(const juce::File& folder, juce::Thread& job, const RecordingInfo& recording,
                     const juce::String& baseName, std::function<void(float)> progress)
{
    ExportControl control;
    // Stop requests come from the job thread's exit flag, and the settings are read fresh from the
    // store on each call.
    control.shouldStop = [&job] { return job.threadShouldExit(); };
    control.progress = std::move(progress);
    return exportRecording(folder, recording, baseName, ExportSettings::fromSettings(), control);
}
} // namespace PodcastExport
