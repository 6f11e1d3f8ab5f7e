/*
 * Gives the Linux halves of discovery: statvfs for the read-only flag, the mountinfo reader that
 * keeps removable mounts and probes each, and the watcher's loop, which polls /proc/self/mounts
 * for POLLPRI together with a pipe that stopping writes to.
 */
#include "podcasts/MountedVolumes.h"

#include "common/SystemThreadName.h"

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
constexpr int kWatchPollMs = 200; // how often a watcher without a wake-up pipe looks at its exit flag

// /proc files report a length of 0, so they are read with plain read() to the end.
bool readProcFile(const juce::String& path, std::string& contents)
{
    // Returns false only when the file cannot be opened; reading stops at end of file or at a read
    // error.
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

LinuxMountedVolumes::LinuxMountedVolumes(juce::String path, int timeoutMs)
    : mountInfoPath(std::move(path)), probeTimeoutMs(timeoutMs)
{
}

std::vector<MountedVolume> LinuxMountedVolumes::getVolumes()
{
    std::vector<MountedVolume> volumes;
    std::string contents;
    // An unreadable mountinfo gives an empty list rather than an error.
    if (! readProcFile(mountInfoPath, contents))
        return volumes;

    for (const auto& entry : parseMountInfo(juce::String::fromUTF8(contents.data(), static_cast<int>(contents.size()))))
    {
        if (! isRemovableMount(entry))
            continue;
        const juce::File root(entry.mountPoint);
        // Mounts are probed one after another; a hung one costs up to probeTimeoutMs, 2000 ms by
        // default, on the scan that first meets it and nothing on later scans while its probe is
        // still blocked.
        const auto probe = probeVolume(root, probeTimeoutMs);
        // Read-only when either the probe says so or the mount options carry ro; a mount that did
        // not answer falls back to its options.
        MountedVolume volume { entry.mountPoint, root, probe == VolumeProbe::readOnly || entry.readOnlyOption };
        volume.notResponding = probe == VolumeProbe::notResponding;
        volumes.push_back(volume);
    }
    return volumes;
}

std::shared_ptr<MountedVolumeSource> makeSystemVolumeSource()
{
    return std::make_shared<LinuxMountedVolumes>();
}

void MountedVolumeWatcher::openWakeUp()
{
    int fds[2];
    // Non-blocking so exitSignalSent never waits on a full pipe; if pipe2 fails both ends stay -1
    // and run wakes every kWatchPollMs instead.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
}

void MountedVolumeWatcher::closeWakeUp()
{
    for (const int fd : { wakeRead, wakeWrite })
        if (fd >= 0)
            ::close(fd);
}

void MountedVolumeWatcher::exitSignalSent()
{
    // One byte makes the read end readable and wakes poll; it is never read back, since the loop
    // then sees the exit flag and ends.
    if (wakeWrite >= 0)
        [[maybe_unused]] const auto written = ::write(wakeWrite, "x", 1);
}

void MountedVolumeWatcher::run()
{
    showThreadNameToSystem(getThreadName());
    const int fd = ::open(mountsPath.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    // Without the mounts file the thread ends at once and no change is ever reported.
    if (fd < 0)
        return;
    // Without a wake-up pipe the exit flag is looked at now and then instead.
    const int timeoutMs = wakeRead >= 0 ? -1 : kWatchPollMs;
    while (! threadShouldExit())
    {
        // With no pipe wakeRead is -1, and only the first entry is handed to poll.
        pollfd watch[2] = { { fd, POLLPRI, 0 }, { wakeRead, POLLIN, 0 } };
        const int ready = ::poll(watch, wakeRead >= 0 ? 2 : 1, timeoutMs);
        // The kernel marks a change to the mount table with POLLPRI and POLLERR; a timeout or the
        // wake-up byte only leads back to the exit check.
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

