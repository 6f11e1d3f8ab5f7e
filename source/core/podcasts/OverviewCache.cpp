#include "podcasts/OverviewCache.h"

#include "podcasts/FileIdentity.h"
#include "storage/FileReplacement.h"

#include <algorithm>

namespace
{
constexpr int kMagic = 0x5756564f; // "OVVW"
constexpr int kVersion = 1;
constexpr int kMaxLanes = 32;
constexpr const char* kExtension = ".overview";

// The one place that spells an identity out, so a change to what an identity
// holds changes only this.
juce::String identityText(const FileIdentity& identity)
{
    if (! identity.found)
        return "missing";
    return juce::String(static_cast<juce::int64>(identity.device)) + ":" + juce::String(static_cast<juce::int64>(identity.inode))
         + ":" + juce::String(identity.size) + ":" + juce::String(identity.modifiedNs);
}

void writeFloats(juce::OutputStream& out, const std::vector<float>& values)
{
    out.write(values.data(), values.size() * sizeof(float));
}

bool readFloats(juce::InputStream& in, std::vector<float>& values, int count)
{
    values.assign(static_cast<size_t>(count), 0.0f);
    const auto bytes = static_cast<int>(values.size() * sizeof(float));
    return in.read(values.data(), bytes) == bytes;
}
} // namespace

OverviewCache::OverviewCache(const juce::File& cacheFolder, std::int64_t limit) : folder(cacheFolder), maxBytes(limit)
{
}

juce::String OverviewCache::identityKey(const RecordingInfo& recording, int columns)
{
    juce::String key = juce::String(columns);
    for (const auto& path : recording.files)
        key << "|" << path << "=" << identityText(FileIdentity::of(path));
    return key;
}

juce::File OverviewCache::entryFile(const RecordingInfo& recording) const
{
    // Named by the paths, so a recording changed on the card replaces its entry.
    const auto name = juce::String::toHexString(recording.files.joinIntoString("\n").hashCode64());
    return folder.getChildFile(name + kExtension);
}

bool OverviewCache::find(const RecordingInfo& recording, int columns, RecordingOverview& out) const
{
    const auto file = entryFile(recording);
    juce::FileInputStream in(file);
    if (! in.openedOk() || in.readInt() != kMagic || in.readInt() != kVersion)
        return false;
    if (in.readString() != identityKey(recording, columns))
        return false;

    RecordingOverview read = RecordingOverview::emptyFor(recording, columns);
    const auto frames = static_cast<std::uint32_t>(in.readInt());
    const int storedColumns = in.readInt();
    const int lanes = in.readInt();
    if (frames != read.totalFrames || storedColumns != read.columns || lanes != static_cast<int>(read.lanes.size())
        || lanes > kMaxLanes)
        return false;
    for (auto& lane : read.lanes)
        if (! readFloats(in, lane.peak, storedColumns) || ! readFloats(in, lane.rms, storedColumns))
            return false;
    read.columnsDone = read.columns;
    out = std::move(read);
    // The entry was used now: the last to be dropped.
    file.setLastModificationTime(juce::Time::getCurrentTime());
    return true;
}

bool OverviewCache::store(const RecordingInfo& recording, const RecordingOverview& overview)
{
    // Read from other files than those there now, it would describe neither.
    if (! overview.isComplete() || ! recording.isUnchangedOnDisk() || ! folder.createDirectory())
        return false;
    juce::MemoryOutputStream out;
    out.writeInt(kMagic);
    out.writeInt(kVersion);
    out.writeString(identityKey(recording, overview.columns));
    out.writeInt(static_cast<int>(overview.totalFrames));
    out.writeInt(overview.columns);
    out.writeInt(static_cast<int>(overview.lanes.size()));
    for (const auto& lane : overview.lanes)
    {
        writeFloats(out, lane.peak);
        writeFloats(out, lane.rms);
    }
    if (! FileReplacement::replaceWithData(entryFile(recording), out.getData(), out.getDataSize()))
        return false;
    dropOldest();
    return true;
}

void OverviewCache::dropOldest()
{
    auto entries = folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + kExtension);
    std::sort(entries.begin(), entries.end(), [](const juce::File& a, const juce::File& b) {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });
    std::int64_t total = 0;
    for (const auto& entry : entries)
    {
        total += entry.getSize();
        if (total > maxBytes)
            entry.deleteFile();
    }
}
