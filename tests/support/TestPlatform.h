#pragma once

#include <juce_core/juce_core.h>

// What the test programs ask of the system, one file per system
// (TestPlatform_<system>.cpp).
namespace TestPlatform
{
int processNumber();
void setEnvironmentVariable(const char* name, const juce::String& value);
void removeEnvironmentVariable(const char* name);
// A second name for the same file.
bool makeHardLink(const juce::File& existing, const juce::File& link);
// The variable the application's settings folder follows.
constexpr const char* kSettingsHomeVariable =
#if JUCE_WINDOWS
    "APPDATA";
#else
    "XDG_CONFIG_HOME";
#endif
// The variable the user's cache folder follows.
constexpr const char* kCacheHomeVariable =
#if JUCE_WINDOWS
    "LOCALAPPDATA";
#else
    "XDG_CACHE_HOME";
#endif
// The variable the system's temporary folder follows.
constexpr const char* kTempVariable =
#if JUCE_WINDOWS
    "TMP";
#else
    "TMPDIR";
#endif

// A variable set for the life of the scope, then as it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* variableName, const juce::String& value)
        : name(variableName), previous(juce::SystemStats::getEnvironmentVariable(variableName, {})),
          wasSet(juce::SystemStats::getEnvironmentVariable(variableName, "\x01") != "\x01")
    {
        setEnvironmentVariable(name, value);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            setEnvironmentVariable(name, previous);
        else
            removeEnvironmentVariable(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    juce::String previous;
    bool wasSet;
};
} // namespace TestPlatform
