#include "storage/StagedOutputs.h"

#include "storage/OutputFile.h"
#include "storage/TransferFileCleanUp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace
{
constexpr int kCreateAttempts = 16;
constexpr const char* kTemporaryExtension = ".partial";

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

bool entryExists(const juce::File& file)
{
    struct stat info {};
    return lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool renameEntry(const juce::File& from, const juce::File& to)
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

StagedOutputs::~StagedOutputs()
{
    discard();
}

bool StagedOutputs::nameFits(const juce::String& fileName)
{
    return utf8Bytes(fileName) <= kMaxNameBytes;
}

juce::File StagedOutputs::createTemporary(const juce::File& folder, const juce::String& hint, bool privateFile)
{
    // "." + hint + "." + 16 hex digits + the extension.
    const int fixedBytes = 2 + 16 + utf8Bytes(kTemporaryExtension);
    const auto stem = "." + leadingBytes(hint, kMaxNameBytes - fixedBytes) + ".";
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        const auto random = juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()).paddedLeft('0', 16);
        const auto candidate = folder.getChildFile(stem + random + kTemporaryExtension);
        jassert(nameFits(candidate.getFileName()));
        const int fd = ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              privateFile ? 0600 : 0666);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

juce::File StagedOutputs::stage(const juce::File& target)
{
    const auto temporary = createTemporary(target.getParentDirectory(), target.getFileName());
    if (temporary == juce::File())
    {
        fail("cannot create " + target.getFileName() + ": " + OutputFile::describeError(errno, target, 0));
        return {};
    }
    // Listed at once, so a cancel removes it whatever happens next.
    TransferFileCleanUp::getInstance()->add(temporary);
    staged.push_back({ temporary, target });
    return temporary;
}

bool StagedOutputs::commit()
{
    std::vector<Replaced> done;
    for (const auto& output : staged)
    {
        Replaced step { output.target, {} };
        if (entryExists(output.target))
        {
            // The earlier file steps aside rather than goes, so a failure
            // further on can put it back.
            step.backup = createTemporary(output.target.getParentDirectory(), output.target.getFileName());
            if (step.backup == juce::File() || ! renameEntry(output.target, step.backup))
            {
                const auto reason = OutputFile::describeError(errno, output.target, 0);
                if (step.backup != juce::File())
                    step.backup.deleteFile();
                rollBack(done);
                return fail("cannot replace " + output.target.getFullPathName() + ": " + reason);
            }
        }
        if (! renameEntry(output.temporary, output.target))
        {
            const auto reason = OutputFile::describeError(errno, output.target, 0);
            // This target never received the new file: only its old one goes back.
            if (step.backup != juce::File())
                renameEntry(step.backup, step.target);
            rollBack(done);
            return fail("cannot rename " + output.temporary.getFullPathName() + " to " + output.target.getFileName()
                        + ": " + reason);
        }
        done.push_back(step);
    }
    staged.clear();
    for (const auto& step : done)
        if (step.backup != juce::File() && ! step.backup.deleteFile())
            juce::Logger::writeToLog("Could not remove the replaced file " + step.backup.getFullPathName());
    return true;
}

void StagedOutputs::rollBack(const std::vector<Replaced>& done)
{
    for (auto step = done.rbegin(); step != done.rend(); ++step)
    {
        if (step->backup != juce::File())
        {
            if (! renameEntry(step->backup, step->target))
                juce::Logger::writeToLog("Could not restore " + step->target.getFullPathName() + " from "
                                         + step->backup.getFullPathName());
        }
        else
        {
            step->target.deleteFile();
        }
    }
    discard();
}

void StagedOutputs::discard()
{
    for (const auto& output : staged)
        output.temporary.deleteFile();
    staged.clear();
}

juce::Array<juce::File> StagedOutputs::getTargets() const
{
    juce::Array<juce::File> targets;
    for (const auto& output : staged)
        targets.add(output.target);
    return targets;
}

bool StagedOutputs::fail(const juce::String& reason)
{
    if (error.isEmpty())
        error = reason;
    return false;
}
