/*
 * Exports a batch of recordings into one folder. baseNames gives each recording a distinct file
 * name. Both existingTargets and run use those same names, so the files that existingTargets
 * reports are the files run would write. run exports the recordings in order and records a
 * classified failure for each one that does not go out. It stops early only when control's stop
 * says so. Progress is reported for the whole batch.
 */
#include "podcasts/BatchExport.h"

#include "storage/FileNames.h"

namespace
{
juce::String fileNameFor(const RecordingInfo& recording)
{
    // A user's name may hold a slash or be "..": it names a file, never a path.
    auto name = FileNames::sanitise(recording.name);
    // A name made only of dots is replaced by "Podcast" so that it cannot name the current or
    // parent folder.
    return name.containsOnly(".") ? juce::String("Podcast") : name;
}

BatchExport::Failure failureOf(const ExportResult& result, const TargetCheck& check)
{
    // Checks run in this order: a name that is too long wins over replacing a recording, which
    // wins over empty audio; anything else is a plain failure.
    if (check.problem == TargetCheck::Problem::nameTooLong || result.nameTooLong)
        return BatchExport::Failure::nameTooLong;
    if (check.problem == TargetCheck::Problem::replacesRecording)
        return BatchExport::Failure::replacesRecording;
    if (result.empty)
        return BatchExport::Failure::empty;
    return BatchExport::Failure::failed;
}
} // namespace

namespace BatchExport
{
juce::StringArray baseNames(const std::vector<RecordingInfo>& recordings)
{
    juce::StringArray names;
    for (const auto& recording : recordings)
    {
        const auto wanted = fileNameFor(recording);
        auto name = wanted;
        // The comparison ignores case, so three recordings named "Show", "show" and "Show" become
        // "Show", "show (2)" and "Show (3)".
        for (int n = 2; names.contains(name, true); ++n)
            name = wanted + " (" + juce::String(n) + ")";
        names.add(name);
    }
    return names;
}

juce::Array<juce::File> existingTargets(const juce::File& folder, const std::vector<RecordingInfo>& recordings,
                                        const ExportSettings& settings)
{
    juce::Array<juce::File> existing;
    const auto names = baseNames(recordings);
    for (size_t i = 0; i < recordings.size(); ++i)
        existing.addArray(PodcastExport::checkTargets(folder, recordings[i], names[static_cast<int>(i)], settings).existing);
    return existing;
}

Outcome run(const juce::File& folder, const std::vector<RecordingInfo>& recordings, const ExportSettings& settings,
            const ExportControl& control, const std::function<void(const RecordingInfo&, const ExportResult&)>& exported)
{
    Outcome outcome;
    const auto names = baseNames(recordings);
    std::uint64_t allFrames = 0;
    for (const auto& recording : recordings)
        allFrames += juce::jmax<std::uint64_t>(1, recording.totalFrames);

    std::uint64_t doneFrames = 0;
    for (size_t i = 0; i < recordings.size(); ++i)
    {
        if (control.shouldStop && control.shouldStop())
        {
            outcome.stopped = true;
            break;
        }
        const auto& recording = recordings[i];
        const auto frames = juce::jmax<std::uint64_t>(1, recording.totalFrames);
        ExportControl each = control;
        if (control.progress)
            each.progress = [&control, doneFrames, frames, allFrames](float percent)
            {
                const double done = static_cast<double>(doneFrames) + frames * static_cast<double>(percent) / 100.0;
                control.progress(static_cast<float>(done * 100.0 / static_cast<double>(allFrames)));
            };

        // The card may have been swapped for one with the same names since the list was read.
        if (! recording.isUnchangedOnDisk())
        {
            outcome.failures.push_back({ recording.name, Failure::cardChanged,
                                         "its files are not the ones listed (was the card changed?)" });
        }
        else
        {
            const auto name = names[static_cast<int>(i)];
            ExportResult result;
            if (PodcastExport::exportRecording(folder, recording, name, settings, each, result))
            {
                ++outcome.exported;
                if (exported)
                    exported(recording, result);
            }
            else if (control.shouldStop && control.shouldStop())
            {
                outcome.stopped = true;
                break;
            }
            else
            {
                // The targets are checked again after the failure to find out why it failed.
                const auto check = PodcastExport::checkTargets(folder, recording, name, settings);
                outcome.failures.push_back({ recording.name, failureOf(result, check), result.message });
            }
        }
        // Frames are added even for a failed or skipped recording, so progress still reaches 100
        // at the end.
        doneFrames += frames;
        if (control.progress)
            control.progress(static_cast<float>(static_cast<double>(doneFrames) * 100.0 / static_cast<double>(allFrames)));
    }
    return outcome;
}
} // namespace BatchExport
