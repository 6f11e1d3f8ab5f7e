/*
 * Sends one writing pass to the MP3 writer or the WAV writer according to settings.format, passing
 * the same outputs, mask and tap to either. Any format other than MP3 goes to the WAV writer.
 */
#include "podcasts/ExportWriters.h"

#include "podcasts/ExportOptions.h"

namespace ExportStages
{
bool writeOutputs(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                  const std::vector<ExportTrack>& tracks, const ExportSettings& settings, LoudnessResult& loudness,
                  const ExportControl& control, const TrackMask& writeTrack, MixTap* tap)
{
    return settings.format == ExportOptions::formatMp3
        ? writeMp3Files(outputs, recording, baseName, tracks, settings, loudness, control, writeTrack, tap)
        : writeWavFiles(outputs, recording, baseName, tracks, settings, loudness, control, writeTrack, tap);
}
} // namespace ExportStages
