/*
 * Windows versions of the test platform calls, using the Win32 API and the C runtime. Environment
 * changes go to both the process's system copy and the runtime's copy, so both
 * GetEnvironmentVariable and getenv see them. Windows has no per-file size limit, so
 * ScopedFullDisk does nothing there and reports itself unsupported.
 */
#include "support/TestPlatform.h"

#include "support/FullDisk.h"

#include <windows.h>

#include <cstdlib>

namespace TestPlatform
{
int processNumber() { return static_cast<int>(::GetCurrentProcessId()); }

void setEnvironmentVariable(const char* name, const juce::String& value)
{
    // Both the system's copy and the C runtime's, which getenv reads.
    ::SetEnvironmentVariableW(juce::String(name).toWideCharPointer(), value.toWideCharPointer());
    ::_wputenv_s(juce::String(name).toWideCharPointer(), value.toWideCharPointer());
}

// Giving _wputenv_s an empty value removes the variable from the runtime's copy.
void removeEnvironmentVariable(const char* name)
{
    ::SetEnvironmentVariableW(juce::String(name).toWideCharPointer(), nullptr);
    ::_wputenv_s(juce::String(name).toWideCharPointer(), L"");
}

bool makeHardLink(const juce::File& existing, const juce::File& link)
{
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of POSIX
    // link.
    return ::CreateHardLinkW(link.getFullPathName().toWideCharPointer(), existing.getFullPathName().toWideCharPointer(), nullptr)
        != FALSE;
}
} // namespace TestPlatform

namespace TestSupport
{
// Does nothing; tests ask supported() and skip the full-disk cases when it is false.
ScopedFullDisk::ScopedFullDisk(std::uint64_t) {}
ScopedFullDisk::~ScopedFullDisk() = default;
bool ScopedFullDisk::supported() { return false; }
} // namespace TestSupport
