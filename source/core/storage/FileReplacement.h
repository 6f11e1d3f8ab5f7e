#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How every file a user keeps is written (shows, saved sounds, effects
// presets, settings files, exports): the new content goes to a temporary file
// beside the target and replaces it, by a rename, only when every write, the
// sync to disk and the close succeeded. Until then, and whenever anything
// fails, the file the user had stays exactly as it was, and a failed
// replacement leaves no temporary file behind.
class FileReplacement
{
public:
    static constexpr int kDefaultBufferBytes = 16384;

    using Writer = std::function<bool(juce::OutputStream&)>;

    enum class Placement
    {
        // The temporary file has the target's own name, inside a hidden
        // folder of its own beside the target: writers that show or record a
        // file's name (a transfer's progress title, a WAV writer) see the
        // name the user chose.
        hiddenFolder,
        // A hidden file beside the target (createTemporary), for the many
        // files of one export.
        hiddenFile
    };

    // A target that is a link to a file stands for that file: the link stays
    // and the file it leads to is replaced, keeping its permissions.
    explicit FileReplacement(const juce::File& target, Placement placement = Placement::hiddenFolder);
    // Removes the temporary file unless it has replaced the target.
    ~FileReplacement();

    const juce::File& getTarget() const { return target; }
    // The temporary file, created empty, for writers that open a path themselves.
    const juce::File& getFile() const { return file; }
    // False when the temporary file could not be created beside the target
    // (for a hidden file, errno still says why).
    bool isReady() const { return ready; }

    // Writes the temporary file through a buffered stream; false when the
    // writer says so or a write (a short one too), the sync or the close failed.
    bool write(const Writer& writer, int bufferBytes = kDefaultBufferBytes);
    // Renames the temporary file over the target; false leaves the target
    // untouched, with errno saying why when the rename failed.
    bool commit();

    // The whole job at once: write, then replace the target on success.
    static bool replace(const juce::File& target, const Writer& writer, int bufferBytes = kDefaultBufferBytes);
    static bool replaceWithData(const juce::File& target, const void* data, size_t size);
    // UTF-8 without a byte-order mark.
    static bool replaceWithText(const juce::File& target, const juce::String& text);

    // A new empty file in folder, created exclusively under a hidden name
    // nobody can foresee (a name picked first and created later could be
    // taken, or planted as a link, in between). The name begins with as much
    // of hint as fits, so it never passes kMaxNameBytes. A private file is
    // readable by this user alone.
    static juce::File createTemporary(const juce::File& folder, const juce::String& hint, bool privateFile = false);
    // The same under a name no clean-up removes: where a file being replaced
    // steps aside holds the user's only copy until the replacement is done.
    static juce::File createBackup(const juce::File& folder, const juce::String& hint);

    // The writer's tag in the name of a temporary file createTemporary made;
    // empty for any other name.
    static juce::String temporaryFileOwner(const juce::String& fileName);
    // Removes from folder the temporary files createTemporary made in runs
    // that have ended (killed, crashed, the power gone) and says how many.
    // Nothing else is touched: not a file of a run still going, not a file
    // merely named alike, not a link.
    static int removeStaleTemporaries(const juce::File& folder);

    // The longest file name, in UTF-8 bytes, that file systems take.
    static constexpr int kMaxNameBytes = 255;
    static bool nameFits(const juce::String& fileName);

private:
    static juce::File createUniqueFile(const juce::File& folder, const juce::String& hint, bool privateFile,
                                       const char* extension);

    const juce::File target;
    juce::File folder, file; // folder is invalid for a hidden file
    bool ready = false;
    bool committed = false;
    int keptMode = -1; // the replaced file's permission bits; -1 for a new file

    JUCE_DECLARE_NON_COPYABLE(FileReplacement)
};
