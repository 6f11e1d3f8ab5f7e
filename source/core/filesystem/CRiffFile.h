#pragma once

#include "filesystem/CFile.h"

#include <vector>

namespace FourCC
{
inline constexpr std::uint32_t riff = makeFourCC("RIFF");
inline constexpr std::uint32_t rf64 = makeFourCC("RF64");
inline constexpr std::uint32_t bw64 = makeFourCC("BW64");
inline constexpr std::uint32_t wave = makeFourCC("WAVE");
inline constexpr std::uint32_t ds64 = makeFourCC("ds64");
inline constexpr std::uint32_t fmt = makeFourCC("fmt ");
inline constexpr std::uint32_t data = makeFourCC("data");
inline constexpr std::uint32_t cue = makeFourCC("cue ");
inline constexpr std::uint32_t list = makeFourCC("LIST");
inline constexpr std::uint32_t adtl = makeFourCC("adtl");
inline constexpr std::uint32_t labl = makeFourCC("labl");
inline constexpr std::uint32_t info = makeFourCC("INFO");
inline constexpr std::uint32_t icrd = makeFourCC("ICRD");
} // namespace FourCC

// A RIFF file read or written chunk by chunk, including the 64-bit forms.
class CRiffFile : public CFile
{
public:
    CRiffFile() = default;
    ~CRiffFile() override;

    RiffResult WriteHeader(std::uint32_t formType);
    RiffResult CreateChunk(std::uint32_t id);
    void CloseChunk();
    bool ReadChunkHeader();
    bool FindChunk(std::uint32_t id, bool rewind);
    RiffResult ReadChunkData(std::int64_t count, void* buffer);
    RiffResult SeekInChunk(std::int64_t offset);
    void Close() override;

    struct ChunkNode
    {
        std::int64_t start = 0; // file position of the chunk's id
        std::uint32_t id = 0;
        std::int64_t size = 0;  // 0 while being written

        std::int64_t dataStart() const { return start + (id == FourCC::list ? 12 : 8); }
        std::int64_t end() const { return start + 8 + size + (size & 1); }
    };

    // The innermost open chunk, or null.
    const ChunkNode* GetCurrentChunk() const { return chunks.empty() ? nullptr : &chunks.back(); }
    int GetChunkDepth() const { return static_cast<int>(chunks.size()); }

    std::int64_t GetDataSize() const { return dataSize; }
    // A "data" chunk that claimed more bytes than the file holds (a recording
    // cut short by a power failure); its size was cut to what is there.
    bool IsDataCutShort() const { return dataCutShort; }
    std::uint32_t GetFormType() const { return formType; }
    bool IsHeaderValid() const { return headerValid; }
    bool Is64BitForm() const { return formType == FourCC::rf64 || formType == FourCC::bw64; }

protected:
    // Where the chunk scan at the current level must stop: the parent's data
    // end, or the file's end at the top level.
    std::int64_t GetLevelEnd() const;

    std::int64_t dataSize = 0;
    // Set by a reader that found "ds64" with real sizes; without it the data
    // chunk of a 64-bit form runs to the end of the file.
    bool haveDs64Sizes = false;
    bool dataCutShort = false;
    // File position of the first top-level "data" header read, -1 before one.
    std::int64_t samplesStart = -1;
    std::uint32_t formType = 0;
    std::vector<ChunkNode> chunks; // innermost last
    bool headerValid = false;
};
