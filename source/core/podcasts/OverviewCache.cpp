#include "podcasts/OverviewCache.h"

#include "podcasts/FileIdentity.h"
#include "storage/FileReplacement.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kMagic = 0x5756564f; // "OVVW"
constexpr int kVersion = 3;
constexpr int kMaxLanes = 32;
constexpr int kMaxFiles = 64;
constexpr const char* kExtension = ".overview";

// An identity is kept as its key, equal exactly when the identities are, so a
// file is found again when the identity says it is the same file.
void writeIdentity(juce::OutputStream& out, const FileIdentity& identity)
{
    out.writeBool(identity.found);
    out.writeString(identity.toKey());
}

// The stored key, or an empty text when the file could not be asked then.
bool readIdentityKey(juce::InputStream& in, juce::String& key)
{
    const bool found = in.readBool();
    key = in.readString();
    return ! in.isExhausted() && found && key.isNotEmpty();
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
    if (! in.openedOk() || in.readInt() != kMagic || in.readInt() != kVersion || in.readInt() != columns)
        return false;
    const int files = in.readInt();
    if (files != recording.files.size() || files > kMaxFiles)
        return false;
    for (const auto& path : recording.files)
    {
        juce::String stored;
        if (in.readString() != path || ! readIdentityKey(in, stored))
            return false;
        if (const auto now = FileIdentity::of(path); ! now.found || now.toKey() != stored)
            return false;
    }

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
    out.writeInt(overview.columns);
    out.writeInt(recording.files.size());
    for (int f = 0; f < recording.files.size(); ++f)
    {
        out.writeString(recording.files[f]);
        // As the files were listed: the store was refused above if they are not so now.
        writeIdentity(out, static_cast<size_t>(f) < recording.identityPerFile.size() ? recording.identityPerFile[static_cast<size_t>(f)]
                                                                                   : FileIdentity::of(recording.files[f]));
    }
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
