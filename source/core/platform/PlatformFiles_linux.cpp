#include "platform/PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace PlatformFiles
{
juce::String realPath(const juce::File& file)
{
    char* resolved = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return file.getFullPathName();
    const auto text = juce::String::fromUTF8(resolved);
    std::free(resolved);
    return text;
}

bool entryExists(const juce::File& file)
{
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

CreateResult createExclusive(const juce::File& file, bool privateFile)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          privateFile ? 0600 : 0666);
    if (fd >= 0)
    {
        ::close(fd);
        return CreateResult::created;
    }
    return errno == EEXIST ? CreateResult::alreadyThere : CreateResult::failed;
}
} // namespace PlatformFiles
