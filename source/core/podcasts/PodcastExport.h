#pragma once

#include "podcasts/ExportSettings.h"
#include "podcasts/LimiterStereoDspProcess.h"
#include "podcasts/OutputLoudnessMeter.h"
#include "podcasts/RecordingInfo.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// One output of an export: a group of consecutive channels of the recording.
struct ExportTrack
{
    int channels;
    const char* suffix;
};

// What the loudness stage found and decided; gain and limiter apply to output 0.
struct LoudnessResult
{
    double integratedLoudness = -std::numeric_limits<double>::infinity(); // LUFS
    double peak = -std::numeric_limits<double>::infinity();               // dBTP
    double loudnessRange = 0.0;                                            // LU
    double gain = 0.0;                                                     // dB
    bool measured = false;
    bool limiterUsed = false;
    // Output 0 as written, measured by the same meter: the gain promises
    // target loudness, the limiter and the rounding can take some of it back.
    double outputLoudness = -std::numeric_limits<double>::infinity(); // LUFS
    // Short-term loudness of output 0 (3 s windows, one value a second, LUFS),
    // as read and as written: the loudness graph after an export.
    std::vector<float> shortTermBefore;
    std::vector<float> shortTermAfter;
    std::unique_ptr<LimiterStereoDspProcess> limiter;
    std::unique_ptr<OutputLoudnessMeter> outputMeter; // while output 0 is written
};

// What an export did, besides succeeding or failing. The user's alert for a
// failure stays "Error downloading podcast"; message says why, for the log.
struct ExportResult
{
    LoudnessResult loudness;
    bool cutShort = false;           // the recording ended early; its whole frames were exported
    bool empty = false;              // the recording holds no frames; nothing was written
    bool nameTooLong = false;        // an output's name would pass what file systems take
    std::uint32_t framesExported = 0;
    std::uint64_t cardBytesRead = 0; // audio bytes read from the recording's files
    juce::String message;
};

// What stands in the way of an export's files, found before anything is written.
struct TargetCheck
{
    enum class Problem
    {
        none,
        nameTooLong,      // an output's file name would pass 255 bytes
        replacesRecording // an output would replace a recording on the card
    };
    Problem problem = Problem::none;
    juce::String message;             // for the log, when there is a problem
    juce::Array<juce::File> existing; // outputs already there, which the export would replace
};

// How a running export reports and is stopped; both are called on the export's thread.
struct ExportControl
{
    std::function<bool()> shouldStop;
    std::function<void(float)> progress; // percent, 0..100
    // Bytes of audio read from the recording's own files (the card), not the local copy.
    std::function<void(std::uint64_t)> sourceRead;
};

// The export engine. It is written in stages, one file each: ExportPlanning
// (layout, names, targets), ExportLoudness, MixTap and SingleCardPass (the
// card pass that keeps the mix), the WAV and MP3 writers, ExportOutputs
// (staging and commit), and ExportRecording, which runs them in order.
namespace PodcastExport
{
inline constexpr int kBlockFrames = 1024;
// 4 hours at 48 kHz: a stereo 24-bit file stays below 4 GiB.
inline constexpr std::uint32_t kMaxFramesPerFile32 = 691200000;
inline constexpr std::uint32_t kMaxFramesPerFile64 = 0xFFFFFFFFu;
// Gain plus true peak above this needs the limiter.
inline constexpr double kLimiterThresholdDb = -1.0;

// The outputs of a recording with this many channels; empty when it cannot be exported.
std::vector<ExportTrack> trackLayout(int channels);

// The marker label text for a 1-based marker number, 8 bytes, zero-padded.
std::array<char, 8> markerLabel(int number);

// The export job's body. Writes the outputs of recording into folder;
// false on any failure or a stop. result receives the loudness figures and
// what happened to a recording cut short or empty.
bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, ExportResult& result);

// The same, with only the loudness figures (optional).
bool exportRecording(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                     const ExportSettings& settings, const ExportControl& control, LoudnessResult* result = nullptr);

// The recording file that target is (the same real path, without regard to
// case on a volume that ignores it, or the same file by another name), or an
// invalid File. An export never deletes or overwrites the recording it reads.
juce::File findRecordingFile(const juce::File& target, const RecordingInfo& recording);

// The recording file that writing target would replace: an existing file
// (spelt in any case on a volume that ignores it) in a card's
// TARVIK/PODCASTS folder, by its real path, that discovery reads as a
// recording part. An invalid File when there is none.
juce::File findRecordingPart(const juce::File& target);

// Checks the names an export would write: they must fit, and none may
// replace a recording; lists those that exist.
TargetCheck checkTargets(const juce::File& folder, const RecordingInfo& recording, const juce::String& baseName,
                         const ExportSettings& settings);

// The base name of the file chosen in the save dialog: only a ".wav" or
// ".mp3" the user typed is taken off, so "Ep. 1" stays "Ep. 1".
juce::String baseNameFromChosenFile(const juce::File& chosen);

// Every file an export of recording into folder under baseName would write.
juce::Array<juce::File> plannedOutputFiles(const juce::File& folder, const RecordingInfo& recording,
                                           const juce::String& baseName, const ExportSettings& settings);

// Where a normalised export keeps its unnormalised mix while it runs: a
// folder of the user's cache, on the disk and the user's own.
juce::File mixCopyFolder();
// Removes the mix copies of runs that ended without removing them (killed,
// crashed, the power gone); copies of running exports stay. Called at start.
void removeStaleMixCopies();

// EBU R 128 figures of output 0 (the stereo mix) over all files of the recording.
bool measureLoudness(const RecordingInfo& recording, const std::vector<ExportTrack>& outputs,
                     LoudnessResult& result, const ExportControl& control);
} // namespace PodcastExport
