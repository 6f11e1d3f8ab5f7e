#pragma once

#include "storage/FileReplacement.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The files of one export, each a FileReplacement under a hidden temporary
// name beside its target, renamed over the targets only once the whole export
// has succeeded. A cancelled or failed export, or one whose disk filled up,
// removes its temporary files and leaves whatever the folder held before untouched.
class StagedOutputs
{
public:
    StagedOutputs() = default;
    ~StagedOutputs(); // discards whatever was not committed

    // An empty temporary file that becomes target on commit; an invalid File
    // when it cannot be created (getError says why).
    juce::File stage(const juce::File& target);

    // Renames every temporary file over its target: all of them, or, when
    // one cannot be, none (the targets renamed so far get their old files back).
    bool commit();
    // Removes the temporary files.
    void discard();

    const juce::String& getError() const { return error; }

private:
    struct Replaced
    {
        juce::File target, backup; // backup is invalid when the target was new
    };

    bool fail(const juce::String& reason);
    void rollBack(const std::vector<Replaced>& done);

    std::vector<std::unique_ptr<FileReplacement>> staged;
    juce::String error;
};
