#include "storage/StagedOutputs.h"

#include "platform/PlatformFiles.h"
#include "storage/OutputFile.h"
#include "storage/TransferFileCleanUp.h"

#include <cerrno>
#include <cstdio>

namespace
{
bool renameEntry(const juce::File& from, const juce::File& to)
{
    return PlatformFiles::replaceEntry(from, to) == 0;
}
} // namespace

StagedOutputs::~StagedOutputs()
{
    discard();
}

juce::File StagedOutputs::stage(const juce::File& target)
{
    auto output = std::make_unique<FileReplacement>(target, FileReplacement::Placement::hiddenFile);
    if (! output->isReady())
    {
        fail("cannot create " + target.getFileName() + ": " + OutputFile::describeError(errno, target, 0));
        return {};
    }
    const auto temporary = output->getFile();
    // Listed at once, so a cancel removes it whatever happens next.
    TransferFileCleanUp::getInstance()->add(temporary);
    staged.push_back(std::move(output));
    return temporary;
}

bool StagedOutputs::commit()
{
    std::vector<Replaced> done;
    for (const auto& output : staged)
    {
        // Copies: a failure below discards the staged outputs these belong to.
        const auto target = output->getTarget();
        const auto temporary = output->getFile();
        Replaced step { target, {} };
        if (PlatformFiles::entryExists(target))
        {
            // The earlier file steps aside rather than goes, so a failure
            // further on can put it back.
            step.backup = FileReplacement::createBackup(target.getParentDirectory(), target.getFileName());
            if (step.backup == juce::File() || ! renameEntry(target, step.backup))
            {
                const auto reason = OutputFile::describeError(errno, target, 0);
                if (step.backup != juce::File())
                    step.backup.deleteFile();
                rollBack(done);
                return fail("cannot replace " + target.getFullPathName() + ": " + reason);
            }
        }
        if (! output->commit())
        {
            const auto reason = OutputFile::describeError(errno, target, 0);
            // This target never received the new file: only its old one goes back.
            if (step.backup != juce::File())
                renameEntry(step.backup, step.target);
            rollBack(done);
            return fail("cannot rename " + temporary.getFullPathName() + " to " + target.getFileName() + ": " + reason);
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
    // Each temporary file not yet renamed goes with its replacement.
    staged.clear();
}

bool StagedOutputs::fail(const juce::String& reason)
{
    if (error.isEmpty())
        error = reason;
    return false;
}
