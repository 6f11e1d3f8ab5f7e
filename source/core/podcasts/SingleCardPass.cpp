#include "podcasts/SingleCardPass.h"

#include "filesystem/CWaveFile.h"
#include "podcasts/ExportLoudness.h"
#include "podcasts/ExportOptions.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportWriters.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformVolumes.h"
#include "podcasts/MixTap.h"
#include "storage/FileNames.h"
#include "storage/FileReplacement.h"
#include "storage/TransferFileCleanUp.h"

namespace ExportStages
{
namespace
{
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

// The unnormalised mix stays on the local disk, in the user's cache: never
// on the card being read, never in a temporary folder held in memory. Private
// to this user all the same.
juce::File localMixCopy(const juce::String& baseName)
{
    const auto place = PodcastExport::mixCopyFolder();
    if (! place.createDirectory().wasOk())
        return {};
    return FileReplacement::createTemporary(place, FileNames::sanitise(baseName) + " - mix", true);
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
constexpr std::uint64_t kMixCopyHeaderBytes = 4096;      // RF64 header and chunks, generously
constexpr std::int64_t kSpareBytes = 64 * 1024 * 1024;   // left free for everything else on that disk
} // namespace

std::uint64_t mixCopyBytes(const RecordingInfo& recording, const std::vector<ExportTrack>& tracks,
                           const ExportSettings& settings)
{
    std::uint64_t channels = 0;
    for (auto t : mixPassTracks(tracks, settings))
        channels += static_cast<std::uint64_t>(tracks[t].channels);
    return channels * kBytesPerSample * recording.totalFrames + kMixCopyHeaderBytes;
}

bool mixCopyFits(const RecordingInfo& recording, const std::vector<ExportTrack>& tracks, const ExportSettings& settings)
{
    // The folder may not exist yet: its nearest existing parent is on the same disk.
    auto folder = PodcastExport::mixCopyFolder();
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    const auto free = PlatformVolumes::freeBytes(folder);
    if (free < 0)
        return true;
    return static_cast<std::uint64_t>(free) >= mixCopyBytes(recording, tracks, settings) + kSpareBytes;
}

bool exportInOneCardPass(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                         const std::vector<ExportTrack>& tracks, const ExportSettings& settings,
                         LoudnessResult& loudness, const ExportControl& control)
{
    const ScopedFileRemoval copy { localMixCopy(baseName) };
    if (copy.file == juce::File())
        return outputs.fail("cannot create the mix copy in " + PodcastExport::mixCopyFolder().getFullPathName());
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
} // namespace ExportStages

namespace PodcastExport
{
juce::File mixCopyFolder()
{
    return PlatformFiles::userCacheFolder().getChildFile("Tarvik").getChildFile("MORAVOX");
}

void removeStaleMixCopies()
{
    FileReplacement::removeStaleTemporaries(mixCopyFolder());
}
} // namespace PodcastExport
