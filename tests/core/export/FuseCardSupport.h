#pragma once

// A FAT image mounted through fusefat, the way a card reader shows up.
// Needs /dev/fuse, fusefat, mkfs.vfat and mtools; tests skip where any is missing.

#include "ExportTestSupport.h"

#include <unistd.h>

namespace ExportTest
{
inline juce::String fuseUnavailableReason()
{
    if (! juce::File("/dev/fuse").exists())
        return "no /dev/fuse";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse not accessible";
    for (const char* program : { "fusefat", "mkfs.vfat", "mcopy", "mmd", "fusermount3" })
        if (! haveProgram(program))
            return juce::String(program) + " not installed";
    return {};
}

class FuseMount
{
public:
    FuseMount(const juce::File& image, const juce::File& mountPoint, bool readOnly) : point(mountPoint)
    {
        point.createDirectory();
        juce::StringArray command { "fusefat" };
        // Named after its image, as a FUSE driver for a card names the card's device.
        command.add("-o");
        command.add(juce::String(readOnly ? "ro" : "rw+") + ",subtype=fusefat,fsname=" + image.getFullPathName());
        command.add(image.getFullPathName());
        command.add(point.getFullPathName());
        mounted = run(command) == 0 && TestSupport::pumpUntil([this] { return isMounted(); }, 5000);
    }
    ~FuseMount() { unmount(); }

    void unmount()
    {
        // A card mounted again in the same place must not find this one still there.
        if (mounted
            && ! TestSupport::pumpUntil([this] { return run({ "fusermount3", "-u", point.getFullPathName() }) == 0 || ! isMounted(); },
                                        5000))
        {
            // Still busy: detached all the same, so no card outlives the test and
            // turns up in the next program's list of mounted volumes.
            run({ "fusermount3", "-u", "-z", point.getFullPathName() });
        }
        mounted = false;
    }

    bool isMounted() const
    {
        const auto text = juce::File("/proc/self/mounts").loadFileAsString();
        return text.contains(" " + point.getFullPathName() + " ");
    }

    bool mounted = false;
    juce::File point;
};
} // namespace ExportTest
