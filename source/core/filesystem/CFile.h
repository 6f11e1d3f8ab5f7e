#pragma once

#include "storage/OutputFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// Result of every file-layer operation that can fail; callers test for zero.
using RiffResult = std::int32_t;

namespace RiffResults
{
inline constexpr RiffResult success = 0;
inline constexpr RiffResult readPastChunk = 2;  // a read would pass the end of the current chunk
inline constexpr RiffResult seekPastChunk = 3;  // a seek target lies beyond the current chunk
inline constexpr RiffResult noStream = 4;       // not open, missing, or not an existing file
inline constexpr RiffResult ioError = 7;        // short read, failed seek, failed open
inline constexpr RiffResult wrongMode = 10;     // a write on a file opened for reading
inline constexpr RiffResult notRiff = 19;       // header is none of RIFF, RF64, BW64
inline constexpr RiffResult writeFailed = 20;
inline constexpr RiffResult damaged = 21;        // a chunk breaks the bounds a reader accepts
} // namespace RiffResults

// A four-character code held with its first character in the lowest byte,
// so it goes to disk as the four bytes in text order.
constexpr std::uint32_t makeFourCC(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0]))
         | static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8
         | static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16
         | static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// A file opened with an fopen-style mode over the framework's file streams.
class CFile
{
public:
    CFile() = default;
    virtual ~CFile();

    virtual RiffResult Open(const juce::String& path, const juce::String& mode);
    // Finishes the file; whether every byte reached the disk is WriteFailed().
    virtual void Close();
    // Drops a file being written without finishing it, for one about to be removed.
    void Abandon();

    // A file written only to be read back and removed: closing it does not sync.
    void MarkScratch();

    // Exactly "w", "wb" or "w+"; every other mode reads.
    bool IsWriteMode() const;
    RiffResult Seek(std::int64_t position);
    // Only regular files are opened: a FIFO or device named like a recording
    // would block or never end.
    static bool IsRegularFile(const juce::String& path);
    std::int64_t GetPosition() const;
    // The length of a file open for reading, taken when it was opened.
    std::int64_t GetLength() const { return inputLength; }

    // Raw bytes, straight to the streams. Read returns the count that arrived.
    int Read(void* buffer, int count);
    bool Write(const void* buffer, size_t count);
    bool WriteU32(std::uint32_t value);
    bool WriteU16(std::uint16_t value);
    bool WriteU64(std::uint64_t value);

    // Whether a write, seek, flush or close of the output failed; it stays
    // set after Close, so a writer is closed first and then asked.
    bool WriteFailed() const { return writeError.isNotEmpty(); }
    // Why, for the log ("the disk is full"); empty when nothing failed.
    const juce::String& GetWriteError() const { return writeError; }

    bool IsOpen() const { return isOpen; }
    bool HasInput() const { return input != nullptr; }
    bool HasOutput() const { return output != nullptr; }
    const juce::String& GetPath() const { return path; }

    // Output buffer of the writers: big enough that per-block writes of
    // several outputs do not turn into one system call each.
    static constexpr size_t kOutputBufferBytes = 1 << 16;

protected:
    juce::String path;
    std::unique_ptr<juce::FileInputStream> input;
    std::unique_ptr<OutputFile> output;
    std::string pathText;
    juce::String modeText;
    bool isOpen = false;
    std::int64_t inputLength = 0;
    juce::String writeError; // the output's first failure, kept past Close

    void noteWriteError();

private:
    JUCE_DECLARE_NON_COPYABLE(CFile)
};
