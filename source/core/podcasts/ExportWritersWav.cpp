/*
 * Writes a recording as WAV files, one per output track that writeTrack selects, and splits them
 * into numbered parts when the recording is longer than the settings' frame limit. writeWavFiles
 * handles one part per pass. It opens a writer for each selected track, then picks the markers
 * that fall inside the part. It then copies the part source file by source file through
 * copyFrames, which reads packed blocks, splits them per track and passes output 0 through the
 * tap, the gain and the meter before writing. After the data chunk is closed, the cue and label
 * chunks are written; writers are closed and checked on success, or abandoned after a failure or a
 * stop. The shared `done` counter is the absolute frame position that drives file lookup, marker
 * selection and progress.
 */
#include "podcasts/ExportWriters.h"

#include "filesystem/CWaveFile.h"
#include "podcasts/ExportLoudness.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportPlanning.h"
#include "podcasts/MixTap.h"

#include <algorithm>
#include <cstring>

namespace ExportStages
{
namespace
{
// The file holding absolute frame `frame`: the last whose start is not after it.
size_t fileIndexForFrame(const RecordingInfo& recording, std::uint64_t frame)
{
    // Every entry is scanned, so with ascending starts 0, 1000 and 2000, frame 1500 gives 1. A
    // frame before every start, or an empty list, gives 0.
    size_t index = 0;
    for (size_t f = 0; f < recording.startFramePerFile.size(); ++f)
        if (recording.startFramePerFile[f] <= frame)
            index = f;
    return index;
}

// Splits a packed block into one packed buffer per output.
void deinterleave(const std::uint8_t* block, int frames, int frameBytes, const std::vector<ExportTrack>& tracks,
                  const std::vector<int>& offsets, std::vector<std::vector<std::uint8_t>>& outputs)
{
    // With one track the packed frame already has that track's layout, so the whole block is
    // copied; outputs[0] must hold frames * frameBytes bytes.
    if (tracks.size() == 1)
    {
        std::memcpy(outputs[0].data(), block, static_cast<size_t>(frames * frameBytes));
        return;
    }
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        // Track t's samples sit at offsets[t] inside each packed frame. A width of 6 bytes is
        // copied as one piece per frame; any other width copies 3 bytes per frame.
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

// A null writer means the track is not written in this part, so copyFrames, marker writing and
// closing all skip it.
struct WavSlot
{
    std::unique_ptr<CWaveFile> writer;
    int channels = 0;
    juce::String name; // the output's file name, for the log
};

// Asks outputs for the file, opens a CWaveFile with the RIFF or RF64 form type and starts the data
// chunk so later Write calls append samples. It returns false when create gives an empty File, or
// after reporting through outputs.fail when the open, the header or the chunk fails.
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
    // Each cue point is six 32-bit words: id i, position, the data chunk id, two zeros, then the
    // position again. A cue chunk that cannot be created still lets the labels be written.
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

    // The labels go in a LIST chunk of type adtl; if that cannot be started, none are written.
    if (writer.CreateChunk(FourCC::list) != RiffResults::success || ! writer.WriteU32(FourCC::adtl))
        return;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        // A labl chunk that cannot be created is skipped and the later labels are still written,
        // each tied to its cue by the same id i.
        if (writer.CreateChunk(FourCC::labl) != RiffResults::success)
            continue;
        writer.WriteU32(static_cast<std::uint32_t>(i));
        // The label number starts at firstNumber, so a part's labels keep the numbering of the
        // whole recording.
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
    // The source frame must be exactly as wide as all tracks laid side by side, that is the last
    // offset plus the last width; any other layout copies nothing.
    if (source.getFrameBytes() != offsets.back() + tracks.back().channels * kBytesPerSample)
        return false;

    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto& track : tracks)
        blocks.emplace_back(static_cast<size_t>(track.channels * kBytesPerSample * PodcastExport::kBlockFrames));
    // Two doubles per frame, the working space applyGain is given.
    std::vector<double> scratch(static_cast<size_t>(2 * PodcastExport::kBlockFrames));

    std::uint32_t left = count;
    while (left > 0)
    {
        if (stopRequested(control))
            return false;
        // Blocks are at most kBlockFrames long, so a count of two and a half blocks is read as two
        // full blocks and then a half one.
        const int n = static_cast<int>(std::min<std::uint32_t>(left, PodcastExport::kBlockFrames));
        if (! source.readBlock(n))
            return false;
        noteSourceRead(control, source, n);
        deinterleave(source.data(), n, source.getFrameBytes(), tracks, offsets, blocks);
        // The tap gets output 0 before the gain, so its copy is the ungained mix.
        if (tap != nullptr && ! tap->add(blocks[0].data(), n, tracks[0].channels * kBytesPerSample))
            return outputs.fail("cannot write the mix copy: " + tap->getWriteError());
        // The gain and the meter touch only output 0, and only when it is being written; a gain of
        // exactly 0.0 skips applyGain, and the meter sees the gained samples.
        if (loudness.gain != 0.0 && slots[0].writer != nullptr)
            applyGain(blocks[0].data(), n, tracks[0].channels, loudness, scratch);
        if (loudness.outputMeter != nullptr && slots[0].writer != nullptr)
            loudness.outputMeter->addPacked24(blocks[0].data(), n);
        for (size_t t = 0; t < tracks.size(); ++t)
            if (slots[t].writer != nullptr
                && ! slots[t].writer->Write(blocks[t].data(), static_cast<size_t>(n * tracks[t].channels * kBytesPerSample)))
            {
                // check is given the failed writer and its name, then the copy stops.
                outputs.check(*slots[t].writer, slots[t].name);
                return false;
            }
        left -= static_cast<std::uint32_t>(n);
        // done carries on across calls and parts, so progress is measured against the whole
        // recording.
        done += static_cast<std::uint64_t>(n);
        reportProgress(control, done, recording.totalFrames);
    }
    return true;
}

} // namespace

bool writeWavFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                   const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                   const ExportControl& control, const TrackMask& writeTrack, MixTap* tap)
{
    const auto markers = absoluteMarkers(recording);
    // RF64 when save64Bit is set, plain RIFF otherwise.
    const std::uint32_t formType = settings.save64Bit ? FourCC::rf64 : FourCC::riff;
    const std::uint32_t frameLimit = frameLimitFor(settings);
    const std::uint32_t total = recording.totalFrames;
    // Output bits: float recordings are written as 24-bit PCM.
    const int bitsOut = kBytesPerSample * 8;

    std::uint64_t done = 0;
    int part = 1;
    bool ok = true;
    // One pass per part. part counts from 1 and appears in names only when total exceeds
    // frameLimit. A total of zero still runs one pass, which writes files with no samples.
    do
    {
        std::vector<WavSlot> slots(tracks.size());
        // Stops at the first failed open or stop request; writers already opened are abandoned
        // below.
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
            // The frames left, capped at the limit: a total of 250 with a limit of 100 gives parts
            // of 100, 100 and 50.
            const auto partFrames = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - done, frameLimit));
            juce::Logger::writeToLog("create markers");
            std::vector<std::uint32_t> partMarkers;
            int firstMarker = -1;
            for (size_t m = 0; m < markers.size(); ++m)
            {
                // Markers are absolute frames made relative to the part. With parts of 100 frames,
                // a marker at 130 goes to part 2 as 30.
                if (markers[m] >= done && markers[m] < done + partFrames)
                {
                    // The index of the part's first marker, passed on with + 1 so labels are
                    // numbered from 1 across the whole recording.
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
                // Each pass copies up to the end of the current source file or of the part,
                // whichever comes first, so one part can span several files.
                const size_t f = fileIndexForFrame(recording, done);
                juce::Logger::writeToLog("write file :" + recording.files[static_cast<int>(f)]);
                const auto offset = static_cast<std::uint32_t>(done - recording.startFramePerFile[f]);
                // A file with no frame count, or an offset at or past its frames, ends the export
                // as a failure.
                if (f >= recording.framesPerFile.size() || offset >= recording.framesPerFile[f])
                {
                    ok = false;
                    break;
                }
                const std::uint32_t count = std::min(remaining, recording.framesPerFile[f] - offset);
                ok = copyFrames(recording, f, offset, count, tracks, slots, loudness, tap, done, control, outputs);
                remaining -= count;
            }
            // On success done has advanced by exactly partFrames.
            jassert(! ok || done == partStart + partFrames);

            if (ok)
            {
                juce::Logger::writeToLog("write markers");
                for (auto& slot : slots)
                {
                    if (slot.writer == nullptr)
                        continue;
                    // This closes the data chunk that openWavOutput started, so the cue and LIST
                    // chunks follow it.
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
                // The first failed check turns ok false, so the writers after it are abandoned
                // instead of closed.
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
} // namespace ExportStages
