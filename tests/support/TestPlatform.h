#pragma once

#include <juce_core/juce_core.h>

// What the test programs ask of the system, one file per system
// (TestPlatform_<system>.cpp).
namespace TestPlatform
{
int processNumber();
void setEnvironmentVariable(const char* name, const juce::String& value);
void removeEnvironmentVariable(const char* name);
// The file of a program built here, named as this system names programs.
inline juce::File program(const juce::File& withoutSuffix)
{
#if JUCE_WINDOWS
    return withoutSuffix.withFileExtension(".exe");
#else
    return withoutSuffix;
#endif
}

// Whether a test program can start this command here: under wine a Windows
// program cannot run the Linux checkers (ffprobe, sox, python3, git).
inline bool canStart(const juce::StringArray& command)
{
#if JUCE_WINDOWS
    return command.size() > 0 && command[0].endsWithIgnoreCase(".exe");
#else
    return command.size() > 0;
#endif
}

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
