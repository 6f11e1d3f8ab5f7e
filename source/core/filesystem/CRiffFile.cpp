#include "filesystem/CRiffFile.h"

namespace
{
bool isChunkIdByte(unsigned char c)
{
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

CRiffFile::~CRiffFile()
{
    CRiffFile::Close();
}

RiffResult CRiffFile::WriteHeader(std::uint32_t newFormType)
{
    formType = newFormType;
    if (! IsWriteMode())
    {
        headerValid = false;
        return RiffResults::wrongMode;
    }
    if (output == nullptr)
    {
        headerValid = false;
        return RiffResults::noStream;
    }
    Seek(0);
    const bool ok = WriteU32(formType)
                 && WriteU32(Is64BitForm() ? 0xFFFFFFFFu : 0u)
                 && WriteU32(FourCC::wave);
    headerValid = ok;
    return ok ? RiffResults::success : RiffResults::writeFailed;
}

RiffResult CRiffFile::CreateChunk(std::uint32_t id)
{
    if (output == nullptr)
        return RiffResults::noStream;
    const std::int64_t start = GetPosition();
    if (! (WriteU32(id) && WriteU32(0)))
        return RiffResults::writeFailed;
    chunks.push_back({ start, id, 0 });
    return RiffResults::success;
}

void CRiffFile::CloseChunk()
{
    if (chunks.empty())
        return;
    ChunkNode node = chunks.back();
    chunks.pop_back();

    if (IsWriteMode() && output != nullptr)
    {
        // A LIST chunk's size counts its list type as well, like any other chunk's data.
        node.size = GetPosition() - node.start - 8;
        if (node.size & 1)
        {
            const unsigned char pad = 0;
            Write(&pad, 1);
        }
        std::uint32_t sizeField = static_cast<std::uint32_t>(node.size);
        if (node.id == FourCC::data)
        {
            dataSize = node.size;
            if (Is64BitForm())
                sizeField = 0xFFFFFFFFu;
        }
        Seek(node.start + 4);
        WriteU32(sizeField);
    }
    Seek(node.end());
}

std::int64_t CRiffFile::GetLevelEnd() const
{
    if (chunks.empty())
        return GetLength();
    const auto& parent = chunks.back();
    return parent.start + 8 + parent.size;
}

bool CRiffFile::ReadChunkHeader()
{
    if (input == nullptr)
        return false;
    const std::int64_t position = GetPosition();
    const std::int64_t levelEnd = GetLevelEnd();
    // The header itself must lie inside the parent: no 8-byte overrun.
    if (position < 0 || position > levelEnd - 8)
        return false;
    // A refused header leaves the position on it, so a later scan of this
    // level stops there too instead of reading on behind the damage.
    const auto refuse = [this, position]
    {
        Seek(position);
        return false;
    };
    unsigned char header[8];
    if (Read(header, 8) != 8)
        return refuse();
    for (int i = 0; i < 4; ++i)
        if (! isChunkIdByte(header[i]))
            return refuse();

    const std::uint32_t id = juce::ByteOrder::littleEndianInt(header);
    std::int64_t size = juce::ByteOrder::littleEndianInt(header + 4);
    const std::int64_t available = levelEnd - position - 8;
    // Only the first "data" at the top level holds the samples, as every reader
    // finds it first; a later one (damage) must not change what was counted.
    const bool topLevelData = chunks.empty() && id == FourCC::data && (samplesStart < 0 || samplesStart == position);
    if (Is64BitForm() && id == FourCC::data && size == 0xFFFFFFFFll)
    {
        // In the 64-bit forms the data chunk's true size stands in "ds64"; a
        // recording cut short before "ds64" was written has none, and its
        // samples run to the end of the file.
        size = haveDs64Sizes ? dataSize : available;
        if (! haveDs64Sizes && topLevelData)
            dataCutShort = true;
    }
    if (size > available)
    {
        // Only the samples may be cut short; any other chunk that claims more
        // than its parent or the file holds is damage, and ends the scan.
        if (! topLevelData)
            return refuse();
        size = available;
        dataCutShort = true;
    }
    if (topLevelData)
    {
        samplesStart = position;
        dataSize = size;
    }

    chunks.push_back({ position, id, size });
    // A LIST chunk's data starts after its list type, which the caller reads itself.
    return true;
}

bool CRiffFile::FindChunk(std::uint32_t id, bool rewind)
{
    const int depth = GetChunkDepth();
    const auto scan = [this, id, depth]
    {
        while (ReadChunkHeader())
        {
            if (chunks.back().id == id)
                return true;
            CloseChunk();
        }
        // A failed header read leaves the level as it was.
        jassert(GetChunkDepth() == depth);
        return false;
    };

    if (scan())
        return true;
    if (! rewind)
        return false;

    Seek(chunks.empty() ? 12 : chunks.back().dataStart());
    return scan();
}

RiffResult CRiffFile::ReadChunkData(std::int64_t count, void* buffer)
{
    if (input == nullptr)
        return RiffResults::noStream;
    if (count > std::numeric_limits<int>::max() || count < 0)
        return RiffResults::ioError;
    if (! chunks.empty())
    {
        const auto& current = chunks.back();
        if (count > current.start + 8 + current.size - GetPosition())
            return RiffResults::readPastChunk;
    }
    return Read(buffer, static_cast<int>(count)) == static_cast<int>(count) ? RiffResults::success
                                                                             : RiffResults::ioError;
}

RiffResult CRiffFile::SeekInChunk(std::int64_t offset)
{
    if (chunks.empty())
        return RiffResults::seekPastChunk;
    const auto& current = chunks.back();
    // At most to the end of the chunk's data; never past it.
    const std::int64_t dataBytes = current.start + 8 + current.size - current.dataStart();
    if (offset < 0 || offset > dataBytes)
        return RiffResults::seekPastChunk;
    return Seek(current.dataStart() + offset);
}

void CRiffFile::Close()
{
    if (headerValid && IsWriteMode() && output != nullptr)
    {
        while (! chunks.empty())
            CloseChunk();
        if (formType == FourCC::riff)
        {
            const std::int64_t p = GetPosition();
            if (p > 8)
            {
                // Callers split 32-bit files before they reach 4 GiB.
                jassert(p - 8 <= 0xFFFFFFFFll);
                Seek(4);
                WriteU32(static_cast<std::uint32_t>(p - 8));
            }
        }
    }
    chunks.clear();
    headerValid = false;
    haveDs64Sizes = false;
    dataCutShort = false;
    samplesStart = -1;
    CFile::Close();
}
