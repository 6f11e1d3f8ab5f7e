#pragma once

// What an export will write and under which names: the stages' side of the
// planning whose public part (layout, names, targets) PodcastExport.h declares.

#include "podcasts/PodcastExport.h"

#include <cstdint>

namespace ExportStages
{
// The files beside the audio: chapters for podcast apps (WAV and MP3), a
// label track for audio editors (WAV). Only a recording with markers has them.
constexpr const char* kChaptersExtension = ".chapters.json";
constexpr const char* kLabelsExtension = ".labels.txt";
// The editor's project (ReaperProject): asked for, beside a multitrack WAV export.
constexpr const char* kSessionExtension = ".rpp";

bool hasChapterFiles(const RecordingInfo& recording);
bool hasLabelFile(const RecordingInfo& recording, const ExportSettings& settings);
bool hasSessionFile(const RecordingInfo& recording, const ExportSettings& settings);

// Frames per WAV file before the export starts another part.
std::uint32_t frameLimitFor(const ExportSettings& settings);

// The output named name (sanitised) with extension, in folder.
juce::File outputFile(const juce::File& folder, const juce::String& name, const char* extension);
} // namespace ExportStages
