/*
 * Exports one recording as a job on a worker thread with a progress panel. The constructor empties
 * the shared transfer clean-up list and sets the icon. run() first refuses a recording whose files
 * no longer match the list. Otherwise it calls exportOnThread, which builds an ExportControl from
 * the given thread's exit flag and progress callback and runs PodcastExport with the options in
 * the settings store. run() then copies the measured loudness into the summary. exportOnThread is
 * static and takes any juce::Thread, whose exit flag stops the export.
 */
#include "exportjob/DeinterleavePodcastThread.h"

#include "common/SystemThreadName.h"
#include "appearance/Palette.h"
#include "podcasts/PodcastExport.h"
#include "settings/Settings.h"
#include "storage/TransferFileCleanUp.h"

#include <BinaryData.h>

#include <cmath>

namespace AudioUtils
{
DeinterleavePodcastThread::DeinterleavePodcastThread(const juce::File& destination, const RecordingInfo& info,
                                                     const juce::String& name)
    : ThreadWithProgress(name), folder(destination), recording(info), baseName(name)
{
    // Emptied on the constructing thread, before run() can start.
    TransferFileCleanUp::getInstance()->clear();
    setIcon(createIcon(Palette::isDarkMode()));
}

DeinterleavePodcastThread::~DeinterleavePodcastThread()
{
    // Waits without a timeout for run() to return before result and loudness are destroyed.
    stopThread(-1);
}

std::unique_ptr<juce::Drawable> DeinterleavePodcastThread::createIcon(bool darkBackground)
{
    // A null drawable, returned when the SVG data does not parse, is passed back unchanged.
    auto icon = juce::Drawable::createFromImageData(BinaryData::podcast_svg, BinaryData::podcast_svgSize);
    if (icon != nullptr)
    {
        // These are the same greys the windows fill with. contrasting(1.0f) gives a near-white on
        // the dark grey and a near-black on the light one.
        const auto background = juce::Colour(darkBackground ? 0xff262626 : 0xffebebeb);
        icon->replaceColour(juce::Colours::black, background.contrasting(1.0f));
    }
    return icon;
}

bool DeinterleavePodcastThread::exportOnThread(juce::Thread& job, const juce::File& folder, const RecordingInfo& recording,
                                               const juce::String& baseName, std::function<void(float)> progress,
                                               ExportResult* resultOut)
{
    ExportControl control;
    // The lambda captures job by reference. This works because the export runs and finishes inside
    // this call.
    control.shouldStop = [&job] { return job.threadShouldExit(); };
    control.progress = std::move(progress);
    ExportResult result;
    const bool ok = PodcastExport::exportRecording(folder, recording, baseName,
                                                   Settings::getInstance()->getExportSettings(), control, result);
    if (! ok)
        juce::Logger::writeToLog("Export failed: " + result.message);
    // A failure is logged whether or not the caller asked for the result.
    if (resultOut != nullptr)
        *resultOut = std::move(result);
    return ok;
}

void DeinterleavePodcastThread::run()
{
    showThreadNameToSystem("Podcast Export");
    setStatusMessage({});
    setShowTimeRemaining(true);
    juce::Logger::writeToLog("Deinterleave " + recording.name + " to folder " + folder.getFullPathName());
    // The card may have been swapped for one with the same names while the save dialog was open.
    if (! recording.isUnchangedOnDisk())
    {
        // The job returns with success still false and the loudness summary left at its defaults,
        // so measured stays false.
        result.message = "the recording's files are not the ones listed (was the card changed?)";
        juce::Logger::writeToLog("Export refused: " + result.message);
        return;
    }
    // The target is read from the settings store by a separate call from the one exportOnThread
    // makes.
    loudness.target = Settings::getInstance()->getExportSettings().loudnessTarget;
    success = exportOnThread(*this, folder, recording, baseName,
                             [this](float percent) { setProgress(double(percent) / 100.0); }, &result);
    const auto& measured = result.loudness;
    // An infinite integrated loudness, such as the negative infinity a log of zero energy gives,
    // counts as not measured.
    loudness.measured = measured.measured && ! std::isinf(measured.integratedLoudness);
    loudness.integratedLoudness = measured.integratedLoudness;
    loudness.peak = measured.peak;
    loudness.loudnessRange = measured.loudnessRange;
    loudness.gain = measured.gain;
    loudness.limited = measured.limiterUsed;
    // The same rule applies to the written mix: an infinite value leaves outputMeasured false.
    loudness.outputMeasured = ! std::isinf(measured.outputLoudness);
    loudness.outputLoudness = measured.outputLoudness;
    loudness.shortTermBefore = measured.shortTermBefore;
    loudness.shortTermAfter = measured.shortTermAfter;
}

} // namespace AudioUtils
