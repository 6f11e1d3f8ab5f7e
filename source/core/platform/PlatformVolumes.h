#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What the code above asks of the system about the volume a file lives on.
// Each system has its own file beside this one (PlatformVolumes_<system>.cpp).
namespace PlatformVolumes
{
// Where a file sits: the volume as it names itself (the file system's UUID or
// serial, what the system's device manager reports, so the same card mounted
// again anywhere gives the same text) and the path from that volume's root.
struct Place
{
    juce::String volumeId;     // empty when the volume does not say
    juce::String pathOnVolume; // "/" separated, starting with "/"; empty when unknown
};
Place placeOf(const juce::File& file);

// Bytes an unprivileged writer may still use on the volume holding folder;
// -1 when the system cannot say.
std::int64_t freeBytes(const juce::File& folder);
} // namespace PlatformVolumes
