/*
 * Implements the PlatformFiles calls on Windows through the wide-character Win32 API, with every
 * path first passed through widePath. Queries either open a handle with openForQuery or read
 * attributes by path, and errnoFor turns Win32 error codes into errno values, so callers see the
 * same codes as on other systems. Writing goes in order: createExclusive makes the file,
 * openToWrite wraps a handle in a C runtime descriptor, writeAt and flushToDisk act on that
 * descriptor, closeFile releases it, and replaceEntry moves the staged file over its final name.
 * UniqueHandle closes local handles unless they are handed to the runtime.
 */
#include "platform/PlatformFiles.h"

#include "platform/WindowsText.h"

#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

// Every path goes to the wide-character calls: the narrow ones read UTF-8 as
// the ANSI code page, and open() without O_BINARY turns "\n" into "\r\n".
namespace
{
constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000LL; // 1601 to 1970

// Deleter for UniqueHandle; it skips both null and INVALID_HANDLE_VALUE, since Win32 calls report
// failure with either.
struct HandleCloser
{
    void operator()(void* handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Every path handed to a Win32 call in this file is built here, from the full path through
// WindowsText::longPath.
std::wstring widePath(const juce::File& file)
{
    return WindowsText::longPath(file.getFullPathName());
}

// Opens the entry itself, for its information only (a folder too).
UniqueHandle openForQuery(const juce::File& file, DWORD extraFlags = 0)
{
    // Asks only for attribute access and shares read, write and delete, so a file others hold open
    // still answers; backup semantics let a folder be opened too.
    const auto handle = ::CreateFileW(widePath(file).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
    // Failure becomes nullptr, so callers test the result against nullptr alone.
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::int64_t toInt64(DWORD high, DWORD low)
{
    // The shift is done unsigned before the cast back; example: high 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

int errnoFor(DWORD error)
{
    // Any code not listed falls to EIO, so callers only ever see errno values from this set.
    switch (error)
    {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_NOT_READY:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST: return ENODEV;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

int lastErrno()
{
    // Reads GetLastError before another call can overwrite it, stores the mapped value in errno as
    // the C calls would, and returns it.
    const int error = errnoFor(::GetLastError());
    errno = error;
    return error;
}

bool isRegular(const BY_HANDLE_FILE_INFORMATION& info, HANDLE handle)
{
    // Both tests are needed: the attributes exclude folders and devices, and GetFileType rejects
    // handles such as pipes or consoles.
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0
        && ::GetFileType(handle) == FILE_TYPE_DISK;
}

bool ownedByThisUser(const juce::File& file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    auto path = widePath(file);
    // owner points into descriptor, so the SID comparison below must come before LocalFree
    // releases it; any failure here counts as not owned.
    if (::GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    bool same = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        DWORD needed = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[std::max<DWORD>(needed, sizeof(TOKEN_USER))]);
        if (::GetTokenInformation(token, TokenUser, buffer.get(), needed, &needed))
            same = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid) != FALSE;
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    // Also false when the process token cannot be opened or read.
    return same;
}

void setHidden(const std::wstring& path, bool hidden)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A missing entry is left as it is, silently.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    const DWORD wanted = hidden ? (attributes | FILE_ATTRIBUTE_HIDDEN) : (attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN));
    // Writes only on a change; clearing the last attribute writes FILE_ATTRIBUTE_NORMAL instead of
    // zero.
    if (wanted != attributes)
        ::SetFileAttributesW(path.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted);
}
} // namespace

namespace PlatformFiles
{
juce::String realPath(const juce::File& file)
{
    // Asks the system for the final path of the opened handle, which resolves links; on any
    // failure the path comes back as given.
    const auto handle = openForQuery(file);
    if (handle == nullptr)
        return file.getFullPathName();
    // With no buffer the call returns the size needed including the terminator; the second call
    // returns the length without it, so length >= needed means the path grew between the two calls
    // (needed 12 normally gives length 11).
    const DWORD needed = ::GetFinalPathNameByHandleW(handle.get(), nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (needed == 0)
        return file.getFullPathName();
    std::wstring buffer(needed, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), buffer.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= needed)
        return file.getFullPathName();
    buffer.resize(length);
    // The long-path prefix that the final path carries is removed, so the result compares with
    // ordinary paths.
    return WindowsText::withoutLongPathPrefix(WindowsText::toUtf8(buffer));
}

bool entryExists(const juce::File& file)
{
    return ::GetFileAttributesW(widePath(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

EntryStatus statusOf(const juce::File& file)
{
    EntryStatus status;
    const auto handle = openForQuery(file);
    BY_HANDLE_FILE_INFORMATION info {};
    // A failed open or query returns status default-constructed, with found not set.
    if (handle == nullptr || ! ::GetFileInformationByHandle(handle.get(), &info))
        return status;
    status.found = true;
    status.regularFile = isRegular(info, handle.get());
    // The volume's serial number and the file's index on it: what names one
    // file on Windows, as device and inode do elsewhere.
    status.device = info.dwVolumeSerialNumber;
    status.inode = static_cast<std::uint64_t>(toInt64(info.nFileIndexHigh, info.nFileIndexLow));
    status.size = toInt64(info.nFileSizeHigh, info.nFileSizeLow);
    const auto written = toInt64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    // Converts 100 ns steps since 1601 to nanoseconds since 1970: a write time of
    // kUnixEpochIn100ns + 10000000 gives 1000000000.
    status.modifiedNs = (written - kUnixEpochIn100ns) * 100;
    // Only the read-only attribute maps to a mode, so every entry reports 0444 or 0644.
    status.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0644u;
    return status;
}

bool setMode(const juce::File& file, std::uint32_t mode)
{
    // Windows keeps only whether the owner may write.
    const auto path = widePath(file);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Only the owner-write bit 0200 is read: 0644 clears read-only, while 0444 or 0555 sets it.
    const bool readOnly = (mode & 0200u) == 0;
    DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (wanted == 0)
        wanted = FILE_ATTRIBUTE_NORMAL;
    // Succeeds without writing when the attribute already matches.
    return wanted == attributes || ::SetFileAttributesW(path.c_str(), wanted) != FALSE;
}

juce::MemoryBlock readStart(const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock bytes;
    const auto raw = ::CreateFileW(widePath(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An entry that cannot be opened, or is not a regular file, gives an empty block, the same as
    // an empty file.
    if (raw == INVALID_HANDLE_VALUE)
        return bytes;
    const UniqueHandle handle(raw);
    BY_HANDLE_FILE_INFORMATION info {};
    if (! ::GetFileInformationByHandle(raw, &info) || ! isRegular(info, raw))
        return bytes;
    // Reserves maxBytes, reads at most 1 MiB per call, stops at end of file or on an error, then
    // trims to what arrived; example: 3 MiB asked of a 1.5 MiB file reads 1 MiB, 0.5 MiB, then 0,
    // and keeps 1.5 MiB.
    bytes.setSize(maxBytes);
    size_t total = 0;
    while (total < maxBytes)
    {
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<size_t>(maxBytes - total, 1u << 20));
        if (! ::ReadFile(raw, static_cast<char*>(bytes.getData()) + total, wanted, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    bytes.setSize(total);
    return bytes;
}

juce::File userSettingsFolder()
{
    // APPDATA is used only when it is an absolute path; unset or relative, the JUCE location is
    // taken.
    const auto configured = juce::SystemStats::getEnvironmentVariable("APPDATA", {});
    return juce::File::isAbsolutePath(configured) ? juce::File(configured)
                                                  : juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

juce::File userCacheFolder()
{
    // %LOCALAPPDATA%: the user's own, not carried between machines.
    const auto configured = juce::SystemStats::getEnvironmentVariable("LOCALAPPDATA", {});
    // Same rule as userSettingsFolder, with the local application data folder as the fallback.
    return juce::File::isAbsolutePath(configured) ? juce::File(configured)
                                                  : juce::File::getSpecialLocation(juce::File::windowsLocalAppData);
}

bool isOwnRegularFile(const juce::File& file)
{
    // Opens a reparse point itself rather than its target, so a link or junction is seen and
    // refused instead of followed.
    const auto handle = openForQuery(file, FILE_FLAG_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == nullptr || ! ::GetFileInformationByHandle(handle.get(), &info))
        return false;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || ! isRegular(info, handle.get()))
        return false;
    // Last, the entry's owner must be the user of this process's token.
    return ownedByThisUser(file);
}

CreateResult createExclusive(const juce::File& file, bool)
{
    // A file in the user's profile is already the user's alone; elsewhere it
    // takes the folder's permissions, as a file made by Explorer would.
    const auto path = widePath(file);
    // A leading dot sets the hidden attribute at creation; replaceEntry clears it when the final
    // name has no dot.
    const bool hidden = file.getFileName().startsWithChar('.');
    // CREATE_NEW fails when any entry already has the name, which makes the create exclusive; the
    // handle is closed at once.
    const auto handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle(handle);
        return CreateResult::created;
    }
    // ERROR_FILE_EXISTS maps to EEXIST and so to alreadyThere; every other error is failed, with
    // errno set.
    return lastErrno() == EEXIST ? CreateResult::alreadyThere : CreateResult::failed;
}

WritableFile openToWrite(const juce::File& file)
{
    WritableFile opened;
    // Shared like a POSIX descriptor: others may read, and the staged file
    // may be renamed while open.
    const auto raw = ::CreateFileW(widePath(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE)
    {
        opened.error = lastErrno();
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    // A handle that is not a regular file is closed and nothing is returned as open.
    if (! ::GetFileInformationByHandle(raw, &info) || ! isRegular(info, raw))
    {
        ::CloseHandle(raw);
        return opened;
    }
    // On success the descriptor owns the handle and closeFile closes both, so the handle must not
    // be closed here as well.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(raw), _O_WRONLY | _O_BINARY);
    if (descriptor < 0)
    {
        ::CloseHandle(raw);
        // The runtime's own error is not read; EMFILE is reported.
        opened.error = EMFILE;
        return opened;
    }
    opened.handle = descriptor;
    opened.regularFile = true;
    opened.size = toInt64(info.nFileSizeHigh, info.nFileSizeLow);
    return opened;
}

int writeAt(int descriptor, std::int64_t at, const void* data, size_t count)
{
    // Writes by position, not through the descriptor's file pointer: the OVERLAPPED offset sets
    // where each chunk goes.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0)
    {
        OVERLAPPED where {};
        where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xffffffffu);
        where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
        DWORD written = 0;
        // Chunks of at most 1 GiB keep each count within a DWORD; a short write advances at and
        // loops for the rest.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        if (! ::WriteFile(handle, bytes, chunk, &written, &where))
            return errnoFor(::GetLastError());
        // Progress of zero bytes without an error is treated as a full disk, so the loop cannot
        // spin.
        if (written == 0)
            return ENOSPC;
        bytes += written;
        count -= written;
        at += written;
    }
    // 0 is success; any other return is an errno value.
    return 0;
}

int flushToDisk(int descriptor)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) ? 0 : errnoFor(::GetLastError());
}

int closeFile(int descriptor)
{
    // _close also releases the Win32 handle taken over in openToWrite.
    return ::_close(descriptor) == 0 ? 0 : errno;
}

int sizeOnDisk(const juce::File& file, std::int64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // Read by path without opening the file; size is set only on success.
    if (! ::GetFileAttributesExW(widePath(file).c_str(), GetFileExInfoStandard, &data))
        return errnoFor(::GetLastError());
    size = toInt64(data.nFileSizeHigh, data.nFileSizeLow);
    return 0;
}

int replaceEntry(const juce::File& from, const juce::File& to)
{
    const auto source = widePath(from);
    // As rename() elsewhere: a folder never replaces a file nor a file a
    // folder (wine would move a folder onto a file, out of the user's sight).
    const DWORD fromAttributes = ::GetFileAttributesW(source.c_str());
    const DWORD toAttributes = ::GetFileAttributesW(widePath(to).c_str());
    // When both entries exist and either is a folder, the move is refused: EISDIR when the target
    // is a folder, ENOTDIR otherwise.
    if (fromAttributes != INVALID_FILE_ATTRIBUTES && toAttributes != INVALID_FILE_ATTRIBUTES
        && ((fromAttributes | toAttributes) & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        errno = (toAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : ENOTDIR;
        return errno;
    }
    // A staged file is hidden by its flag; its final name shows.
    if (! to.getFileName().startsWithChar('.'))
        setHidden(source, false);
    // Write-through: the rename is on the disk when this returns, as the
    // file's bytes already are.
    if (::MoveFileExW(source.c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    // Any move error is mapped and stored in errno.
    return lastErrno();
}

namespace
{
bool diskHasNoRoomFor(const juce::File& file, size_t bytes)
{
    ULARGE_INTEGER available {};
    if (! ::GetDiskFreeSpaceExW(widePath(file.getParentDirectory()).c_str(), &available, nullptr, nullptr))
        return false;
    // Fewer free bytes than wanted, or under 4096 in all, counts as no room, while a failed query
    // never does; example: 100 bytes wanted with 2000 free is no room.
    return available.QuadPart < bytes || available.QuadPart < 4096;
}
} // namespace

juce::String describeWriteError(int error, const juce::File& file, size_t bytesWanted)
{
    // The disk is checked even when error is not ENOSPC, and a zero-byte request is checked as one
    // byte.
    if (error == ENOSPC || diskHasNoRoomFor(file, std::max<size_t>(bytesWanted, 1)))
        return "the disk is full";
    if (error == EFBIG)
        return "the file is too large for the disk";
    // Any other code gets the C library's text for it.
    return juce::String(std::strerror(error));
}
} // namespace PlatformFiles
