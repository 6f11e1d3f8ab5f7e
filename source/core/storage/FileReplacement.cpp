#include "storage/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// A buffered stream on a file descriptor whose every write counts: a short
// write, which JUCE's file stream lets pass when it empties its buffer, is a
// failure here, and so are a failed sync and a failed close.
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream(const juce::File& file, size_t bufferBytes)
        : fd(::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC)), buffer(juce::jmax(bufferBytes, size_t(1)))
    {
    }

    ~CheckedFileStream() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool openedOk() const { return fd >= 0; }

    bool write(const void* data, size_t bytes) override
    {
        if (failed || fd < 0)
            return false;
        if (used + bytes > buffer.getSize())
        {
            if (! emptyBuffer())
                return false;
            if (bytes >= buffer.getSize())
            {
                position += juce::int64(bytes);
                return writeAll(data, bytes) || fail();
            }
        }
        std::memcpy(static_cast<char*>(buffer.getData()) + used, data, bytes);
        used += bytes;
        position += juce::int64(bytes);
        return true;
    }

    void flush() override { emptyBuffer(); }

    bool setPosition(juce::int64 newPosition) override
    {
        if (! emptyBuffer() || ::lseek(fd, off_t(newPosition), SEEK_SET) < 0)
            return fail();
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    // Empties the buffer, syncs the file to disk and closes it; true only when all of it worked.
    bool finish()
    {
        if (fd < 0)
            return false;
        const bool written = emptyBuffer() && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        return written && closed && ! failed;
    }

private:
    bool writeAll(const void* data, size_t bytes)
    {
        const auto* from = static_cast<const char*>(data);
        while (bytes > 0)
        {
            const auto done = ::write(fd, from, bytes);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            from += done;
            bytes -= size_t(done);
        }
        return true;
    }

    bool emptyBuffer()
    {
        if (failed || fd < 0)
            return false;
        const bool ok = writeAll(buffer.getData(), used);
        used = 0;
        return ok || fail();
    }

    bool fail()
    {
        failed = true;
        return false;
    }

    int fd;
    juce::MemoryBlock buffer;
    size_t used = 0;
    juce::int64 position = 0;
    bool failed = false;
};

// Hidden, so a file dialog open on the folder meanwhile does not offer it.
juce::File makeHiddenFolderBeside(const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto number = juce::uint32(juce::Random::getSystemRandom().nextInt());
        const auto folder = parent.getChildFile("." + target.getFileName() + ".saving-" + juce::String::toHexString(juce::int64(number)));
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
    return {};
}
} // namespace

FileReplacement::FileReplacement(const juce::File& targetFile) : target(targetFile)
{
    if (target == juce::File() || target.isDirectory())
        return;
    folder = makeHiddenFolderBeside(target);
    if (folder == juce::File())
        return;
    file = folder.getChildFile(target.getFileName());
    ready = file.create().wasOk();
}

FileReplacement::~FileReplacement()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

bool FileReplacement::write(const Writer& writer, int bufferBytes)
{
    if (! ready || committed)
        return false;
    CheckedFileStream out(file, size_t(juce::jmax(bufferBytes, 1)));
    if (! out.openedOk() || ! writer(out))
        return false;
    // A full disk shows here, not as a truncated file later.
    return out.finish();
}

bool FileReplacement::commit()
{
    if (! ready || committed || ! file.existsAsFile())
        return false;
    // Only a rename: the target is either the old file or the whole new one,
    // never a copy in progress.
    committed = std::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    return committed;
}

bool FileReplacement::replace(const juce::File& target, const Writer& writer, int bufferBytes)
{
    FileReplacement replacement(target);
    return replacement.write(writer, bufferBytes) && replacement.commit();
}

bool FileReplacement::replaceWithData(const juce::File& target, const void* data, size_t size)
{
    return replace(target, [data, size](juce::OutputStream& out) { return size == 0 || out.write(data, size); });
}

bool FileReplacement::replaceWithText(const juce::File& target, const juce::String& text)
{
    return replace(target, [&text](juce::OutputStream& out) {
        const auto bytes = text.getNumBytesAsUTF8();
        return bytes == 0 || out.write(text.toRawUTF8(), bytes);
    });
}
