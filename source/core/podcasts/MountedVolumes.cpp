/*
 * Holds the shared parts of volume discovery: a probe that asks a file system for its read-only
 * flag on a detached thread and gives up after a timeout, the parsing of mountinfo lines and their
 * octal escapes, the test for which mounts count as removable, a source of fixed folders, and the
 * watcher's lifecycle around its platform run loop. Roots whose probe is still blocked sit in a
 * locked set, so later probes of them answer notResponding at once.
 */
#include "podcasts/MountedVolumes.h"

#include "common/SystemThreadName.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Compared whole against a mount's file system type, so the spelling and case must match what
// mountinfo reports.
const char* const kRemovableFileSystems[] = { "vfat", "exfat", "msdos", "fat", "fuseblk",
                                              "fuse.fusefat", "fusefat", "fuse.exfat", "fuse.exfat-fuse" };
// Matched as prefixes including the trailing slash, so /mnt/card matches but /mnt itself or /mntx
// does not.
const char* const kRemovableMountFolders[] = { "/media/", "/run/media/", "/mnt/" };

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
    // The root's full path is the key, so one volume reached through two different paths is probed
    // as two.
    const auto key = root.getFullPathName().toStdString();
    {
        const std::lock_guard<std::mutex> guard(unansweredLock);
        if (unansweredRoots.count(key) != 0)
            return VolumeProbe::notResponding;
        // Inserted before the thread starts, so a caller arriving meanwhile finds the root already
        // being asked.
        unansweredRoots.insert(key);
    }
    // Shared with the thread so the answer stays alive after this call has timed out and returned.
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
        // The key is erased only after the answer is posted, so a root that hangs stays in the
        // set, and is reported as not responding without a new thread, until its thread returns.
        answer->answered.notify_all();
        const std::lock_guard<std::mutex> guard(unansweredLock);
        unansweredRoots.erase(key);
    }).detach();

    std::unique_lock<std::mutex> wait(answer->lock);
    // The predicate covers an answer posted before the wait begins as well as spurious wakeups.
    if (! answer->answered.wait_for(wait, std::chrono::milliseconds(timeoutMs), [&answer] { return answer->done; }))
    {
        juce::Logger::writeToLog("The volume at " + root.getFullPathName() + " is not responding");
        return VolumeProbe::notResponding;
    }
    return answer->readOnly ? VolumeProbe::readOnly : VolumeProbe::readWrite;
}

juce::String LinuxMountedVolumes::unescapeMountField(const juce::String& field)
{
    // The kernel writes space, tab, newline and backslash as \ooo octal.
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    const std::string text = field.toStdString();
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Needs three octal digits after the backslash: \040 gives 0*64 + 4*8 + 0 = 32, a space.
        // Anything else, such as a lone trailing backslash, is copied as it stands.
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
    // Decoded as UTF-8 only after unescaping, so escaped bytes join the name's other bytes before
    // decoding.
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}

std::vector<LinuxMountedVolumes::MountEntry> LinuxMountedVolumes::parseMountInfo(const juce::String& text)
{
    std::vector<MountEntry> entries;
    for (const auto& line : juce::StringArray::fromLines(text))
    {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto fields = juce::StringArray::fromTokens(line, " ", {});
        // The first field that is just "-" ends the optional fields; the fixed fields before it
        // take indexes 0 to 5, and a missing separator gives -1, which separator < 6 also rejects.
        const int separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = unescapeMountField(fields[4]);
        // Only the per-mount options in field 5 are searched for ro; the super options after the
        // separator are not.
        entry.readOnlyOption = juce::StringArray::fromTokens(fields[5], ",", {}).contains("ro");
        entry.fileSystemType = fields[separator + 1];
        entry.source = unescapeMountField(fields[separator + 2]);
        entries.push_back(entry);
    }
    return entries;
}

bool LinuxMountedVolumes::isRemovableMount(const MountEntry& entry)
{
    // The root and any relative mount point are never removable, whatever their file system type.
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
    // Opened before the thread starts so run sees the wake-up; the listener receives
    // exitSignalSent when stopThread signals the thread.
    openWakeUp();
    addListener(this);
    startThread();
}

MountedVolumeWatcher::~MountedVolumeWatcher()
{
    // Waits without limit for run to return, then drops any queued update so onChange is never
    // called after destruction, and only then closes the wake-up the thread was polling.
    stopThread(-1);
    removeListener(this);
    cancelPendingUpdate();
    closeWakeUp();
}

void MountedVolumeWatcher::handleAsyncUpdate()
{
    // Several triggers that arrive before the message thread gets here collapse into this one
    // call.
    if (onChange)
        onChange();
}
