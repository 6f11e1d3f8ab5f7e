#pragma once

#include <csignal>

#include <sys/resource.h>

namespace TestSupport
{
// While it lives, no file of this process may grow beyond the given size:
// writes past it fail the way they do on a full disk.
class ScopedFullDisk
{
public:
    explicit ScopedFullDisk(rlim_t bytesPerFile)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = bytesPerFile;
        setrlimit(RLIMIT_FSIZE, &limited);
    }

    ~ScopedFullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    rlimit saved {};
    void (*previousHandler)(int) = nullptr;
};
} // namespace TestSupport
