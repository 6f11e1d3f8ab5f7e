#include "storage/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
// Some file systems (FAT through FUSE among them) answer a full disk with
// another error; the free space tells what happened.
bool diskHasNoRoomFor(const juce::File& file, size_t bytes)
{
    struct statvfs info {};
    if (statvfs(file.getParentDirectory().getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    const auto available = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return available < bytes || available < static_cast<std::uint64_t>(info.f_bsize);
}
} // namespace

OutputFile::OutputFile(const juce::File& target, size_t bufferBytes) : file(target), capacity(bufferBytes)
{
    descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        fail(errno, 0);
        return;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || ! S_ISREG(info.st_mode))
    {
        fail("not a regular file");
        ::close(descriptor);
        descriptor = -1;
        return;
    }
    bufferStart = position = end = info.st_size;
    buffered.reserve(capacity);
}

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::write(const void* data, size_t count)
{
    if (failed() || descriptor < 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (position < bufferStart)
    {
        // Behind the buffer: kept aside until the file is closed.
        const auto behind = static_cast<size_t>(std::min<std::int64_t>(bufferStart - position, static_cast<std::int64_t>(count)));
        patches.push_back({ position, std::vector<std::uint8_t>(bytes, bytes + behind) });
        position += static_cast<std::int64_t>(behind);
        end = std::max(end, position);
        return behind == count || write(bytes + behind, count - behind);
    }
    auto offset = static_cast<size_t>(position - bufferStart);
    if (offset + count > capacity)
    {
        if (! flushBuffer())
            return false;
        // Flushed, the buffer starts at the end of the file.
        if (position < bufferStart)
            return write(data, count);
        offset = 0;
        if (count >= capacity)
        {
            // Too big for the buffer: straight to the file.
            if (! writeAt(position, bytes, count))
                return false;
            position += static_cast<std::int64_t>(count);
            bufferStart = end = position;
            return true;
        }
    }
    if (buffered.size() < offset + count)
        buffered.resize(offset + count);
    std::memcpy(buffered.data() + offset, bytes, count);
    position += static_cast<std::int64_t>(count);
    end = std::max(end, position);
    return true;
}

bool OutputFile::setPosition(std::int64_t newPosition)
{
    if (failed())
        return false;
    if (newPosition < 0 || newPosition > end)
        return fail("a seek outside the file");
    position = newPosition;
    return true;
}

bool OutputFile::flushBuffer()
{
    if (buffered.empty())
        return ! failed();
    const bool ok = writeAt(bufferStart, buffered.data(), buffered.size());
    bufferStart += static_cast<std::int64_t>(buffered.size());
    buffered.clear();
    return ok;
}

bool OutputFile::close()
{
    if (descriptor < 0)
        return ! failed();
    if (flushBuffer())
        for (const auto& patch : patches)
            if (! writeAt(patch.at, patch.bytes.data(), patch.bytes.size()))
                break;
    patches.clear();
    if (syncOnClose && ! failed() && fsync(descriptor) != 0)
        fail(errno, 0);
    if (::close(descriptor) != 0 && ! failed())
        fail(errno, 0);
    descriptor = -1;
    if (failed())
        return false;
    // A file system that took the bytes but kept fewer is as bad as a failed write.
    struct stat info {};
    if (stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return fail(errno, 0);
    if (info.st_size < end)
        return fail("the file holds " + juce::String(static_cast<juce::int64>(info.st_size)) + " of the "
                    + juce::String(static_cast<juce::int64>(end)) + " bytes written");
    return true;
}

void OutputFile::abandon()
{
    buffered.clear();
    patches.clear();
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

bool OutputFile::writeAt(std::int64_t at, const std::uint8_t* data, size_t count)
{
    if (failed())
        return false;
    while (count > 0)
    {
        const auto written = ::pwrite(descriptor, data, count, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : ENOSPC, count);
        // A short write is retried: the next one either goes on or says why not.
        data += written;
        count -= static_cast<size_t>(written);
        at += written;
    }
    return true;
}

juce::String OutputFile::describeError(int error, const juce::File& file, size_t bytesWanted)
{
    if (error == ENOSPC || error == EDQUOT || diskHasNoRoomFor(file, std::max<size_t>(bytesWanted, 1)))
        return "the disk is full";
    if (error == EFBIG)
        return "the file is too large for the disk";
    return juce::String(std::strerror(error));
}

bool OutputFile::fail(int error, size_t bytesWanted)
{
    return fail(describeError(error, file, bytesWanted));
}

bool OutputFile::fail(const juce::String& reason)
{
    if (failure.isEmpty())
        failure = reason;
    return false;
}
