// exportRecording: the stages of one export in order. Plan and check the
// targets, write the audio (in one card pass or with a separate measuring
// pass), then the marker files and the editor's project, then commit or discard everything.

#include "podcasts/PodcastExport.h"

#include "podcasts/CardUse.h"
#include "podcasts/ExportLoudness.h"
#include "podcasts/ExportOptions.h"
#include "podcasts/ExportOutputs.h"
#include "podcasts/ExportStages.h"
#include "podcasts/ExportWriters.h"
#include "podcasts/SingleCardPass.h"
#include "storage/FileReplacement.h"

namespace PodcastExport
{
bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, ExportResult& result)
{
    using namespace ExportStages;
    // Background readers of the card stop for as long as this runs.
    const CardUse::ExportScope cardInUse;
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
    // What a killed or crashed export left in this folder goes now; the
    // mix copies of such runs too.
    FileReplacement::removeStaleTemporaries(folder);
    removeStaleMixCopies();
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
    // Reading the card once needs a local copy of the mix (for a multitrack
    // MP3, of two outputs: 8 GB for four hours). Without room for it the
    // card is read twice rather than the export failing at the end.
    const bool oneCardPass = normalise && settings.singleCardPass && mixCopyFits(recording, tracks, settings);
    if (normalise && settings.singleCardPass && ! oneCardPass)
        juce::Logger::writeToLog("No room for the mix copy in " + mixCopyFolder().getFullPathName()
                                 + ": reading the card twice");
    if (oneCardPass)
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
    ok = ok && ! stopRequested(control) && writeMarkerFiles(outputs, recording, baseName, settings)
      && writeSessionFile(outputs, recording, baseName, settings);
    if (settings.format != ExportOptions::formatMp3)
        juce::Logger::writeToLog("exit thread");
    if (ok && loudness.outputMeter != nullptr)
    {
        loudness.outputLoudness = loudness.outputMeter->integratedLoudness();
        loudness.shortTermAfter = loudness.outputMeter->shortTermLoudness();
    }
    loudness.outputMeter.reset();
    loudness.limiter.reset();

    return commitOutputs(outputs, ok, recording, control, result);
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
