#pragma once

#include "podcasts/RecordingInfo.h"

// Reading one file of the card. Only headers, the INFO list and the cue chunk
// are read; sample data never is.
namespace RecordingReader
{
inline constexpr std::uint32_t kSampleRate = 48000;

// False when the file is not one of the layouts the console records.
bool readRecordingInfo(const juce::String& path, RecordingInfo& info);

// Fills the date fields and partIndex from the 20-byte "ICRD" text.
void parseCreationText(RecordingInfo& info);

// The user's locale texts for a time: short date + " " + 24-hour time with
// seconds, and short date + ", " + 24-hour time without seconds.
juce::String makeDateTimeText(const juce::Time& time);
juce::String makeDisplayDate(const juce::Time& time);

// Formats the date texts in this locale ("ja_JP.UTF-8") from now on, instead
// of the user's; false when the system does not have it.
bool setDateLocale(const juce::String& localeName);
} // namespace RecordingReader
