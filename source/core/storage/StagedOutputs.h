#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The files of one export, written under temporary names beside their
// targets and renamed over them only once the whole export has succeeded.
// A cancelled or failed export, or one whose disk filled up, removes its
// temporary files and leaves whatever the folder held before untouched.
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
    juce::Array<juce::File> getTargets() const;

    // A new empty file in folder, created exclusively under a hidden name
    // nobody can foresee (a name picked first and created later could be
    // taken, or planted as a link, in between). The name begins with as much
    // of hint as fits, so it never passes kMaxNameBytes. A private file is
    // readable by this user alone.
    static juce::File createTemporary(const juce::File& folder, const juce::String& hint, bool privateFile = false);

    // The longest file name, in UTF-8 bytes, that file systems take.
    static constexpr int kMaxNameBytes = 255;
    static bool nameFits(const juce::String& fileName);

private:
    struct Staged
    {
        juce::File temporary, target;
    };
    struct Replaced
    {
        juce::File target, backup; // backup is invalid when the target was new
    };

    bool fail(const juce::String& reason);
    void rollBack(const std::vector<Replaced>& done);

    std::vector<Staged> staged;
    juce::String error;
};
