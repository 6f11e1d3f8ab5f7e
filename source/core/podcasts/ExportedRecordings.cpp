/*
 * Keeps a record of exported recordings as a ValueTree, stored as XML text under one key of the
 * properties file and grouped by card identity, then by recording identity. reload rebuilds the
 * tree from the file. find and findNew look only at the tree in memory, while markExported reloads
 * first, adds or updates an entry and saves the whole tree. Stored text that cannot be parsed
 * leaves the tree empty and sets unreadable, which makes markExported refuse to write, so that
 * text stays as it is.
 */
#include "podcasts/ExportedRecordings.h"

#include "storage/UntrustedXml.h"

namespace
{
const juce::Identifier kRootType { "Exported" };
const juce::Identifier kCardType { "Card" };
const juce::Identifier kRecordingType { "Recording" };
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kWhenProperty { "when" };
const juce::Identifier kFolderProperty { "folder" };

// Returns the first matching child, or an invalid tree when there is none. An invalid parent has
// no children, so find can chain a missing card into a missing entry.
juce::ValueTree childWithId(const juce::ValueTree& parent, const juce::Identifier& type, const juce::String& id)
{
    for (const auto& child : parent)
        if (child.hasType(type) && child[kIdProperty].toString() == id)
            return child;
    return {};
}
} // namespace

ExportedRecordings::ExportedRecordings(juce::PropertiesFile& file)
    : settingsFile(file)
{
    reload();
}

juce::String ExportedRecordings::cardIdentity(const RecordingInfo& recording)
{
    // Only the first file's identity counts; every recording whose first file was not found shares
    // the "unknown" card.
    if (recording.identityPerFile.empty() || ! recording.identityPerFile.front().found)
        return "unknown";
    // The serial the card's file system keeps; a volume without one is known by its device.
    const auto& first = recording.identityPerFile.front();
    if (first.volumeId.isNotEmpty())
        return "vol:" + first.volumeId;
    return "dev" + juce::String(static_cast<juce::int64>(first.device));
}

juce::String ExportedRecordings::recordingIdentity(const RecordingInfo& recording)
{
    // timeKey when set, the user data key otherwise; this is also the whole identity when the
    // first file's identity is missing.
    const auto time = recording.timeKey.isNotEmpty() ? recording.timeKey : recording.getUserDataKey();
    if (recording.identityPerFile.empty() || ! recording.identityPerFile.front().found || recording.files.isEmpty())
        return time;
    // What the card keeps of the file, wherever the card is mounted and however
    // its driver numbers files: its name, size and first bytes.
    const auto& first = recording.identityPerFile.front();
    // A time T and first file A.WAV of 1000 bytes give "T-A.WAV-1000-" followed by the fingerprint
    // in hex.
    return time + "-" + juce::File(recording.files[0]).getFileName() + "-" + juce::String(first.size) + "-"
           + juce::String::toHexString(static_cast<juce::int64>(first.fingerprint));
}

void ExportedRecordings::reload()
{
    // Reading the file again drops what is set and not yet saved: never the user's other settings.
    if (! settingsFile.needsToBeSaved())
        settingsFile.reload();
    // The tree is emptied first, so a blank or unreadable text leaves no old entries behind.
    tree = juce::ValueTree(kRootType);
    unreadable = false;
    const auto text = settingsFile.getValue(kSettingsKey);
    // Blank text is a fresh start, not an unreadable one.
    if (text.trim().isEmpty())
        return;
    const auto xml = UntrustedXml::parse(text);
    if (xml != nullptr && xml->hasTagName(kRootType.toString()))
    {
        tree = juce::ValueTree::fromXml(*xml);
        return;
    }
    unreadable = true;
    juce::Logger::writeToLog("The stored exported recordings cannot be read; they are kept as they are");
}

std::optional<ExportedRecordings::Record> ExportedRecordings::find(const RecordingInfo& recording) const
{
    const auto card = childWithId(tree, kCardType, cardIdentity(recording));
    const auto entry = childWithId(card, kRecordingType, recordingIdentity(recording));
    if (! entry.isValid())
        return std::nullopt;
    return Record { juce::Time(static_cast<juce::int64>(entry[kWhenProperty])), juce::File(entry[kFolderProperty].toString()) };
}

std::vector<size_t> ExportedRecordings::findNew(const std::vector<RecordingInfo>& recordings) const
{
    std::vector<size_t> fresh;
    for (size_t i = 0; i < recordings.size(); ++i)
        if (! wasExported(recordings[i]))
            fresh.push_back(i);
    return fresh;
}

bool ExportedRecordings::markExported(const RecordingInfo& recording, const juce::File& folder, juce::Time when)
{
    reload();
    if (unreadable)
        return false;
    auto card = childWithId(tree, kCardType, cardIdentity(recording));
    if (! card.isValid())
    {
        card = juce::ValueTree(kCardType);
        card.setProperty(kIdProperty, cardIdentity(recording), nullptr);
        tree.appendChild(card, nullptr);
    }
    auto entry = childWithId(card, kRecordingType, recordingIdentity(recording));
    if (! entry.isValid())
    {
        entry = juce::ValueTree(kRecordingType);
        entry.setProperty(kIdProperty, recordingIdentity(recording), nullptr);
        card.appendChild(entry, nullptr);
    }
    // Exporting again overwrites the time and folder of the same entry.
    entry.setProperty(kWhenProperty, when.toMilliseconds(), nullptr);
    entry.setProperty(kFolderProperty, folder.getFullPathName(), nullptr);
    settingsFile.setValue(kSettingsKey, tree.toXmlString());
    // The whole tree is written back, which is why the reload above comes first: entries added
    // elsewhere since the last reload are kept.
    return settingsFile.saveIfNeeded();
}
