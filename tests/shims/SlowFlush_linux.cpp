// A preloaded stand-in for a slow disk (a USB stick, a network share): every
// fsync and fdatasync of a file inside MORAVOX_SLOW_FLUSH_DIR takes
// MORAVOX_SLOW_FLUSH_MS (3000 when unset) before it is done. The first one to
// start creates MORAVOX_SLOW_FLUSH_MARK, so a test knows a flush is under way.
//
//   LD_PRELOAD=libmoravox_slow_flush.so MORAVOX_SLOW_FLUSH_DIR=/tmp/out Moravox-demo ...

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
bool isInSlowFolder(int fd)
{
    const char* folder = std::getenv("MORAVOX_SLOW_FLUSH_DIR");
    if (folder == nullptr || *folder == '\0')
        return false;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char path[4096];
    const auto length = ::readlink(link, path, sizeof(path) - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return std::strncmp(path, folder, std::strlen(folder)) == 0;
}

void slowDown()
{
    if (const char* mark = std::getenv("MORAVOX_SLOW_FLUSH_MARK"); mark != nullptr && *mark != '\0')
    {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    const char* text = std::getenv("MORAVOX_SLOW_FLUSH_MS");
    const long ms = text != nullptr ? std::atol(text) : 3000;
    timespec pause { ms / 1000, (ms % 1000) * 1000000 };
    while (::nanosleep(&pause, &pause) != 0)
    {
    }
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (isInSlowFolder(fd))
        slowDown();
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (isInSlowFolder(fd))
        slowDown();
    return real(fd);
}
