/*
 * Decides between light and dark appearance from the settings and, when they defer to the desktop,
 * from JUCE's dark-mode state, then hands the result to Palette. DesktopTheme forwards JUCE's
 * dark-mode change notice to its onChange callback while it is alive.
 */
#include "appearance/AppearanceMode.h"

#include "appearance/Palette.h"
#include "settings/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// JUCE hears the desktop's theme change (XSETTINGS on Linux) and tells its
// listeners, so nobody has to keep asking.
class DesktopTheme final : public SystemTheme,
                           private juce::DarkModeSettingListener
{
public:
    DesktopTheme() { juce::Desktop::getInstance().addDarkModeSettingListener(this); }
    ~DesktopTheme() override { juce::Desktop::getInstance().removeDarkModeSettingListener(this); }

    std::optional<bool> prefersDark() override
    {
        return juce::Desktop::getInstance().isDarkModeActive();
    }

private:
    void darkModeSettingChanged() override
    {
        if (onChange)
            onChange();
    }
};
} // namespace

std::unique_ptr<SystemTheme> SystemTheme::createDesktopTheme()
{
    return std::make_unique<DesktopTheme>();
}

std::optional<bool> decideDarkMode(bool supportDarkMode, const juce::String& lightDarkMode,
                                   std::optional<bool> systemPrefersDark)
{
    // Without dark support there is no decision, so applyAppearanceFromSettings leaves the palette
    // alone and returns false.
    if (! supportDarkMode)
        return std::nullopt;
    // Any mode other than the native one is forced: dark means dark, anything else light.
    if (lightDarkMode != AppearanceModes::osNative)
        return lightDarkMode == AppearanceModes::dark;
    return systemPrefersDark;
}

bool applyAppearanceFromSettings(SystemTheme& systemTheme)
{
    auto& settings = *Settings::getInstance();
    // Dark support defaults to on when the key is missing.
    const bool support = settings.getUserSettings()->getBoolValue(SettingsKeys::supportDarkMode, true);
    const juce::String mode = settings.getLightDarkMode();
    // Only ask the system when its answer matters.
    const auto systemDark = (support && mode == AppearanceModes::osNative) ? systemTheme.prefersDark()
                                                                         : std::nullopt;
    if (const auto dark = decideDarkMode(support, mode, systemDark))
        return Palette::setDarkMode(*dark);
    return false;
}
