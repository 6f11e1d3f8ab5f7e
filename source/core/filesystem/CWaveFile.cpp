/*
 * Reads or writes the WAVE form of a RIFF file. The reader checks the 12-byte header, then finds
 * "ds64", "fmt " and "data" in that order, rewinding for each, so the sizes from "ds64" are known
 * before the data chunk's header is read and bounded. The writer writes the header, a zeroed
 * "ds64" for the 64-bit forms and a PCM "fmt "; the caller adds the data chunk. Close fills "ds64"
 * with the final sizes before CRiffFile::Close patches the rest. Any failure is kept in
 * openResult.
 */
#include "filesystem/CWaveFile.h"

namespace
{
constexpr size_t kPcmFmtBytes = 16;
constexpr size_t kExtensibleFmtBytes = 40;
// In the extensible "fmt ", the sub-format tag starts at byte 24; the reader uses it as the format
// tag.
constexpr size_t kSubFormatOffset = 24;
// Three 64-bit sizes and a 32-bit count: 8 + 8 + 8 + 4, matching the four writes in Close.
constexpr size_t kDs64Bytes = 28;
constexpr std::int64_t kFirstChunkOffset = 12;
// The 12-byte header plus the 8-byte "ds64" chunk header, because the writer puts "ds64" first.
constexpr std::int64_t kDs64DataOffset = 20;
// The largest "fmt " we take: the extensible form is 40 bytes, and anything
// much larger is damage, not a format.
constexpr std::int64_t kMaxFmtBytes = 64;
constexpr std::int64_t kDs64SizesBytes = 16; // riff size and data size; the rest is not used

std::int64_t toSignedSize(std::uint64_t value)
{
    // Clamps rather than wraps: a stored 0xFFFFFFFFFFFFFFFF becomes INT64_MAX instead of a
    // negative size.
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        ? std::numeric_limits<std::int64_t>::max()
        : static_cast<std::int64_t>(value);
}
} // namespace

CWaveFile::CWaveFile(const juce::String& filePath)
{
    openResult = Open(filePath, "rb");
    if (openResult != RiffResults::success)
        return;

    Seek(0);
    unsigned char header[12];
    if (Read(header, 12) != 12)
    {
        openResult = RiffResults::ioError;
        return;
    }
    formType = juce::ByteOrder::littleEndianInt(header);
    // formType stays set even when the form is refused.
    if (formType != FourCC::riff && ! Is64BitForm())
    {
        openResult = RiffResults::notRiff;
        return;
    }
    // Also set for a RIFF file that is not WAVE; no chunks are then read and the sizes stay 0.
    headerValid = true;

    if (juce::ByteOrder::littleEndianInt(header + 8) == FourCC::wave)
    {
        if (formType == FourCC::riff)
        {
            // Only the 32-bit form has a usable size here; the 64-bit forms hold 0xFFFFFFFF and
            // take it from "ds64".
            riffSize = juce::ByteOrder::littleEndianInt(header + 4);
            if (FindChunk(FourCC::data, true))
            {
                dataSize = GetCurrentChunk()->size;
                CloseChunk();
            }
        }
        else if (FindChunk(FourCC::ds64, true))
        {
            // Only the two sizes are read, whatever the chunk claims to hold.
            std::uint8_t sizes[kDs64SizesBytes];
            // A "ds64" shorter than 16 bytes is skipped and leaves haveDs64Sizes false.
            if (GetCurrentChunk()->size >= kDs64SizesBytes
                && ReadChunkData(kDs64SizesBytes, sizes) == RiffResults::success)
            {
                riffSize = toSignedSize(juce::ByteOrder::littleEndianInt64(sizes));
                dataSize = toSignedSize(juce::ByteOrder::littleEndianInt64(sizes + 8));
                // Zero sizes are what a recording cut short before they were written leaves.
                haveDs64Sizes = riffSize != 0;
            }
            CloseChunk();
        }

        if (FindChunk(FourCC::fmt, true))
        {
            const auto size = GetCurrentChunk()->size;
            // Checked before the allocation below, so a damaged size cannot demand a huge buffer.
            if (size > kMaxFmtBytes)
            {
                // Refused like any other unreadable file.
                headerValid = false;
                openResult = RiffResults::damaged;
                CloseChunk();
                return;
            }
            std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
            // Fewer than 2 bytes leaves fmtBytes empty, so every fmt getter returns 0.
            if (ReadChunkData(size, bytes.data()) == RiffResults::success && bytes.size() >= 2)
            {
                fmtBytes = std::move(bytes);
                formatTag = juce::ByteOrder::littleEndianShort(fmtBytes.data());
                // Only an exactly 40-byte extensible "fmt " has its sub-format taken.
                if (formatTag == kFormatExtensible && fmtBytes.size() == kExtensibleFmtBytes)
                    formatTag = juce::ByteOrder::littleEndianShort(fmtBytes.data() + kSubFormatOffset);
            }
            CloseChunk();
        }

        // The 64-bit forms take the data size from "ds64", which may claim more
        // than the file holds; the data chunk's header bounds it to what is there.
        if (Is64BitForm())
        {
            // Example: "ds64" claims 1,000,000 data bytes but only 600,000 follow the data header;
            // the header read cuts dataSize to 600,000 and IsDataCutShort turns true. With no data
            // chunk at all, dataSize is 0.
            if (FindChunk(FourCC::data, true))
                CloseChunk();
            else
                dataSize = 0;
        }
    }
    // False when the header's size was zero or "ds64" held zeros.
    hasRiffSize = riffSize != 0;
    Seek(kFirstChunkOffset);
}

CWaveFile::CWaveFile(const juce::String& filePath, std::uint32_t newFormType, std::uint32_t sampleRate,
                     std::uint16_t channels, std::uint16_t bitsPerSample)
{
    openResult = Open(filePath, "wb");
    if (openResult != RiffResults::success)
        return;
    openResult = WriteHeader(newFormType);
    if (openResult != RiffResults::success)
        return;

    if (Is64BitForm())
    {
        // A placeholder that Close overwrites; a file whose writer never closed keeps zero sizes,
        // which the reader treats as cut short.
        CreateChunk(FourCC::ds64);
        const std::uint8_t zeros[kDs64Bytes] = {};
        Write(zeros, sizeof(zeros));
        CloseChunk();
    }

    // Integer bytes per frame: 2 channels of 24 bits give 6.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    fmtBytes.assign(kPcmFmtBytes, 0);
    auto* f = fmtBytes.data();
    const auto put16 = [f](size_t at, std::uint16_t v) { f[at] = std::uint8_t(v); f[at + 1] = std::uint8_t(v >> 8); };
    const auto put32 = [f](size_t at, std::uint32_t v) { for (size_t i = 0; i < 4; ++i) f[at + i] = std::uint8_t(v >> (8 * i)); };
    put16(0, kFormatPcm);
    put16(2, channels);
    put32(4, sampleRate);
    // For example, 48000 times a blockAlign of 6 gives 288000.
    put32(8, sampleRate * blockAlign);
    put16(12, blockAlign);
    put16(14, bitsPerSample);
    formatTag = kFormatPcm;

    CreateChunk(FourCC::fmt);
    Write(fmtBytes.data(), fmtBytes.size());
    CloseChunk();
}

CWaveFile::~CWaveFile()
{
    CWaveFile::Close();
}

void CWaveFile::Close()
{
    // Runs only for a 64-bit writer whose header was written.
    if (headerValid && IsWriteMode() && output != nullptr && Is64BitForm())
    {
        // The data chunk and anything after it are closed first, so this is the final length.
        while (! chunks.empty())
            CloseChunk();
        // Example: a final position of 1,000,000 stores a RIFF size of 999,992.
        const std::int64_t p = GetPosition();
        if (p > 8)
        {
            Seek(kDs64DataOffset);
            WriteU64(static_cast<std::uint64_t>(p - 8));
            WriteU64(static_cast<std::uint64_t>(dataSize));
            WriteU64(0);
            WriteU32(0);
            // Back to the end; with the chunks already closed and the form not "RIFF",
            // CRiffFile::Close patches nothing more.
            Seek(p);
        }
    }
    CRiffFile::Close();
}

std::uint16_t CWaveFile::fmtU16(size_t offset) const
{
    // A "fmt " too short for the field gives 0.
    if (fmtBytes.size() < offset + 2)
        return 0;
    return juce::ByteOrder::littleEndianShort(fmtBytes.data() + offset);
}

std::uint32_t CWaveFile::fmtU32(size_t offset) const
{
    if (fmtBytes.size() < offset + 4)
        return 0;
    return juce::ByteOrder::littleEndianInt(fmtBytes.data() + offset);
}
