/*
 * Builds and checks owner tags of three lowercase hex parts: the process id, its start time from
 * /proc/<pid>/stat, and the first eight hex digits of the kernel's boot id. ownerState treats a
 * different boot id as gone, then compares the start time now held by that process id with the one
 * in the tag, so a reused process number reads as gone.
 */
#include "platform/PlatformProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace
{
constexpr int kStartTimeField = 22; // of /proc/<pid>/stat, in clock ticks since boot
constexpr int kBootTagDigits = 8;

juce::String readSmallFile(const juce::String& path)
{
    // Reads once, up to 1023 bytes; a missing file or a failed read gives an empty string.
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const auto got = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    return got > 0 ? juce::String::fromUTF8(buffer, static_cast<int>(got)) : juce::String();
}

// A process number is reused, but not with the same start time in one boot.
juce::String startTimeOf(const juce::String& pid)
{
    const auto stat = readSmallFile("/proc/" + pid + "/stat");
    // The name (field 2) sits in parentheses and may hold spaces: count after it.
    const int close = stat.lastIndexOfChar(')');
    if (close < 0)
        return {};
    // Tokens after ')' begin at field 3, so field 22 sits at index 19.
    const auto fields = juce::StringArray::fromTokens(stat.substring(close + 1).trim(), " ", {});
    const int index = kStartTimeField - 3;
    return index < fields.size() ? fields[index] : juce::String();
}

juce::String bootTag()
{
    // Dashes and the trailing newline are dropped before the first eight digits are kept.
    return readSmallFile("/proc/sys/kernel/random/boot_id").removeCharacters("-\n").substring(0, kBootTagDigits);
}

bool isHex(const juce::String& text)
{
    // Only lowercase digits are accepted, the form toHexString writes.
    return text.isNotEmpty() && text.containsOnly("0123456789abcdef");
}
} // namespace

namespace PlatformProcess
{
juce::String ownerTag()
{
    // Computed once on the first call, so every call in this process returns the same tag.
    static const juce::String tag = [] {
        const auto pid = juce::String(static_cast<int>(::getpid()));
        return juce::String::toHexString(static_cast<int>(::getpid())) + "-"
             + juce::String::toHexString(startTimeOf(pid).getLargeIntValue()) + "-" + bootTag();
    }();
    return tag;
}

Owner ownerState(const juce::String& tag)
{
    const auto parts = juce::StringArray::fromTokens(tag, "-", {});
    if (parts.size() != 3 || ! isHex(parts[0]) || ! isHex(parts[1]) || ! isHex(parts[2]))
        return Owner::unknown;
    if (parts[2] != bootTag())
        return Owner::gone;
    const auto pid = juce::String(parts[0].getHexValue32());
    const auto start = startTimeOf(pid);
    // No readable stat for that process id means the process has ended.
    if (start.isEmpty())
        return Owner::gone;
    return juce::String::toHexString(start.getLargeIntValue()) == parts[1] ? Owner::running : Owner::gone;
}
} // namespace PlatformProcess
