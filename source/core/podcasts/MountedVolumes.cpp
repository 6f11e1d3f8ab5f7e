#include "podcasts/MountedVolumes.h"

#include "common/SystemThreadName.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
const char* const kRemovableFileSystems[] = { "vfat", "exfat", "msdos", "fat", "fuseblk",
                                              "fuse.fusefat", "fusefat", "fuse.exfat", "fuse.exfat-fuse" };
const char* const kRemovableMountFolders[] = { "/media/", "/run/media/", "/mnt/" };

// /proc files report a length of 0, so they are read with plain read() to the end.
bool readProcFile(const juce::String& path, std::string& contents)
{
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        contents.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return true;
}
} // namespace

bool isReadOnlyFileSystem(const juce::File& path)
{
    struct statvfs info {};
    if (statvfs(path.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.f_flag & ST_RDONLY) != 0;
}

namespace
{
// The roots whose question is still unanswered, so a hung one costs one
// blocked thread, not one per scan.
std::mutex unansweredLock;
std::set<std::string> unansweredRoots; // guarded by unansweredLock

struct ProbeAnswer
{
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;      // guarded by lock
    bool readOnly = false;  // guarded by lock
};
} // namespace

VolumeProbe probeVolume(const juce::File& root, int timeoutMs)
{
    const auto key = root.getFullPathName().toStdString();
    {
        const std::lock_guard<std::mutex> guard(unansweredLock);
        if (unansweredRoots.count(key) != 0)
            return VolumeProbe::notResponding;
        unansweredRoots.insert(key);
    }
    auto answer = std::make_shared<ProbeAnswer>();
    // Detached: a thread blocked in a hung file system cannot be stopped, and
    // must not hold up whoever asked.
    std::thread([answer, root, key] {
        showThreadNameToSystem("Volume Probe");
        const bool readOnly = isReadOnlyFileSystem(root);
        {
            const std::lock_guard<std::mutex> guard(answer->lock);
            answer->readOnly = readOnly;
            answer->done = true;
        }
        answer->answered.notify_all();
        const std::lock_guard<std::mutex> guard(unansweredLock);
        unansweredRoots.erase(key);
    }).detach();

    std::unique_lock<std::mutex> wait(answer->lock);
    if (! answer->answered.wait_for(wait, std::chrono::milliseconds(timeoutMs), [&answer] { return answer->done; }))
    {
        juce::Logger::writeToLog("The volume at " + root.getFullPathName() + " is not responding");
        return VolumeProbe::notResponding;
    }
    return answer->readOnly ? VolumeProbe::readOnly : VolumeProbe::readWrite;
}

LinuxMountedVolumes::LinuxMountedVolumes(juce::String path, int timeoutMs)
    : mountInfoPath(std::move(path)), probeTimeoutMs(timeoutMs)
{
}

juce::String LinuxMountedVolumes::unescapeMountField(const juce::String& field)
{
    // The kernel writes space, tab, newline and backslash as \ooo octal.
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    const std::string text = field.toStdString();
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 3 < text.size()
            && isOctal(text[i + 1]) && isOctal(text[i + 2]) && isOctal(text[i + 3]))
        {
            result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        }
        else
        {
            result += text[i];
        }
    }
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

std::vector<LinuxMountedVolumes::MountEntry> LinuxMountedVolumes::parseMountInfo(const juce::String& text)
{
    std::vector<MountEntry> entries;
    for (const auto& line : juce::StringArray::fromLines(text))
    {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto fields = juce::StringArray::fromTokens(line, " ", {});
        const int separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.readOnlyOption = juce::StringArray::fromTokens(fields[5], ",", {}).contains("ro");
        entry.fileSystemType = fields[separator + 1];
        entry.source = unescapeMountField(fields[separator + 2]);
        entries.push_back(entry);
    }
    return entries;
}

bool LinuxMountedVolumes::isRemovableMount(const MountEntry& entry)
{
    if (entry.mountPoint == "/" || ! entry.mountPoint.startsWithChar('/'))
        return false;
    for (const char* folder : kRemovableMountFolders)
        if (entry.mountPoint.startsWith(folder))
            return true;
    for (const char* type : kRemovableFileSystems)
        if (entry.fileSystemType == type)
            return true;
    return false;
}

std::vector<MountedVolume> LinuxMountedVolumes::getVolumes()
{
    std::vector<MountedVolume> volumes;
    std::string contents;
    if (! readProcFile(mountInfoPath, contents))
        return volumes;

    for (const auto& entry : parseMountInfo(juce::String::fromUTF8(contents.data(), static_cast<int>(contents.size()))))
    {
        if (! isRemovableMount(entry))
            continue;
        const juce::File root(entry.mountPoint);
        const auto probe = probeVolume(root, probeTimeoutMs);
        MountedVolume volume { entry.mountPoint, root, probe == VolumeProbe::readOnly || entry.readOnlyOption };
        volume.notResponding = probe == VolumeProbe::notResponding;
        volumes.push_back(volume);
    }
    return volumes;
}

FolderVolumeSource::FolderVolumeSource(juce::Array<juce::File> folders) : roots(std::move(folders)) {}

std::vector<MountedVolume> FolderVolumeSource::getVolumes()
{
    std::vector<MountedVolume> volumes;
    for (const auto& root : roots)
        volumes.push_back({ root.getFullPathName(), root, isReadOnlyFileSystem(root) });
    return volumes;
}

MountedVolumeWatcher::MountedVolumeWatcher(std::function<void()> callback, juce::String path)
    : juce::Thread("Mounted Volume Watcher"), onChange(std::move(callback)), mountsPath(std::move(path))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    addListener(this);
    startThread();
}

MountedVolumeWatcher::~MountedVolumeWatcher()
{
    stopThread(-1);
    removeListener(this);
    cancelPendingUpdate();
    for (const int fd : { wakeRead, wakeWrite })
        if (fd >= 0)
            ::close(fd);
}

void MountedVolumeWatcher::exitSignalSent()
{
    if (wakeWrite >= 0)
        [[maybe_unused]] const auto written = ::write(wakeWrite, "x", 1);
}

void MountedVolumeWatcher::run()
{
    showThreadNameToSystem(getThreadName());
    const int fd = ::open(mountsPath.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Without a wake-up pipe the exit flag is looked at now and then instead.
    const int timeoutMs = wakeRead >= 0 ? -1 : 200;
    while (! threadShouldExit())
    {
        pollfd watch[2] = { { fd, POLLPRI, 0 }, { wakeRead, POLLIN, 0 } };
        const int ready = ::poll(watch, wakeRead >= 0 ? 2 : 1, timeoutMs);
        if (ready > 0 && (watch[0].revents & (POLLPRI | POLLERR)) != 0)
        {
            // Reading the file to its end re-arms the notification.
            char buffer[4096];
            ::lseek(fd, 0, SEEK_SET);
            while (::read(fd, buffer, sizeof(buffer)) > 0) {}
            triggerAsyncUpdate();
        }
    }
    ::close(fd);
}

void MountedVolumeWatcher::handleAsyncUpdate()
{
    if (onChange)
        onChange();
}
