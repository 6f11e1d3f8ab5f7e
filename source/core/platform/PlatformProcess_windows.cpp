#include "platform/PlatformProcess.h"

#include <windows.h>

namespace
{
// The process's creation time, in 100 ns steps since 1601: a process number
// is reused, never with the same creation time.
juce::String creationTimeOf(HANDLE process)
{
    FILETIME created {}, exited {}, kernel {}, user {};
    if (! ::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return {};
    const auto value = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return juce::String::toHexString(static_cast<juce::int64>(value));
}

bool isHex(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789abcdef");
}
} // namespace

namespace PlatformProcess
{
juce::String ownerTag()
{
    static const juce::String tag = juce::String::toHexString(static_cast<int>(::GetCurrentProcessId())) + "-"
                                  + creationTimeOf(::GetCurrentProcess());
    return tag;
}

Owner ownerState(const juce::String& tag)
{
    const auto parts = juce::StringArray::fromTokens(tag, "-", {});
    if (parts.size() != 2 || ! isHex(parts[0]) || ! isHex(parts[1]))
        return Owner::unknown;
    const auto process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(parts[0].getHexValue32()));
    if (process == nullptr)
        // Not there, or another user's: only a process that is surely gone counts as gone.
        return ::GetLastError() == ERROR_INVALID_PARAMETER ? Owner::gone : Owner::running;
    DWORD exitCode = 0;
    const bool ended = ::GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    const auto created = creationTimeOf(process);
    ::CloseHandle(process);
    if (ended || created.isEmpty())
        return ended ? Owner::gone : Owner::running;
    return created == parts[1] ? Owner::running : Owner::gone;
}
} // namespace PlatformProcess
