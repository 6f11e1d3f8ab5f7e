#include "podcasts/FileIdentity.h"

#include <sys/stat.h>

FileIdentity FileIdentity::of(const juce::String& path)
{
    struct stat info {};
    FileIdentity identity;
    if (::stat(path.toRawUTF8(), &info) != 0)
        return identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.found = true;
    return identity;
}
