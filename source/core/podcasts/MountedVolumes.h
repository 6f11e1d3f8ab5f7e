#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A mounted volume as discovery sees it: a name to sort by, the folder at its
// root, and whether its file system is mounted read-only.
struct MountedVolume
{
    juce::String name;
    juce::File root;
    bool readOnly = false;
    // Its file system did not answer in time (a hung FUSE driver or network
    // share): it is listed as not responding and not scanned.
    bool notResponding = false;
};

// Where discovery gets its volumes from; tests and the command-line tool
// supply their own roots.
class MountedVolumeSource
{
public:
    virtual ~MountedVolumeSource() = default;
    virtual std::vector<MountedVolume> getVolumes() = 0;
};

// The volumes a user would call removable, read from /proc/self/mountinfo.
// A mount is kept when its mount point is under /media, /run/media or /mnt, or
// when its file system type is one cards are formatted with (vfat, exfat,
// msdos, or a FUSE driver for them). Everything else is the system's own.
class LinuxMountedVolumes : public MountedVolumeSource
{
public:
    static constexpr int kProbeTimeoutMs = 2000;

    explicit LinuxMountedVolumes(juce::String mountInfoPath = "/proc/self/mountinfo", int probeTimeoutMs = kProbeTimeoutMs);
    std::vector<MountedVolume> getVolumes() override;

    struct MountEntry
    {
        juce::String mountPoint;
        juce::String fileSystemType;
        juce::String source;
        bool readOnlyOption = false;
    };
    static std::vector<MountEntry> parseMountInfo(const juce::String& text);
    static juce::String unescapeMountField(const juce::String& field);
    static bool isRemovableMount(const MountEntry& entry);

private:
    juce::String mountInfoPath;
    int probeTimeoutMs;
};

// The removable volumes as this system lists them: LinuxMountedVolumes, or on
// Windows the drive letters of removable drives and of FAT or exFAT volumes.
std::shared_ptr<MountedVolumeSource> makeSystemVolumeSource();

// Fixed roots (a card copied to a folder, a test's folders).
class FolderVolumeSource : public MountedVolumeSource
{
public:
    explicit FolderVolumeSource(juce::Array<juce::File> roots);
    std::vector<MountedVolume> getVolumes() override;

private:
    juce::Array<juce::File> roots;
};

// Whether the file system holding path is mounted read-only (statvfs's flag,
// or the volume's on Windows); false when the query fails.
bool isReadOnlyFileSystem(const juce::File& path);

// Asks the file system at root for its flags on a thread of its own and
// waits at most timeoutMs: a hung driver blocks that thread, never the
// caller. While such a question is unanswered the root is not asked again.
enum class VolumeProbe
{
    readWrite,
    readOnly,
    notResponding
};
VolumeProbe probeVolume(const juce::File& root, int timeoutMs);

// Calls back on the message thread when the set of mounts changes. The
// kernel flags /proc/self/mounts with POLLPRI on every mount and unmount, so a
// thread of its own waits on that instead of rescanning on a timer. On
// Windows the thread's hidden window hears of volumes arriving and leaving.
class MountedVolumeWatcher : private juce::Thread, private juce::Thread::Listener, private juce::AsyncUpdater
{
public:
    explicit MountedVolumeWatcher(std::function<void()> onChange, juce::String mountsPath = "/proc/self/mounts");
    ~MountedVolumeWatcher() override;

private:
    // Each system's own: what wakes the sleeping thread when it is to stop.
    void openWakeUp();
    void closeWakeUp();
    void run() override;
    void exitSignalSent() override;
    void handleAsyncUpdate() override;

    std::function<void()> onChange; // called on the message thread only
    juce::String mountsPath;
    // The watcher sleeps until the mounts change; stopping it wakes it: a
    // write to this pipe on Linux, a message to its hidden window on Windows.
    int wakeRead = -1, wakeWrite = -1;
    std::atomic<void*> window { nullptr };
};
