#pragma once

#include <juce_core/juce_core.h>

// Device settings files ("*.mvxsettings"): the 16-byte header "MVX_SET[v1.0.0]"
// and a zero byte, then the console's 1024-byte settings image unchanged.
// Message thread.

// "Save Settings..." and "Load Settings...": a dialog, then the transfer.
void saveSettingsFile();
void loadSettingsFile();

namespace SettingsFile
{
// The transfers without dialogs, waiting for the console; true when done.
// A file with a wrong header, a short or an oversized body is refused before
// the console is told to expect an image.
bool save(const juce::File& file);
bool load(const juce::File& file);

// The header and the size of a file this application wrote; the console is
// never told to expect an image from any other file.
bool isConsoleSettingsFile(const juce::File& file);

inline constexpr int kWaitMs = 10000;
inline constexpr const char* kNotASettingsFile = "This file is not a Moravox settings file";
} // namespace SettingsFile
