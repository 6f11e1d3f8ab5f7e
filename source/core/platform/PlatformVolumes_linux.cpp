#include "platform/PlatformVolumes.h"

#include "platform/PlatformFiles.h"
#include "platform/VolumeSerial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace
{
constexpr const char* kMountInfoPath = "/proc/self/mountinfo";
constexpr const char* kUuidLinkFolder = "/dev/disk/by-uuid";

// /proc files report a length of 0, so they are read with plain read() to the end.
juce::String readWholeFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string contents;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        contents.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return juce::String::fromUTF8(contents.data(), static_cast<int>(contents.size()));
}

// The kernel writes space, tab, newline and backslash as \ooo.
juce::String unescape(const juce::String& field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    const std::string text = field.toStdString();
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) && isOctal(text[i + 3]))
        {
            result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        }
        else
        {
            result += text[i];
        }
    }
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

struct Mount
{
    juce::String root;       // the folder of the volume mounted here (not "/" for a bind mount)
    juce::String mountPoint;
    juce::String source;     // the device, or what a FUSE driver calls its volume
};

// The mount holding path on device: of the mounts of that device whose
// mount point leads to path, the deepest.
bool findMount(const juce::String& path, dev_t device, Mount& found)
{
    const auto wanted = juce::String(major(device)) + ":" + juce::String(minor(device));
    bool any = false;
    for (const auto& line : juce::StringArray::fromLines(readWholeFile(kMountInfoPath)))
    {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto fields = juce::StringArray::fromTokens(line, " ", {});
        const int separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size() || fields[2] != wanted)
            continue;
        const auto mountPoint = unescape(fields[4]);
        const bool leads = mountPoint == "/" || path == mountPoint || path.startsWith(mountPoint + "/");
        if (! leads || (any && mountPoint.length() <= found.mountPoint.length()))
            continue;
        found = { unescape(fields[3]), mountPoint, unescape(fields[separator + 2]) };
        any = true;
    }
    return any;
}

// What udev named the device source after: a link in /dev/disk/by-uuid.
juce::String uuidFromDeviceLinks(const juce::String& source)
{
    const juce::File folder(kUuidLinkFolder);
    if (! source.startsWith("/dev/") || ! folder.isDirectory())
        return {};
    const auto device = PlatformFiles::realPath(juce::File(source));
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        if (PlatformFiles::realPath(entry.getFile()) == device)
            return entry.getFile().getFileName();
    return {};
}

// Without udev (a container, a FUSE driver over an image) the serial is read
// where udev would read it, when this user may.
juce::String serialFromBootSector(const juce::String& source)
{
    if (! source.startsWithChar('/'))
        return {};
    const int fd = ::open(source.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::uint8_t sector[VolumeSerial::kBootSectorBytes] = {};
    const auto got = ::pread(fd, sector, sizeof(sector), 0);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof(sector)) ? VolumeSerial::fromBootSector(sector, sizeof(sector))
                                                       : juce::String();
}
} // namespace

namespace PlatformVolumes
{
Place placeOf(const juce::File& file)
{
    const auto path = PlatformFiles::realPath(file);
    struct stat info {};
    Mount mount;
    if (::stat(path.toRawUTF8(), &info) != 0 || ! findMount(path, info.st_dev, mount))
        return {};
    Place place;
    auto rest = mount.mountPoint == "/" ? path : path.substring(mount.mountPoint.length());
    auto root = mount.root == "/" ? juce::String() : mount.root;
    place.pathOnVolume = root + (rest.isEmpty() ? juce::String("/") : rest);
    place.volumeId = uuidFromDeviceLinks(mount.source);
    if (place.volumeId.isEmpty())
        place.volumeId = serialFromBootSector(mount.source);
    return place;
}

std::int64_t freeBytes(const juce::File& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}
} // namespace PlatformVolumes
