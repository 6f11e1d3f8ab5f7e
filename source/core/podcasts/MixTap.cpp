/*
 * Splits each tapped frame two ways during the card pass: its first two samples go, as doubles, to
 * a staging block that feeds the loudness meter and its short-term series, and the kept byte
 * ranges are packed side by side into a local RF64 copy. open sets both up, add takes each run of
 * frames, and finish flushes, closes and reads the figures; the destructor abandons a copy that
 * finish never reached.
 */
#include "podcasts/MixTap.h"

#include "filesystem/CWaveFile.h"
#include "podcasts/ExportLoudness.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportStages.h"

#include <algorithm>
#include <cstring>

namespace ExportStages
{
MixTap::MixTap() = default;

MixTap::~MixTap()
{
    if (meter != nullptr)
        ebur128_destroy(&meter);
    // Still open only when the export failed: the copy is about to go.
    if (writer != nullptr)
        writer->Abandon();
}

bool MixTap::open(const juce::File& copy, const RecordingInfo& source, std::vector<Range> keep)
{
    recording = &source;
    kept = std::move(keep);
    keptBytes = 0;
    for (const auto& range : kept)
        keptBytes += range.width;
    // The meter and series are made before any check, so when open fails the destructor still
    // frees the meter.
    meter = openLoudnessMeter(source.sampleRate);
    series = std::make_unique<ShortTermLoudness>(source.sampleRate);
    if (meter == nullptr || ! copy.create())
        return false;
    // The copy's channel count is keptBytes over kBytesPerSample: two 6-byte ranges with 3-byte
    // samples would make 4 channels.
    writer = std::make_unique<CWaveFile>(copy.getFullPathName(), FourCC::rf64, source.sampleRate,
                                         static_cast<std::uint16_t>(keptBytes / kBytesPerSample),
                                         static_cast<std::uint16_t>(kBytesPerSample * 8));
    // Read back minutes later and then removed: it never needs to outlive a crash.
    writer->MarkScratch();
    staging.assign(static_cast<size_t>(2 * PodcastExport::kBlockFrames), 0.0);
    packed.resize(static_cast<size_t>(keptBytes * PodcastExport::kBlockFrames));
    fileIndex = 0;
    leftInFile = firstFrames();
    return writer->IsOpen() && writer->IsHeaderValid() && writer->CreateChunk(FourCC::data) == RiffResults::success;
}

bool MixTap::add(const std::uint8_t* frames, int count, int frameBytes)
{
    for (int i = 0; i < count;)
    {
        // Skips card files with no frames left; leftInFile stays 0 only once the last file is used
        // up.
        while (leftInFile == 0 && fileIndex + 1 < recording->framesPerFile.size())
            leftInFile = recording->framesPerFile[++fileIndex];
        if (leftInFile == 0)
            return false; // more frames than the recording holds
        const int room = PodcastExport::kBlockFrames - staged;
        // A run stops at whichever comes first: the input left, the room in the staging block, or
        // the current card file's end. With 1,024-frame blocks, a file of 1,500 frames feeds the
        // meter 1,024 then 476, and the next file starts a fresh block.
        const int n = static_cast<int>(std::min<std::uint64_t>({ static_cast<std::uint64_t>(count - i),
                                                                 static_cast<std::uint64_t>(room), leftInFile }));
        const std::uint8_t* in = frames + static_cast<size_t>(i) * static_cast<size_t>(frameBytes);
        std::uint8_t* out = packed.data();
        for (int k = 0; k < n; ++k, in += frameBytes)
        {
            // Only the first two samples of each frame are measured, while the packed copy keeps
            // every range in kept's order.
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
        // Flushing at a file's end as well as on a full block keeps the meter's blocks aligned
        // with each file's start.
        if ((staged == PodcastExport::kBlockFrames || leftInFile == 0) && ! flush())
            return false;
    }
    return true;
}

bool MixTap::finish(LoudnessResult& result, ExportOutputs& outputs)
{
    // Flushing first means a partial last block is measured too.
    if (meter == nullptr || writer == nullptr || ! flush())
        return false;
    writer->CloseChunk();
    writer->Close();
    const bool written = outputs.check(*writer, "the mix copy " + writer->GetPath());
    // Resetting here keeps the destructor from abandoning the finished copy; getWriteError returns
    // an empty string from now on.
    writer.reset();
    // The figures are filled even when the copy check failed; the return value reports the copy
    // alone.
    readLoudnessFigures(meter, result);
    result.shortTermBefore = series->getValues();
    return written;
}

juce::String MixTap::getWriteError() const
{
    return writer != nullptr ? writer->GetWriteError() : juce::String();
}

std::uint64_t MixTap::firstFrames() const
{
    // A recording with no files gives 0, and add then refuses every frame.
    return recording->framesPerFile.empty() ? 0 : recording->framesPerFile.front();
}

bool MixTap::flush()
{
    if (staged == 0)
        return true;
    const bool ok = series->add(meter, staging.data(), static_cast<size_t>(staged), 2);
    // staged is cleared even when the meter refused the block, so no frame is fed to it twice.
    staged = 0;
    return ok;
}
} // namespace ExportStages
