/*
 * Wraps POSIX calls for Linux behind the platform-neutral PlatformFiles interface. The functions
 * that return int give 0 on success or the errno value. A write goes through openToWrite for a
 * handle, writeAt and flushToDisk on it, and closeFile to release it. describeWriteError turns
 * such an error into a user message, checking free space with statvfs when the error alone does
 * not say the disk is full.
 */
#include "platform/PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace PlatformFiles
{
juce::String realPath(const juce::File& file)
{
    // With a null buffer, realpath allocates the result with malloc, which is released below. It
    // fails when any part of the path is missing.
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
    // lstat does not follow a final link, so a dangling link still counts as present.
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

EntryStatus statusOf(const juce::File& file)
{
    struct stat info {};
    EntryStatus status;
    // stat follows links, so a dangling link leaves found false and size at -1.
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return status;
    status.found = true;
    status.regularFile = S_ISREG(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = static_cast<std::int64_t>(info.st_size);
    // tv_sec 2 and tv_nsec 500 give 2000000500.
    status.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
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
    // O_NONBLOCK keeps the open of a FIFO from waiting; fstat then rejects anything that is not a
    // regular file.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        // The buffer is sized to the maximum and trimmed afterwards to what was read; a shorter
        // file ends the loop when read returns 0.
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

juce::File userSettingsFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // An unset, empty or relative value falls back to the default folder.
    return juce::File::isAbsolutePath(configured) ? juce::File(configured) : juce::File("~/.config");
}

juce::File userCacheFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", {});
    // A relative value is to be ignored, as the desktop's folder rules say.
    if (configured.isNotEmpty() && juce::File::isAbsolutePath(configured))
        return juce::File(configured);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
}

bool isOwnRegularFile(const juce::File& file)
{
    struct stat info {};
    // Because lstat is used, a link never qualifies, even one to the user's own file; ownership is
    // judged by the effective uid.
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

CreateResult createExclusive(const juce::File& file, bool privateFile)
{
    // O_EXCL fails with EEXIST for any existing entry, a dangling link included; the mode is
    // further narrowed by the umask.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          privateFile ? 0600 : 0666);
    if (fd >= 0)
    {
        ::close(fd);
        return CreateResult::created;
    }
    // errno is read straight after the failed open, before any other call can change it.
    return errno == EEXIST ? CreateResult::alreadyThere : CreateResult::failed;
}
WritableFile openToWrite(const juce::File& file)
{
    WritableFile opened;
    // There is no O_CREAT or O_TRUNC, so a missing file fails and existing bytes stay in place.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
    {
        opened.error = errno;
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ! S_ISREG(info.st_mode))
    {
        ::close(fd);
        // A non-regular entry returns handle -1 with error still 0, which tells it apart from a
        // failed open.
        return opened;
    }
    opened.handle = fd;
    opened.regularFile = true;
    opened.size = info.st_size;
    return opened;
}

int writeAt(int handle, std::int64_t at, const void* data, size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0)
    {
        // pwrite writes at the given offset without moving the descriptor's position. Writing 100
        // bytes with 60 taken sends the remaining 40 at at + 60.
        const auto written = ::pwrite(handle, bytes, count, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        // A short write is retried: the next one either goes on or says why not.
        bytes += written;
        count -= static_cast<size_t>(written);
        at += written;
    }
    return 0;
}

int flushToDisk(int handle)
{
    return ::fsync(handle) == 0 ? 0 : errno;
}

int closeFile(int handle)
{
    return ::close(handle) == 0 ? 0 : errno;
}

int sizeOnDisk(const juce::File& file, std::int64_t& size)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno;
    size = info.st_size;
    return 0;
}

int replaceEntry(const juce::File& from, const juce::File& to)
{
    // rename replaces the target in one step, but only within a single file system; across file
    // systems it fails with EXDEV.
    return ::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0 ? 0 : errno;
}

namespace
{
// Some file systems (FAT through FUSE among them) answer a full disk with
// another error; the free space tells what happened.
bool diskHasNoRoomFor(const juce::File& file, size_t bytes)
{
    struct statvfs info {};
    if (::statvfs(file.getParentDirectory().getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users: 10 blocks of 4096 give 40960 bytes, too
    // few for 50000.
    const auto available = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    // Also reports full when less than one block is left, even if the requested bytes would fit.
    return available < bytes || available < static_cast<std::uint64_t>(info.f_bsize);
}
} // namespace

juce::String describeWriteError(int error, const juce::File& file, size_t bytesWanted)
{
    // ENOSPC and EDQUOT skip the statvfs check. The minimum of 1 makes a zero-byte request still
    // find a disk with no room left.
    if (error == ENOSPC || error == EDQUOT || diskHasNoRoomFor(file, std::max<size_t>(bytesWanted, 1)))
        return "the disk is full";
    if (error == EFBIG)
        return "the file is too large for the disk";
    // Any other error is described by the C library's text, such as the message for EACCES.
    return juce::String(std::strerror(error));
}
} // namespace PlatformFiles
