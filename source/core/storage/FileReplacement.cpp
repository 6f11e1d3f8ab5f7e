#include "storage/FileReplacement.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformProcess.h"
#include "storage/OutputFile.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kCreateAttempts = 16;
constexpr const char* kTemporaryExtension = ".partial";
constexpr const char* kBackupExtension = ".previous";
// Between the hint and the writer's tag: what marks a temporary file as ours.
constexpr const char* kOwnerMark = ".moravox-";
constexpr int kRandomDigits = 8;

// The checked file seen as a stream by writers made for JUCE's streams.
class OutputFileStream : public juce::OutputStream
{
public:
    explicit OutputFileStream(OutputFile& fileToWrite) : out(fileToWrite) {}

    bool write(const void* data, size_t bytes) override { return out.write(data, bytes); }
    // Nothing to do: closing the file writes and syncs it, and says whether that worked.
    void flush() override {}
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }

private:
    OutputFile& out;
};

int utf8Bytes(const juce::String& text)
{
    return static_cast<int>(text.getNumBytesAsUTF8());
}

// The longest start of text that fits in maxBytes of UTF-8, cut between characters.
juce::String leadingBytes(const juce::String& text, int maxBytes)
{
    juce::String kept;
    int bytes = 0;
    for (auto c : text)
    {
        const auto character = juce::String::charToString(c);
        bytes += utf8Bytes(character);
        if (bytes > maxBytes)
            break;
        kept += character;
    }
    return kept;
}

// Hidden, so a file dialog open on the folder meanwhile does not offer it.
// Named after as much of the target's name as fits: a target of up to 255
// bytes is saved again whatever the folder's name adds.
juce::File makeHiddenFolderBeside(const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    const juce::String suffix = ".saving-";
    const int fixedBytes = 1 + utf8Bytes(suffix) + 8;
    const auto stem = "." + leadingBytes(target.getFileName(), FileReplacement::kMaxNameBytes - fixedBytes) + suffix;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        const auto number = juce::uint32(juce::Random::getSystemRandom().nextInt());
        const auto folder = parent.getChildFile(stem + juce::String::toHexString(juce::int64(number)).paddedLeft('0', 8));
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
    return {};
}

// A link is kept a link: what replaces is the file it leads to. A link to
// nothing is replaced itself, rather than creating a file wherever it points.
juce::File followLink(const juce::File& target)
{
    if (! target.isSymbolicLink() || ! target.exists())
        return target;
    return juce::File(PlatformFiles::realPath(target));
}
} // namespace

FileReplacement::FileReplacement(const juce::File& targetFile, Placement placement) : target(followLink(targetFile))
{
    // The new file gets the old one's permissions, not the defaults.
    if (const auto status = PlatformFiles::statusOf(target); status.found && status.regularFile)
        keptMode = static_cast<int>(status.mode);
    if (placement == Placement::hiddenFile)
    {
        file = createTemporary(target.getParentDirectory(), target.getFileName());
        ready = file != juce::File();
        return;
    }
    if (target == juce::File() || target.isDirectory())
        return;
    folder = makeHiddenFolderBeside(target);
    if (folder == juce::File())
        return;
    file = folder.getChildFile(target.getFileName());
    ready = file.create().wasOk();
}

FileReplacement::~FileReplacement()
{
    if (folder != juce::File())
        folder.deleteRecursively();
    else if (ready && ! committed)
        file.deleteFile();
}

bool FileReplacement::write(const Writer& writer, int bufferBytes)
{
    if (! ready || committed)
        return false;
    OutputFile out(file, size_t(juce::jmax(bufferBytes, 1)));
    OutputFileStream stream(out);
    if (! out.openedOk() || ! writer(stream))
    {
        // The temporary file goes anyway: writing out what waits would only delay that.
        out.abandon();
        return false;
    }
    // A full disk shows here, not as a truncated file later.
    return out.close();
}

bool FileReplacement::commit()
{
    if (! ready || committed || ! file.existsAsFile())
        return false;
    if (keptMode >= 0 && ! PlatformFiles::setMode(file, static_cast<std::uint32_t>(keptMode)))
        return false;
    // Only a rename: the target is either the old file or the whole new one,
    // never a copy in progress.
    committed = PlatformFiles::replaceEntry(file, target) == 0;
    return committed;
}

bool FileReplacement::replace(const juce::File& target, const Writer& writer, int bufferBytes)
{
    FileReplacement replacement(target);
    return replacement.write(writer, bufferBytes) && replacement.commit();
}

bool FileReplacement::replaceWithData(const juce::File& target, const void* data, size_t size)
{
    return replace(target, [data, size](juce::OutputStream& out) { return size == 0 || out.write(data, size); });
}

bool FileReplacement::replaceWithText(const juce::File& target, const juce::String& text)
{
    return replace(target, [&text](juce::OutputStream& out) {
        const auto bytes = text.getNumBytesAsUTF8();
        return bytes == 0 || out.write(text.toRawUTF8(), bytes);
    });
}

bool FileReplacement::nameFits(const juce::String& fileName)
{
    return utf8Bytes(fileName) <= kMaxNameBytes;
}

juce::File FileReplacement::createTemporary(const juce::File& folder, const juce::String& hint, bool privateFile)
{
    return createUniqueFile(folder, hint, privateFile, kTemporaryExtension);
}

juce::File FileReplacement::createBackup(const juce::File& folder, const juce::String& hint)
{
    return createUniqueFile(folder, hint, false, kBackupExtension);
}

juce::File FileReplacement::createUniqueFile(const juce::File& folder, const juce::String& hint, bool privateFile,
                                             const char* extension)
{
    // "." + hint + ".moravox-" + the writer's tag + "-" + random hex digits + the extension:
    // whoever finds it later can tell it is ours and ask whether its writer still runs.
    const auto tail = kOwnerMark + PlatformProcess::ownerTag() + "-";
    const int fixedBytes = 1 + utf8Bytes(tail) + kRandomDigits + utf8Bytes(extension);
    const auto stem = "." + leadingBytes(hint, kMaxNameBytes - fixedBytes) + tail;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        const auto random = juce::String::toHexString(static_cast<juce::int64>(juce::Random::getSystemRandom().nextInt64()))
                                .getLastCharacters(kRandomDigits).paddedLeft('0', kRandomDigits);
        const auto candidate = folder.getChildFile(stem + random + extension);
        jassert(nameFits(candidate.getFileName()));
        const auto created = PlatformFiles::createExclusive(candidate, privateFile);
        if (created == PlatformFiles::CreateResult::created)
            return candidate;
        if (created == PlatformFiles::CreateResult::failed)
            break;
    }
    return {};
}

juce::String FileReplacement::temporaryFileOwner(const juce::String& fileName)
{
    if (! fileName.startsWithChar('.') || ! fileName.endsWith(kTemporaryExtension))
        return {};
    const auto core = fileName.dropLastCharacters(static_cast<int>(std::strlen(kTemporaryExtension)));
    const int mark = core.lastIndexOf(kOwnerMark);
    if (mark <= 0)
        return {};
    const auto fields = core.substring(mark + static_cast<int>(std::strlen(kOwnerMark)));
    const int lastDash = fields.lastIndexOfChar('-');
    const auto random = fields.substring(lastDash + 1);
    if (lastDash <= 0 || random.length() != kRandomDigits || ! random.containsOnly("0123456789abcdef"))
        return {};
    return fields.substring(0, lastDash);
}

int FileReplacement::removeStaleTemporaries(const juce::File& folder)
{
    int removed = 0;
    if (! folder.isDirectory())
        return removed;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto owner = temporaryFileOwner(file.getFileName());
        // Only a file that names its writer, whose writer is gone: a user's file,
        // or one a running export (here or in another process) writes, stays.
        if (owner.isEmpty() || PlatformProcess::ownerState(owner) != PlatformProcess::Owner::gone
            || ! PlatformFiles::isOwnRegularFile(file))
            continue;
        if (file.deleteFile())
        {
            juce::Logger::writeToLog("Removed the leftover of an interrupted export: " + file.getFullPathName());
            ++removed;
        }
    }
    return removed;
}
