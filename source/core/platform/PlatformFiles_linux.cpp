#include "platform/PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace PlatformFiles
{
juce::String realPath(const juce::File& file)
{
    char* resolved = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return file.getFullPathName();
    const auto text = juce::String::fromUTF8(resolved);
    std::free(resolved);
    return text;
}

bool entryExists(const juce::File& file)
{
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

EntryStatus statusOf(const juce::File& file)
{
    struct stat info {};
    EntryStatus status;
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return status;
    status.found = true;
    status.regularFile = S_ISREG(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = static_cast<std::int64_t>(info.st_size);
    status.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    return status;
}

bool setMode(const juce::File& file, std::uint32_t mode)
{
    return ::chmod(file.getFullPathName().toRawUTF8(), static_cast<mode_t>(mode & 07777)) == 0;
}

juce::MemoryBlock readStart(const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock bytes;
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        bytes.setSize(maxBytes);
        size_t total = 0;
        while (total < maxBytes)
        {
            const auto got = ::read(fd, static_cast<char*>(bytes.getData()) + total, maxBytes - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
        }
        bytes.setSize(total);
    }
    ::close(fd);
    return bytes;
}

juce::File userCacheFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", {});
    // The base directory specification says a relative value is to be ignored.
    if (configured.isNotEmpty() && juce::File::isAbsolutePath(configured))
        return juce::File(configured);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
}

bool isOwnRegularFile(const juce::File& file)
{
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

CreateResult createExclusive(const juce::File& file, bool privateFile)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          privateFile ? 0600 : 0666);
    if (fd >= 0)
    {
        ::close(fd);
        return CreateResult::created;
    }
    return errno == EEXIST ? CreateResult::alreadyThere : CreateResult::failed;
}
} // namespace PlatformFiles
