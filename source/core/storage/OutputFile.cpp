/*
 * Buffers writes to a file opened at its current end and checks every system call on the way. The
 * constructor sets the buffer, position and end to the file's size. write() fills the buffer at
 * position minus bufferStart and flushes it when a write would overflow it; bytes behind
 * bufferStart become patches. close() writes the buffer and then the patches in order, syncs,
 * closes and compares the size on disk with end. Every error goes through fail(), which keeps only
 * the first reason, so every later call returns false.
 */
#include "storage/OutputFile.h"

#include "platform/PlatformFiles.h"

#include <algorithm>
#include <cstring>

OutputFile::OutputFile(const juce::File& target, size_t bufferBytes) : file(target), capacity(bufferBytes)
{
    const auto opened = PlatformFiles::openToWrite(file);
    if (opened.error != 0)
    {
        fail(opened.error, 0);
        return;
    }
    if (! opened.regularFile)
    {
        fail("not a regular file");
        return;
    }
    descriptor = opened.handle;
    // All three start at the old size, so the buffer's offset 0 is the first byte after the
    // existing content.
    bufferStart = position = end = opened.size;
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
        // Patches are replayed in this order at close, so a later write to the same bytes wins.
        patches.push_back({ position, std::vector<std::uint8_t>(bytes, bytes + behind) });
        position += static_cast<std::int64_t>(behind);
        end = std::max(end, position);
        // A write that straddles bufferStart is split: with bufferStart 100, position 96 and count
        // 10, four bytes become a patch and the six left go through the buffer at offset 0.
        return behind == count || write(bytes + behind, count - behind);
    }
    auto offset = static_cast<size_t>(position - bufferStart);
    // With the default 65536 bytes, offset 65000 and count 1000, the buffer is flushed first.
    if (offset + count > capacity)
    {
        if (! flushBuffer())
            return false;
        // Flushed, the buffer starts at the end of the file.
        if (position < bufferStart)
            return write(data, count);
        // The buffer always ends at end, so after a flush that position can only be bufferStart
        // itself.
        offset = 0;
        if (count >= capacity)
        {
            // Too big for the buffer: straight to the file.
            if (! writeAt(position, bytes, count))
                return false;
            position += static_cast<std::int64_t>(count);
            // The empty buffer now starts right after the bytes written directly.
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
    // Seeking past end is refused, so the file never gets a gap.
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
    // bufferStart advances even when the write failed; the failure already sticks.
    bufferStart += static_cast<std::int64_t>(buffered.size());
    buffered.clear();
    return ok;
}

bool OutputFile::close()
{
    if (descriptor < 0)
        return ! failed();
    // Patches go out only after the buffer is written, so the file has reached its full length
    // first.
    if (flushBuffer())
        for (const auto& patch : patches)
            if (! writeAt(patch.at, patch.bytes.data(), patch.bytes.size()))
                break;
    patches.clear();
    if (syncOnClose && ! failed())
        if (const int error = PlatformFiles::flushToDisk(descriptor); error != 0)
            fail(error, 0);
    // An error from closing is reported only when nothing failed before it.
    if (const int error = PlatformFiles::closeFile(descriptor); error != 0 && ! failed())
        fail(error, 0);
    descriptor = -1;
    if (failed())
        return false;
    // A file system that took the bytes but kept fewer is as bad as a failed write.
    std::int64_t kept = 0;
    if (const int error = PlatformFiles::sizeOnDisk(file, kept); error != 0)
        return fail(error, 0);
    if (kept < end)
        return fail("the file holds " + juce::String(static_cast<juce::int64>(kept)) + " of the "
                    + juce::String(static_cast<juce::int64>(end)) + " bytes written");
    return true;
}

void OutputFile::abandon()
{
    buffered.clear();
    patches.clear();
    if (descriptor >= 0)
        PlatformFiles::closeFile(descriptor);
    descriptor = -1;
}

bool OutputFile::writeAt(std::int64_t at, const std::uint8_t* data, size_t count)
{
    if (failed())
        return false;
    if (const int error = PlatformFiles::writeAt(descriptor, at, data, count); error != 0)
        return fail(error, count);
    return true;
}

juce::String OutputFile::describeError(int error, const juce::File& file, size_t bytesWanted)
{
    return PlatformFiles::describeWriteError(error, file, bytesWanted);
}

bool OutputFile::fail(int error, size_t bytesWanted)
{
    return fail(describeError(error, file, bytesWanted));
}

bool OutputFile::fail(const juce::String& reason)
{
    // Returns false so callers can write "return fail(...)".
    if (failure.isEmpty())
        failure = reason;
    return false;
}
