/*
 * Decides which files an export writes, and refuses targets that would overwrite the recording
 * itself. trackLayout maps a channel count to outputs, and plannedOutputFiles expands them into
 * WAV parts (split by frameLimitFor) or MP3 files, plus the chapter, label and session files.
 * checkTargets walks that list in order. Every name must fit, and no target may be one of the
 * recording's files, matched by file identity or by name on a volume that ignores case. No target
 * may be a recording readable on the card either. Targets that already exist are collected for the
 * caller.
 */
#include "podcasts/ExportPlanning.h"

#include "filesystem/CFile.h"
#include "platform/PlatformFiles.h"
#include "podcasts/ExportOptions.h"
#include "podcasts/FileIdentity.h"
#include "podcasts/RecordingReader.h"
#include "storage/FileNames.h"
#include "storage/FileReplacement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// These are the nine outputs of the 14-channel recording, in frame order. Their channel counts add
// up to 14 (2+1+1+1+1+2+2+2+2), and trackOffsets derives byte offsets from this order.
const ExportTrack kMultitrackLayout[] = {
    { 2, " - Stereo Mix" }, { 1, " - Mic 1" }, { 1, " - Mic 2" }, { 1, " - Mic 3" }, { 1, " - Mic 4" },
    { 2, " - USB" },        { 2, " - TRRS" },  { 2, " - Bluetooth" }, { 2, " - Sounds" },
};

// True when the volume holding file tells names apart only by letters, not case.
bool volumeIgnoresCase(const juce::File& file)
{
    const auto name = file.getFileName();
    // The name with the case of every letter swapped, e.g. Take.wav becomes tAKE.WAV.
    juce::String flipped;
    for (auto c : name)
        flipped += juce::String::charToString(juce::CharacterFunctions::isUpperCase(c) ? juce::CharacterFunctions::toLowerCase(c)
                                                                                    : juce::CharacterFunctions::toUpperCase(c));
    // A name without letters has only one spelling, so it cannot show how the volume treats case.
    if (flipped == name)
        return false;
    const auto other = file.getSiblingFile(flipped);
    const auto original = FileIdentity::of(file.getFullPathName());
    const auto variant = FileIdentity::of(other.getFullPathName());
    // If the other spelling opens nothing, the volume tells the two spellings apart.
    if (! original.found || ! variant.found)
        return false;
    // Both spellings lead to one file identity, so they reach the same entry.
    if (original.isSameFileAs(variant))
        return true;
    // Some file systems number a file anew for each spelling; a name found
    // that no entry of the folder carries was found without regard to case.
    for (const auto& entry : juce::RangedDirectoryIterator(file.getParentDirectory(), false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName() == flipped)
            return false;
    return true;
}
} // namespace

namespace ExportStages
{
bool hasChapterFiles(const RecordingInfo& recording)
{
    return recording.getTotalMarkers() > 0;
}

bool hasLabelFile(const RecordingInfo& recording, const ExportSettings& settings)
{
    // Labels come with chapters, in every format except MP3.
    return hasChapterFiles(recording) && settings.format != ExportOptions::formatMp3;
}

bool hasSessionFile(const RecordingInfo& recording, const ExportSettings& settings)
{
    // Only the 14-channel layout gets an editor project, and never with MP3.
    return settings.editorSession && settings.format != ExportOptions::formatMp3 && recording.channels == 14;
}

std::uint32_t frameLimitFor(const ExportSettings& settings)
{
    // 64-bit files ignore settings.frameLimit.
    if (settings.save64Bit)
        return PodcastExport::kMaxFramesPerFile64;
    // Zero selects the 32-bit limit, and any other value splits at that many frames.
    return settings.frameLimit > 0 ? settings.frameLimit : PodcastExport::kMaxFramesPerFile32;
}

juce::File outputFile(const juce::File& folder, const juce::String& name, const char* extension)
{
    return folder.getChildFile(FileNames::sanitise(name) + extension);
}
} // namespace ExportStages

namespace PodcastExport
{
std::vector<ExportTrack> trackLayout(int channels)
{
    if (channels == 14)
        return { std::begin(kMultitrackLayout), std::end(kMultitrackLayout) };
    if (channels == 2)
        return { { 2, "" } };
    // Any other channel count gives no outputs, and exportRecording then refuses the recording.
    return {};
}

std::array<char, 8> markerLabel(int number)
{
    char text[32] = {};
    // Numbers up to 99 get two digits and larger ones three, each followed by four spaces. For
    // example, 7 gives "07    " (six bytes) and 123 gives "123    " (seven). The label is eight
    // bytes: longer text is cut off, and unused bytes stay zero.
    std::snprintf(text, sizeof(text), number <= 99 ? "%.2d    " : "%.3d    ", number);
    std::array<char, 8> label {};
    std::memcpy(label.data(), text, std::min(label.size(), std::strlen(text)));
    return label;
}

juce::File findRecordingFile(const juce::File& target, const RecordingInfo& recording)
{
    const auto targetIdentity = FileIdentity::of(target.getFullPathName());
    const auto targetFolder = PlatformFiles::realPath(target.getParentDirectory());
    for (const auto& path : recording.files)
    {
        const juce::File source(path);
        // Matching identity means the target is this recording file, however its path is spelt.
        if (targetIdentity.isSameFileAs(FileIdentity::of(path)))
            return source;
        // Names are compared only within the same real folder, so different spellings of one
        // folder's path still count as one.
        if (PlatformFiles::realPath(source.getParentDirectory()) != targetFolder)
            continue;
        const auto sourceName = source.getFileName();
        // An exact name always matches. A name that differs only in case matches only where the
        // volume ignores case.
        if (sourceName == target.getFileName()
            || (sourceName.equalsIgnoreCase(target.getFileName()) && volumeIgnoresCase(source)))
            return source;
    }
    return {};
}

juce::File findRecordingPart(const juce::File& target)
{
    // What the target's name opens now: on a volume that ignores case, a file
    // spelt otherwise. Nothing there means nothing to replace.
    if (! CFile::IsRegularFile(target.getFullPathName()) || ! target.getFileName().endsWithIgnoreCase(".wav"))
        return {};
    const juce::File folder(PlatformFiles::realPath(target.getParentDirectory()));
    // The card is recognised by its two folder names, compared without regard to case.
    const bool inPodcastFolder = folder.getFileName().equalsIgnoreCase("PODCASTS")
                              && folder.getParentDirectory().getFileName().equalsIgnoreCase("TARVIK");
    RecordingInfo info;
    // A file that the recording reader cannot parse is not treated as a recording.
    if (! inPodcastFolder || ! RecordingReader::readRecordingInfo(target.getFullPathName(), info))
        return {};
    // Named as the card spells it.
    juce::File spelt = target;
    // An entry with the exact name returns the target at once. Otherwise the last entry that
    // matches without regard to case gives the spelling stored in the folder.
    for (const auto& entry : juce::RangedDirectoryIterator(target.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        if (entry.getFile().getFileName() == target.getFileName())
            return target;
        if (entry.getFile().getFileName().equalsIgnoreCase(target.getFileName()))
            spelt = entry.getFile();
    }
    return spelt;
}

TargetCheck checkTargets(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                         const ExportSettings& settings)
{
    TargetCheck check;
    // Every refusal empties existing, so a refused check never reports files to overwrite.
    const auto refuse = [&check](TargetCheck::Problem problem, const juce::String& message)
    {
        check.problem = problem;
        check.message = message;
        check.existing.clear();
        return check;
    };
    const auto files = plannedOutputFiles(folder, recording, baseName, settings);
    // All names are checked for length before any identity check, so a name that is too long is
    // reported first.
    for (const auto& file : files)
        if (! FileReplacement::nameFits(file.getFileName()))
            return refuse(TargetCheck::Problem::nameTooLong, "The name is too long: " + file.getFileName());
    for (const auto& file : files)
    {
        const auto source = findRecordingFile(file, recording);
        if (source != juce::File())
            return refuse(TargetCheck::Problem::replacesRecording,
                          "The export would overwrite the recording's own file " + source.getFullPathName()
                              + ": choose another name or folder");
        const auto part = findRecordingPart(file);
        if (part != juce::File())
            return refuse(TargetCheck::Problem::replacesRecording,
                          "The export would replace the recording file " + part.getFullPathName()
                              + " on the card: choose another name or folder");
        // A target that already exists is not refused; it is only reported in existing.
        if (PlatformFiles::entryExists(file))
            check.existing.add(file);
    }
    return check;
}

juce::String baseNameFromChosenFile(const juce::File& chosen)
{
    const auto name = chosen.getFileName();
    // Drops a .wav or .mp3 ending in any case. A name that is only ".wav" stays whole because of
    // the length test.
    for (const auto* extension : { ".wav", ".mp3" })
        if (name.endsWithIgnoreCase(extension) && name.length() > 4)
            return name.dropLastCharacters(4);
    return name;
}

juce::Array<juce::File> plannedOutputFiles(const juce::File& folder, const RecordingInfo& recording,
                                           const juce::String& baseName, const ExportSettings& settings)
{
    juce::Array<juce::File> files;
    const auto tracks = trackLayout(recording.channels);
    if (settings.format == ExportOptions::formatMp3)
    {
        for (const auto& track : tracks)
            files.add(ExportStages::outputFile(folder, baseName + track.suffix, ".mp3"));
    }
    else
    {
        const std::uint32_t frameLimit = ExportStages::frameLimitFor(settings);
        const bool split = recording.totalFrames > frameLimit;
        // The part count is the frame total divided by the limit, rounded up, computed in 64 bits.
        // For example, 250 frames with a limit of 100 give (250+99)/100 = 3 parts, named " - 1" to
        // " - 3". An export that is not split gets no part suffix.
        const std::uint64_t parts = split ? (static_cast<std::uint64_t>(recording.totalFrames) + frameLimit - 1) / frameLimit : 1;
        // Files are listed part by part, and each part holds every track.
        for (std::uint64_t part = 1; part <= parts; ++part)
            for (const auto& track : tracks)
                files.add(ExportStages::outputFile(folder, baseName + track.suffix + (split ? " - " + juce::String(static_cast<juce::int64>(part)) : juce::String()),
                                                   ".wav"));
    }
    // The side files take the base name with no track or part suffix.
    if (ExportStages::hasChapterFiles(recording))
        files.add(ExportStages::outputFile(folder, baseName, ExportStages::kChaptersExtension));
    if (ExportStages::hasLabelFile(recording, settings))
        files.add(ExportStages::outputFile(folder, baseName, ExportStages::kLabelsExtension));
    if (ExportStages::hasSessionFile(recording, settings))
        files.add(ExportStages::outputFile(folder, baseName, ExportStages::kSessionExtension));
    return files;
}
} // namespace PodcastExport
