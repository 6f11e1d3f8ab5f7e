/*
 * Stages every output of an export beside its target through StagedOutputs, and keeps only the
 * first reason a write failed so that later errors cannot hide the cause. create asks staged for a
 * temporary file, and writeText and the marker and session writers all go through it. check turns
 * a CFile write error into the same kind of recorded reason. commitOutputs runs last: it commits
 * every staged file together only when all writes succeeded and no stop was asked, and otherwise
 * it discards them and fills in the result's message.
 */
#include "podcasts/ExportOutputs.h"

#include "filesystem/CFile.h"
#include "podcasts/ChapterFiles.h"
#include "podcasts/ExportPlanning.h"
#include "podcasts/ExportStages.h"
#include "podcasts/ReaperProject.h"
#include "storage/OutputFile.h"

namespace ExportStages
{
juce::File ExportOutputs::create(const juce::String& name, const char* extension)
{
    // outputFile sanitises the name, so the staged target is the same file that plannedOutputFiles
    // listed and checkTargets checked.
    const auto file = staged.stage(outputFile(folder, name, extension));
    // An invalid File means staging failed: the reason is recorded, and callers stop when they see
    // the invalid File.
    if (file == juce::File())
        fail(staged.getError());
    return file;
}

bool ExportOutputs::fail(const juce::String& reason)
{
    // A later failure never replaces the first one. Returning false lets callers write return
    // fail(...).
    if (failure.isEmpty())
        failure = reason;
    return false;
}

bool ExportOutputs::writeText(const juce::String& name, const char* extension, const juce::String& text)
{
    const auto file = create(name, extension);
    if (file == juce::File())
        return false;
    OutputFile stream(file);
    // toStdString gives UTF-8 bytes, and size() excludes the terminator, so only the text is
    // written.
    const auto utf8 = text.toStdString();
    // close runs only after a successful write, and the file counts as written only when both
    // steps succeed.
    if (stream.write(utf8.data(), utf8.size()) && stream.close())
        return true;
    // The message names the target rather than the temporary file, so the log shows the name the
    // user chose.
    return fail("cannot write " + outputFile(folder, name, extension).getFileName() + ": " + stream.getError());
}

bool ExportOutputs::check(const CFile& writer, const juce::String& name)
{
    // When nothing failed this returns true and leaves failure untouched. Otherwise fail records
    // the reason and returns false.
    return ! writer.WriteFailed() || fail("cannot write " + name + ": " + writer.GetWriteError());
}

bool writeMarkerFiles(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                      const ExportSettings& settings)
{
    if (! hasChapterFiles(recording))
        return true;
    const auto markers = absoluteMarkers(recording);
    const auto chapters = ChapterFiles::fromMarkers(markers, recording.totalFrames);
    if (! outputs.writeText(baseName, kChaptersExtension, ChapterFiles::toJson(chapters, recording.sampleRate)))
        return false;
    // hasLabelFile already requires markers, so here it only excludes MP3.
    return ! hasLabelFile(recording, settings)
        || outputs.writeText(baseName, kLabelsExtension, ChapterFiles::toLabels(markers, recording.sampleRate));
}

bool writeSessionFile(ExportOutputs& outputs, const RecordingInfo& recording, const juce::String& baseName,
                      const ExportSettings& settings)
{
    if (! hasSessionFile(recording, settings))
        return true;
    const auto text = ReaperProject::toText(ReaperProject::tracksFor(recording, baseName, settings),
                                            absoluteMarkers(recording), recording.sampleRate);
    return outputs.writeText(baseName, kSessionExtension, text);
}

bool commitOutputs(ExportOutputs& outputs, bool written, const RecordingInfo& recording, const ExportControl& control,
                   ExportResult& result)
{
    // The commit runs only after every write succeeded and no stop was asked. If the commit itself
    // fails, fail records the staged reason and returns false, so ok becomes false.
    const bool ok = written && ! stopRequested(control)
                 && (outputs.staged.commit() || outputs.fail(outputs.staged.getError()));
    // Any failure drops every staged temporary, which leaves the folder's earlier files in place.
    if (! ok)
        outputs.staged.discard();
    // A stop takes priority over a recorded failure in the message. A failed write with no
    // recorded reason gives the plain "The export failed".
    if (ok)
        result.framesExported = recording.totalFrames;
    else if (stopRequested(control))
        result.message = "The export was stopped";
    else
        result.message = outputs.failure.isNotEmpty() ? "The export failed: " + outputs.failure : "The export failed";
    return ok;
}
} // namespace ExportStages
