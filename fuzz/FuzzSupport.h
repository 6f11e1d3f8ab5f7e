#pragma once

// What the harnesses share. Not a harness itself: only fuzz/*.cpp become one.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace FuzzSupport
{
// A private folder for this process, removed when the run ends normally (a
// crash leaves it for a look). In memory where the system offers it: a disk
// file system's writeback would take more time than the code under test.
inline const juce::File& scratchFolder()
{
    struct Folder
    {
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
        static juce::File pick()
        {
            const juce::File shm("/dev/shm");
            const auto name = "moravox-fuzz-" + juce::String(juce::Time::currentTimeMillis()) + "-"
                            + juce::String::toHexString(juce::Random::getSystemRandom().nextInt());
            if (shm.isDirectory() && shm.hasWriteAccess())
                return shm.getChildFile(name);
            return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
        }
        const juce::File file = pick();
    };
    static const Folder folder;
    return folder.file;
}

// The input as a file's whole contents, written in place (no temporary and rename).
inline bool writeInput(const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    juce::FileOutputStream out(file);
    if (! out.openedOk() || ! out.setPosition(0) || ! out.truncate().wasOk())
        return false;
    if (size > 0 && ! out.write(data, size))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}

// XML attribute names are interned in JUCE's global pool, which only sweeps
// itself every half minute: left alone, the millions of names a run makes up
// turn each insertion into a long copy. Call after each input that parsed XML.
inline void releasePooledNames()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

inline bool isValidUtf8(const std::uint8_t* data, std::size_t size)
{
    return size < std::size_t(std::numeric_limits<int>::max())
        && juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(data), int(size));
}
} // namespace FuzzSupport
