#pragma once

// The commit stage: every file of an export is staged beside its target and
// replaces it only when the whole export succeeded.

#include "podcasts/PodcastExport.h"
#include "storage/StagedOutputs.h"

class CFile;

namespace ExportStages
{
// Where one export's files go. Each output is written to a temporary file
// beside its target; the targets are replaced only when everything succeeded.
struct ExportOutputs
{
    juce::File folder;
    StagedOutputs staged;
    juce::String failure; // the first reason a file could not be written, for the log

    // The temporary file to write the output named name into; invalid on failure.
    juce::File create(const juce::String& name, const char* extension);

    bool fail(const juce::String& reason);

    // Writes text as the whole file named name + extension; false (and why) when it cannot.
    bool writeText(const juce::String& name, const char* extension, const juce::String& text);

    // Records why writer's file failed, if it did; true when it did not.
    bool check(const CFile& writer, const juce::String& name);
};

// The chapters file and, for WAV, the label file of an export whose audio is written.
bool writeMarkerFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                      const ExportSettings& settings);

// The editor's project beside the audio, when the export asks for one.
bool writeSessionFile(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                      const ExportSettings& settings);

// Only a whole export replaces what the folder held; anything less leaves
// it as it was, the earlier export of this name included. written tells
// whether every file was written; result gets the frames or the reason.
bool commitOutputs(ExportOutputs& outputs, bool written, const RecordingInfo& recording, const ExportControl& control,
                   ExportResult& result);
} // namespace ExportStages
