/*
 * Runs the export of several recordings as one job on a worker thread with a progress panel. The
 * constructor empties the shared transfer clean-up list and sets the podcast icon. run() builds an
 * ExportControl from the job's exit flag and its progress setter, then passes the whole list to
 * BatchExport::run, which calls back once for each recording it reports as exported. The outcome
 * and the exported list are written only on the job thread, and each failure is logged on its own
 * line.
 */
#include "exportjob/BatchExportThread.h"

#include "appearance/Palette.h"
#include "common/SystemThreadName.h"
#include "exportjob/DeinterleavePodcastThread.h"
#include "localisation/Localisation.h"
#include "storage/TransferFileCleanUp.h"

namespace AudioUtils
{
BatchExportThread::BatchExportThread(const juce::File& destination, std::vector<RecordingInfo> toExport,
                                     const ExportSettings& exportSettings)
    : ThreadWithProgress(titleFor(toExport)), folder(destination), recordings(std::move(toExport)),
      settings(exportSettings)
{
    // Emptied on the constructing thread, before run() can start.
    TransferFileCleanUp::getInstance()->clear();
    setIcon(DeinterleavePodcastThread::createIcon(Palette::isDarkMode()));
}

BatchExportThread::~BatchExportThread()
{
    // A timeout of -1 waits without limit for run() to return, so outcome and exported are not
    // destroyed while the job thread still writes them.
    stopThread(-1);
}

juce::String BatchExportThread::titleFor(const std::vector<RecordingInfo>& list)
{
    // An empty list falls through to the plural form, "Exporting 0 recordings".
    if (list.size() == 1)
        return list.front().name;
    return fillIn(TRANS("Exporting {count} recordings"), { { "count", juce::String(static_cast<int>(list.size())) } });
}

void BatchExportThread::run()
{
    showThreadNameToSystem("Batch Export");
    setStatusMessage({});
    setShowTimeRemaining(true);
    juce::Logger::writeToLog("Export " + juce::String(static_cast<int>(recordings.size())) + " recordings to folder "
                             + folder.getFullPathName());
    ExportControl control;
    control.shouldStop = [this] { return threadShouldExit(); };
    // BatchExport reports 0 to 100 and the panel takes 0 to 1, so 45 becomes 0.45.
    control.progress = [this](float percent) { setProgress(double(percent) / 100.0); };
    outcome = BatchExport::run(folder, recordings, settings, control,
                               [this](const RecordingInfo& recording, const ExportResult&) { exported.push_back(recording); });
    for (const auto& failure : outcome.failures)
        juce::Logger::writeToLog("Export of " + failure.name + " failed: " + failure.message);
}
} // namespace AudioUtils
