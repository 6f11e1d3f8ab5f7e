/*
 * Linux versions of the test platform calls, each a thin wrapper over POSIX: getpid, setenv and
 * unsetenv, and link. ScopedFullDisk lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ, so a write
 * past the limit fails with an error instead of killing the process; the destructor puts back both
 * the limit and the handler.
 */
#include "support/TestPlatform.h"

#include "support/FullDisk.h"

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace TestPlatform
{
int processNumber() { return static_cast<int>(::getpid()); }

void setEnvironmentVariable(const char* name, const juce::String& value)
{
    ::setenv(name, value.toRawUTF8(), 1);
}

void removeEnvironmentVariable(const char* name)
{
    ::unsetenv(name);
}

bool makeHardLink(const juce::File& existing, const juce::File& link)
{
    return ::link(existing.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}
} // namespace TestPlatform

namespace TestSupport
{
ScopedFullDisk::ScopedFullDisk(std::uint64_t bytesPerFile)
{
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    savedCurrent = saved.rlim_cur;
    savedMaximum = saved.rlim_max;
    // With SIGXFSZ ignored, the failing write reports EFBIG instead of the signal ending the test
    // process.
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    auto limited = saved;
    // Only the soft limit changes; the hard maximum is kept so the destructor can raise the soft
    // one again.
    limited.rlim_cur = static_cast<rlim_t>(bytesPerFile);
    setrlimit(RLIMIT_FSIZE, &limited);
}

ScopedFullDisk::~ScopedFullDisk()
{
    const rlimit saved { static_cast<rlim_t>(savedCurrent), static_cast<rlim_t>(savedMaximum) };
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

bool ScopedFullDisk::supported() { return true; }
} // namespace TestSupport
