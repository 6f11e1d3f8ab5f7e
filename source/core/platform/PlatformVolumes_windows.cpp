#include "platform/PlatformVolumes.h"

#include "platform/PlatformFiles.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace
{
// The root of the volume holding path ("E:\", or a folder a volume is mounted on).
std::wstring volumeRootOf(const juce::String& path)
{
    wchar_t root[MAX_PATH + 1] = {};
    const auto wide = WindowsText::longPath(path);
    if (! ::GetVolumePathNameW(wide.c_str(), root, MAX_PATH))
        return {};
    return root;
}
} // namespace

namespace PlatformVolumes
{
Place placeOf(const juce::File& file)
{
    const auto path = PlatformFiles::realPath(file);
    const auto root = volumeRootOf(path);
    if (root.empty())
        return {};
    DWORD serial = 0;
    if (! ::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return {};
    Place place;
    // The serial a FAT or exFAT card keeps in its boot sector, written as
    // other systems write it, so a card is the same card on either.
    place.volumeId = juce::String::toHexString(static_cast<int>(serial >> 16)).paddedLeft('0', 4).toUpperCase() + "-"
                   + juce::String::toHexString(static_cast<int>(serial & 0xffff)).paddedLeft('0', 4).toUpperCase();
    const auto rootText = WindowsText::toUtf8(root);
    auto rest = path.startsWithIgnoreCase(rootText) ? path.substring(rootText.length()) : juce::String();
    place.pathOnVolume = "/" + rest.replaceCharacter('\\', '/');
    return place;
}

std::int64_t freeBytes(const juce::File& folder)
{
    ULARGE_INTEGER available {};
    if (! ::GetDiskFreeSpaceExW(WindowsText::longPath(folder.getFullPathName()).c_str(), &available, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}
} // namespace PlatformVolumes
