#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// A file written through one buffer, where every write, seek and close is
// checked. The first failure sticks: later calls do nothing and fail, and
// the reason stays readable after closing. A full disk must fail an export,
// never leave a short file that looks finished.
//
// The buffer holds the end of the file. Writes behind it (the size fields a
// RIFF writer fills in last) are kept aside and written when the file is
// closed, after everything else: the file then grows in one run, and the
// FAT driver of the card-reader tests, which refuses to extend a file after
// a write into its last cluster, sees no such write.
class OutputFile
{
public:
    // Opens an existing regular file for writing, positioned at its end.
    explicit OutputFile(const juce::File& file, size_t bufferBytes = kDefaultBufferBytes);
    ~OutputFile(); // closes; a failure found then is lost, so writers call close() first

    bool openedOk() const { return descriptor >= 0; }
    bool write(const void* data, size_t count);
    bool setPosition(std::int64_t position);
    std::int64_t getPosition() const { return position; }
    // Writes what waits, syncs (which reports write errors the system kept
    // back), closes, and checks that the file holds every byte written.
    bool close();
    // A scratch file, removed once the export has read it back, is not synced:
    // a sync there only makes a stop wait for the disk.
    void setSyncOnClose(bool sync) { syncOnClose = sync; }
    // Closes without writing what waits or syncing: for a file that is about
    // to be removed, whose waiting would only delay a cancel.
    void abandon();

    bool failed() const { return failure.isNotEmpty(); }
    // Why it failed, for the log: "the disk is full", or the system's own words.
    const juce::String& getError() const { return failure; }

    static constexpr size_t kDefaultBufferBytes = 1 << 16;

    // Words for the log for a system error met while writing bytesWanted
    // bytes to file (or creating it).
    static juce::String describeError(int error, const juce::File& file, size_t bytesWanted);

private:
    struct Patch
    {
        std::int64_t at;
        std::vector<std::uint8_t> bytes;
    };

    bool flushBuffer();
    bool writeAt(std::int64_t at, const std::uint8_t* data, size_t count);
    bool fail(int error, size_t bytesWanted);
    bool fail(const juce::String& reason);

    juce::File file;
    int descriptor = -1;
    std::vector<std::uint8_t> buffered; // the file's bytes from bufferStart on, not yet written
    size_t capacity;
    std::int64_t bufferStart = 0;
    std::int64_t position = 0;
    std::int64_t end = 0; // the furthest byte written, so the file's length when closed
    std::vector<Patch> patches; // writes behind the buffer, in order
    juce::String failure;
    bool syncOnClose = true;

    JUCE_DECLARE_NON_COPYABLE(OutputFile)
};
