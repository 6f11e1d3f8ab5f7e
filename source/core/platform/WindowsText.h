#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Text as the Windows platform layer hands it to the system's wide-character
// calls and takes it back. Used by the *_windows.cpp files only.
namespace WindowsText
{
std::wstring toWide(const juce::String& text);
juce::String toUtf8(const std::wstring& text);

// An absolute path in the form every wide call accepts past MAX_PATH
// ("\\?\C:\..." or "\\?\UNC\server\share\..."); short paths as they are.
std::wstring longPath(const juce::String& path);
juce::String withoutLongPathPrefix(const juce::String& path);
} // namespace WindowsText
