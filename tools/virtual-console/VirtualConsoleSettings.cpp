// The settings image and the clock the host sets.

#include "VirtualConsole.h"

// Each getter returns a copy taken under the console's mutex, so a caller never sees a
// half-written value.
VirtualConsole::Clock VirtualConsole::getClock() const
{
    std::lock_guard<std::mutex> guard(lock);
    return clock;
}

std::vector<juce::uint8> VirtualConsole::getSettingsImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return settingsImage;
}

// A shorter image is padded with zero bytes and a longer one is cut, so the stored image always
// holds exactly kSettingsBytes bytes.
void VirtualConsole::setSettingsImage(const std::vector<juce::uint8>& image)
{
    std::lock_guard<std::mutex> guard(lock);
    settingsImage = image;
    settingsImage.resize(kSettingsBytes);
}

void VirtualConsole::setReportedSettingsSize(juce::uint32 bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    reportedSettingsSize = bytes;
}
