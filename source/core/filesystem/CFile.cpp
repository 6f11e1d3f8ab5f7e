/*
 * Opens a path either as a buffered writer (an OutputFile) or as a reader (a
 * juce::FileInputStream) and sets at most one of the two, so each method acts on whichever is
 * present. The first failure of the output is kept in writeError and survives Close, which is why
 * a writer is closed before WriteFailed is asked. Numbers are written little-endian, byte by byte.
 */
#include "filesystem/CFile.h"

#include "platform/PlatformFiles.h"

#include <algorithm>


CFile::~CFile()
{
    // Only the base part is finished here; CRiffFile and CWaveFile call their own Close from their
    // destructors first.
    CFile::Close();
}

RiffResult CFile::Open(const juce::String& newPath, const juce::String& mode)
{
    // One object per file: reopening would leak the role of the first file.
    jassert(input == nullptr && output == nullptr);

    // Stored before any check, so GetPath reports the path even when the open is refused.
    path = newPath;
    pathText = newPath.toStdString();
    modeText = mode;

    // An empty or relative path is refused before the disk is touched, so the result never depends
    // on the working directory.
    if (newPath.isEmpty() || ! juce::File::isAbsolutePath(newPath))
        return RiffResults::noStream;
    const juce::File file(newPath);
    // Checked before either stream is built, so a FIFO or device is never opened.
    if (! IsRegularFile(newPath))
        return RiffResults::noStream;

    if (IsWriteMode())
    {
        output = std::make_unique<OutputFile>(file, kOutputBufferBytes);
        isOpen = output->openedOk();
        if (! isOpen)
        {
            // The reason is kept before output is reset, so HasOutput is false and WriteFailed
            // still says why.
            writeError = output->getError();
            output.reset();
        }
    }
    else
    {
        input = std::make_unique<juce::FileInputStream>(file);
        isOpen = input->openedOk();
        if (! isOpen)
            input.reset();
        else
            inputLength = input->getTotalLength();
    }
    // noStream means the path was refused; ioError means the stream itself failed to open.
    return isOpen ? RiffResults::success : RiffResults::ioError;
}

bool CFile::IsRegularFile(const juce::String& filePath)
{
    return PlatformFiles::statusOf(juce::File(filePath)).regularFile;
}

void CFile::MarkScratch()
{
    if (output != nullptr)
        output->setSyncOnClose(false);
}

void CFile::Close()
{
    input.reset();
    // The error is noted before output is reset, because noteWriteError reads it from output.
    if (output != nullptr && ! output->close())
        noteWriteError();
    output.reset();
    isOpen = false;
    inputLength = 0;
}

void CFile::Abandon()
{
    // Output is already reset when Close runs, so Close neither finishes the file nor records a
    // close failure.
    if (output != nullptr)
        output->abandon();
    output.reset();
    Close();
}

bool CFile::IsWriteMode() const
{
    // Every other mode, including "rb", "r+" and "a", opens for reading.
    return modeText == "w" || modeText == "wb" || modeText == "w+";
}

RiffResult CFile::Seek(std::int64_t position)
{
    // A failed seek on a reader is not noted in writeError.
    if (input != nullptr)
        return input->setPosition(position) ? RiffResults::success : RiffResults::ioError;
    if (output != nullptr)
    {
        if (output->setPosition(position))
            return RiffResults::success;
        noteWriteError();
    }
    return RiffResults::ioError;
}

std::int64_t CFile::GetPosition() const
{
    if (input != nullptr)
        return input->getPosition();
    if (output != nullptr)
        return output->getPosition();
    return 0;
}

int CFile::Read(void* buffer, int count)
{
    // A count of zero or less returns 0 without touching the stream.
    if (input == nullptr || count <= 0)
        return 0;
    return input->read(buffer, count);
}

bool CFile::Write(const void* buffer, size_t count)
{
    if (output == nullptr)
        return false;
    // A zero-byte write succeeds without calling the stream.
    if (count == 0 || output->write(buffer, count))
        return true;
    noteWriteError();
    return false;
}

void CFile::noteWriteError()
{
    // Only the first failure is kept; later ones do not overwrite it.
    if (writeError.isEmpty() && output != nullptr)
        writeError = output->getError();
}

bool CFile::WriteU16(std::uint16_t value)
{
    // Low byte first: 0x1234 goes to disk as 34 12.
    const unsigned char bytes[2] = { static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8) };
    return Write(bytes, sizeof(bytes));
}

bool CFile::WriteU32(std::uint32_t value)
{
    unsigned char bytes[4];
    // Same order for four bytes: 0x11223344 goes to disk as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return Write(bytes, sizeof(bytes));
}

bool CFile::WriteU64(std::uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return Write(bytes, sizeof(bytes));
}
