#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

// The operating system's light or dark preference, behind an interface so
// tests can play the system's part.
class SystemTheme
{
public:
    virtual ~SystemTheme() = default;
    // True for dark, false for light, nothing when the system does not say.
    virtual std::optional<bool> prefersDark() = 0;

    // Called on the message thread when the system's preference may have changed.
    std::function<void()> onChange;

    // The desktop's own preference, as JUCE reports it.
    static std::unique_ptr<SystemTheme> createDesktopTheme();
};

// The appearance the settings ask for: true dark, false light, nothing when
// the current appearance should stay as it is.
std::optional<bool> decideDarkMode(bool supportDarkMode, const juce::String& lightDarkMode,
                                   std::optional<bool> systemPrefersDark);

// Reads the settings and the system theme and applies the result to the
// palette; returns true when the appearance changed.
bool applyAppearanceFromSettings(SystemTheme& systemTheme);
