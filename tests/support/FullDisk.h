#pragma once

#include <cstdint>

namespace TestSupport
{
// While it lives, no file of this process may grow beyond the given size:
// writes past it fail the way they do on a full disk. Linux's file size
// limit does it; Windows has nothing like it (supported() says so, and the
// tests that need it skip those cases there).
class ScopedFullDisk
{
public:
    explicit ScopedFullDisk(std::uint64_t bytesPerFile);
    ~ScopedFullDisk();

    static bool supported();

    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    std::uint64_t savedCurrent = 0, savedMaximum = 0;
    void (*previousHandler)(int) = nullptr;
};
} // namespace TestSupport
