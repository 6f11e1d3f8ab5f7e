#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class ConsoleProtocol;
class SoundboardState;

// The bodies of the two sound transfer jobs, free of any window: the
// application runs them behind the progress panel, the console tool and the
// tests on a plain thread. Both stop when the calling juce::Thread is asked
// to exit.
namespace SoundTransfer
{
// Upload outcomes; also the messages the multi-file transfer shows.
enum UploadResult
{
    uploadDone = 0,
    uploadNoMemory = 1,
    uploadCancelled = 2,
    uploadFailed = 3, // also the value before an upload has run
    uploadUnreadable = 4
};

using ProgressCallback = std::function<void(double)>;            // 0..1
using StatusCallback = std::function<void(const juce::String&)>; // the panel's status line

inline constexpr int kTagCharacters = 12;
inline constexpr int kNormaliseBufferBytes = 32768;
inline constexpr float kNormalisedPeak = 0.99f;

// The file's name without folder and extension (between the last separator
// of either kind and the last dot): the progress panel's title.
juce::String titleFor(const juce::String& path);
// The title cut to the console's 12-character tag.
juce::String tagFor(const juce::String& path);

// Sends one audio file to a pad, holding the console's lock throughout. On
// success the model (when given) takes the pad's new sound key and size.
int uploadSound(ConsoleProtocol& console, const juce::String& sourcePath, int pad, SoundboardState* model,
                const ProgressCallback& progress);

// Download outcomes.
enum DownloadResult
{
    downloadFailed = 0,
    downloadDone = 1,
    // Received and kept as it came, but the normalisation the console asked
    // for could not be written: the user is told, it is not a success.
    downloadNotNormalised = 2
};

// Receives one pad's sound into target as a 16-bit 48 kHz WAV file, then
// normalises it when the console flags the sound for it.
int downloadSound(ConsoleProtocol& console, int pad, const juce::File& target, const ProgressCallback& progress,
                  const StatusCallback& status);

// Scales the file so its peak over the first two channels is 0.99. A silent
// file, an unreadable one and a stopped run leave the file as it was.
bool normaliseInPlace(const juce::File& file, const ProgressCallback& progress);
} // namespace SoundTransfer
