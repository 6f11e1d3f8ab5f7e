#include "platform/PlatformDesktop.h"

#include "platform/WindowsText.h"

#include <windows.h>
#include <shellapi.h>

namespace PlatformDesktop
{
bool showFolder(const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    // Explorer opens the folder; the path is one argument, never a command line.
    const auto path = WindowsText::toWide(folder.getFullPathName());
    const auto result = ::ShellExecuteW(nullptr, L"explore", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}
} // namespace PlatformDesktop
