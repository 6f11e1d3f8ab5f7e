/*
 * Checks a RIFF/WAVE chunk writer and reader byte by byte. Files written with CWaveFile are read
 * back at fixed offsets with little-endian helpers. Hand-built files from writeRawWave give the
 * reader plain, RF64-style, damaged and nested layouts. The reader tests cover chunk search with
 * and without rewind, and bounded reads and seeks inside a chunk. CFile and CRiffFile are tested
 * for how they handle open modes and for refusing to write through a handle opened for reading.
 */
#include "filesystem/CWaveFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock readAll(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Reads four bytes at offset as little-endian; no bound is checked, so the caller must keep offset
// + 4 within the block.
std::uint32_t u32At(const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt(static_cast<const char*>(block.getData()) + offset);
}

std::uint64_t u64At(const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt64(static_cast<const char*>(block.getData()) + offset);
}

juce::String idAt(const juce::MemoryBlock& block, size_t offset)
{
    return juce::String(static_cast<const char*>(block.getData()) + offset, 4);
}

juce::File emptyFile(const juce::String& name)
{
    auto file = TestSupport::makeTempFolder("riff").getChildFile(name);
    file.create();
    return file;
}

// Writes a raw RIFF/WAVE file from chunks given as id + body.
juce::File writeRawWave(const juce::String& name, const std::vector<std::pair<std::string, std::string>>& chunks,
                        const char* form = "RIFF")
{
    juce::MemoryOutputStream out;
    out.write(form, 4);
    // The form size is written as zero and never patched, so these files carry no real RIFF size.
    out.writeInt(0);
    out.write("WAVE", 4);
    for (const auto& [id, body] : chunks)
    {
        out.write(id.data(), 4);
        // The size field holds the unpadded body length; an odd body gets one zero pad byte, so a
        // 5-byte body takes 14 bytes with its header.
        out.writeInt(static_cast<int>(body.size()));
        out.write(body.data(), body.size());
        if (body.size() & 1)
            out.writeByte(0);
    }
    auto file = TestSupport::makeTempFolder("riffraw").getChildFile(name);
    file.replaceWithData(out.getData(), out.getDataSize());
    return file;
}

std::string pcmFmt(int channels, int rate, int bits)
{
    juce::MemoryOutputStream out;
    // Builds a 16-byte PCM fmt body: tag 1, channels, rate, byte rate, block align, bits; 2
    // channels at 48000 and 24 bits give a byte rate of 288000 and block align 6.
    out.writeShort(1);
    out.writeShort(static_cast<short>(channels));
    out.writeInt(rate);
    out.writeInt(rate * channels * bits / 8);
    out.writeShort(static_cast<short>(channels * bits / 8));
    out.writeShort(static_cast<short>(bits));
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}
} // namespace

TEST(RiffWriter, ThirtyTwoBitLayoutWithOddChunkAndListSize)
{
    const auto file = emptyFile("mono.wav");
    {
        CWaveFile writer(file.getFullPathName(), FourCC::riff, 48000, 1, 24);
        ASSERT_TRUE(writer.IsHeaderValid());
        ASSERT_EQ(writer.CreateChunk(FourCC::data), 0);
        const std::uint8_t frame[3] = { 1, 2, 3 }; // one mono frame: odd size
        writer.Write(frame, 3);
        writer.CloseChunk();
        ASSERT_EQ(writer.CreateChunk(FourCC::list), 0);
        writer.WriteU32(FourCC::adtl);
        writer.CloseChunk();
    }
    const auto bytes = readAll(file);
    // A 12-byte form header, a 24-byte fmt chunk and an 8-byte data header make 44; then come 3
    // data bytes, 1 pad byte and a 12-byte LIST (8 header, 4 list type), for 60.
    ASSERT_EQ(bytes.getSize(), 44u + 3u + 1u + 12u);
    EXPECT_EQ(idAt(bytes, 0), "RIFF");
    EXPECT_EQ(u32At(bytes, 4), bytes.getSize() - 8);
    EXPECT_EQ(idAt(bytes, 8), "WAVE");
    EXPECT_EQ(idAt(bytes, 12), "fmt ");
    EXPECT_EQ(u32At(bytes, 16), 16u);
    EXPECT_EQ(u32At(bytes, 24), 48000u);
    // The byte rate is 48000 × 1 channel × 3 bytes = 144000, and the block align at offset 32 is
    // 3.
    EXPECT_EQ(u32At(bytes, 28), 48000u * 3u);
    EXPECT_EQ(juce::ByteOrder::littleEndianShort(static_cast<const char*>(bytes.getData()) + 32), 3);
    EXPECT_EQ(idAt(bytes, 36), "data");
    EXPECT_EQ(u32At(bytes, 40), 3u) << "the size field keeps the odd value";
    EXPECT_EQ(static_cast<const std::uint8_t*>(bytes.getData())[47], 0) << "one zero pad byte";
    EXPECT_EQ(idAt(bytes, 48), "LIST");
    EXPECT_EQ(u32At(bytes, 52), 4u) << "a LIST size counts its list type";
    EXPECT_EQ(idAt(bytes, 56), "adtl");

    // Reading skips the pad byte on the way to the next chunk.
    CWaveFile reader(file.getFullPathName());
    ASSERT_TRUE(reader.IsHeaderValid());
    EXPECT_EQ(reader.GetDataSize(), 3);
    EXPECT_TRUE(reader.FindChunk(FourCC::list, false));
    // The LIST begins at 48 = 44 + 3 data bytes + 1 pad, so start is the offset of the chunk
    // header.
    EXPECT_EQ(reader.GetCurrentChunk()->start, 48);
}

TEST(RiffWriter, Rf64LayoutAndReaderTakesSizesFromDs64)
{
    const auto file = emptyFile("big.wav");
    {
        CWaveFile writer(file.getFullPathName(), FourCC::rf64, 48000, 2, 24);
        ASSERT_EQ(writer.CreateChunk(FourCC::data), 0);
        std::vector<std::uint8_t> frames(600, 7);
        writer.Write(frames.data(), frames.size());
        writer.CloseChunk();
    }
    const auto bytes = readAll(file);
    // 12 form bytes, a 36-byte ds64 chunk (8 + 28), a 24-byte fmt chunk and an 8-byte data header
    // make 80, followed by 600 data bytes.
    ASSERT_EQ(bytes.getSize(), 80u + 600u);
    EXPECT_EQ(idAt(bytes, 0), "RF64");
    // Both 32-bit sizes, the form's here and the data chunk's at 76, hold 0xFFFFFFFF; the real
    // sizes are the 64-bit values at 20 and 28.
    EXPECT_EQ(u32At(bytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(idAt(bytes, 12), "ds64");
    EXPECT_EQ(u32At(bytes, 16), 28u);
    EXPECT_EQ(u64At(bytes, 20), bytes.getSize() - 8);
    EXPECT_EQ(u64At(bytes, 28), 600u);
    EXPECT_EQ(u64At(bytes, 36), 0u);
    EXPECT_EQ(u32At(bytes, 44), 0u);
    EXPECT_EQ(idAt(bytes, 48), "fmt ");
    EXPECT_EQ(idAt(bytes, 72), "data");
    EXPECT_EQ(u32At(bytes, 76), 0xFFFFFFFFu);

    CWaveFile reader(file.getFullPathName());
    ASSERT_TRUE(reader.IsHeaderValid());
    // The reader takes 600 and the form size from the 64-bit fields, not from the placeholders; 2
    // channels of 24 bits give block align 6.
    EXPECT_EQ(reader.GetDataSize(), 600);
    EXPECT_EQ(reader.GetRiffSize(), static_cast<std::int64_t>(bytes.getSize() - 8));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetBlockAlign(), 6);
}

TEST(RiffModes, OpenAndWriteErrors)
{
    const auto missing = TestSupport::makeTempFolder("riffmissing").getChildFile("nothing.wav");
    CFile reader;
    // A missing file fails to open in write mode as well, so opening with "wb" does not create it.
    EXPECT_EQ(reader.Open(missing.getFullPathName(), "rb"), RiffResults::noStream);
    CFile writer;
    EXPECT_EQ(writer.Open(missing.getFullPathName(), "wb"), RiffResults::noStream);
    CFile empty;
    EXPECT_EQ(empty.Open({}, "rb"), RiffResults::noStream);

    // Only these three modes count as write mode; "a", "wb+" and "r+" below do not.
    for (const char* mode : { "w", "wb", "w+" })
    {
        CFile f;
        f.Open(emptyFile("m.wav").getFullPathName(), mode);
        EXPECT_TRUE(f.IsWriteMode()) << mode;
    }
    for (const char* mode : { "r", "rb", "a", "wb+", "r+" })
    {
        CFile f;
        f.Open(emptyFile("m.wav").getFullPathName(), mode);
        EXPECT_FALSE(f.IsWriteMode()) << mode;
    }

    const auto file = writeRawWave("r.wav", { { "fmt ", pcmFmt(2, 48000, 24) } });
    const auto before = readAll(file);
    CRiffFile riff;
    ASSERT_EQ(riff.Open(file.getFullPathName(), "rb"), 0);
    // Writing a header through a handle opened "rb" is refused with wrongMode and leaves no valid
    // header; the byte comparison shows the file unchanged.
    EXPECT_EQ(riff.WriteHeader(FourCC::riff), RiffResults::wrongMode);
    EXPECT_FALSE(riff.IsHeaderValid());
    riff.Close();
    EXPECT_EQ(readAll(file), before);
}

TEST(RiffReader, RefusesOtherFormsAndReadsExtensibleFloat)
{
    const auto notRiff = writeRawWave("x.wav", { { "fmt ", pcmFmt(2, 48000, 24) } }, "RIFX");
    // The form id is checked: a file that starts with "RIFX" is refused, though its chunks are
    // otherwise well formed.
    EXPECT_FALSE(CWaveFile(notRiff.getFullPathName()).IsHeaderValid());

    std::string fmt = pcmFmt(2, 48000, 32);
    // These two bytes replace the PCM format tag, and 24 bytes are appended, making the 40-byte
    // fmt body checked below.
    fmt[0] = '\xFE';
    fmt[1] = '\xFF';
    fmt += std::string("\x16\x00\x20\x00\x03\x00\x00\x00", 8);
    fmt += std::string("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    ASSERT_EQ(fmt.size(), 40u);
    // The form id here is "BW64", which the reader accepts.
    const auto floatFile = writeRawWave("f.wav", { { "fmt ", fmt }, { "data", std::string(16, '\0') } }, "BW64");
    CWaveFile reader(floatFile.getFullPathName());
    ASSERT_TRUE(reader.IsHeaderValid());
    EXPECT_EQ(reader.GetFormatTag(), 3);
    EXPECT_EQ(reader.GetBitsPerSample(), 32);
    // After opening, the position is 12, just past the form header.
    EXPECT_EQ(reader.GetPosition(), 12);
}

TEST(RiffReader, FindChunkRewindAndChunkBounds)
{
    const auto file = writeRawWave("order.wav", { { "fmt ", pcmFmt(1, 48000, 24) },
                                                  { "abcd", "12345" },
                                                  { "data", std::string(9, '\x11') } });
    CWaveFile reader(file.getFullPathName());
    // The layout is fmt at 12 (24 bytes), abcd at 36 (8 + 5 + 1 pad) and data at 50.
    ASSERT_TRUE(reader.FindChunk(FourCC::data, false));
    reader.CloseChunk();
    // A search without rewind only looks forward from the position left after data, and abcd lies
    // before it.
    EXPECT_FALSE(reader.FindChunk(makeFourCC("abcd"), false)) << "behind the position, no rewind";
    ASSERT_TRUE(reader.FindChunk(makeFourCC("abcd"), true));

    char buffer[8];
    // Reading 6 bytes of a 5-byte body is refused; the next read still gets "12345" from the
    // start, so a refused read leaves the position unchanged.
    EXPECT_EQ(reader.ReadChunkData(6, buffer), RiffResults::readPastChunk);
    EXPECT_EQ(reader.ReadChunkData(5, buffer), 0);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    // Offsets count from the start of the body: seeking to 2 and then reading 3 bytes gives "345".
    EXPECT_EQ(reader.SeekInChunk(2), 0);
    EXPECT_EQ(reader.ReadChunkData(3, buffer), 0);
    EXPECT_EQ(std::string(buffer, 3), "345");
    // 14 = 5 body bytes + 1 pad + 8 bytes of the next header, and a seek that far is refused.
    EXPECT_EQ(reader.SeekInChunk(5 + 1 + 8), RiffResults::seekPastChunk);
}

TEST(RiffReader, DamagedChunkIdEndsTheScan)
{
    // Each of these ids stops the scan, so the data chunk after it is never reached.
    for (const std::string& bad : { std::string("da-a"), std::string("d\x01ta", 4), std::string("\xff\xff\xff\xff") })
    {
        const auto file = writeRawWave("bad.wav", { { "fmt ", pcmFmt(2, 48000, 24) },
                                                    { bad, "xxxx" },
                                                    { "data", std::string(6, '\0') } });
        CWaveFile reader(file.getFullPathName());
        ASSERT_TRUE(reader.IsHeaderValid());
        EXPECT_EQ(reader.GetChannels(), 2) << "chunks before the damage are read";
        EXPECT_EQ(reader.GetDataSize(), 0) << "nothing after the damage";
        // Even after rewinding to just past the form header, a search with rewind does not get
        // past the damaged id.
        reader.Seek(12);
        EXPECT_FALSE(reader.FindChunk(FourCC::data, true));
    }
}

TEST(RiffReader, ChildClaimingPastItsParentIsRefused)
{
    // A LIST whose only child claims 100 bytes inside a 16-byte list.
    std::string list = "INFO";
    list += "ICRD";
    // The child claims 100 bytes, but the list body is only 16: 4 for INFO, 8 for the child header
    // and 4 for abcd.
    list += std::string("\x64\x00\x00\x00", 4);
    list += "abcd";
    const auto file = writeRawWave("list.wav", { { "LIST", list }, { "fmt ", pcmFmt(2, 48000, 24) } });
    CWaveFile reader(file.getFullPathName());
    ASSERT_TRUE(reader.FindChunk(FourCC::list, false));
    char type[4];
    ASSERT_EQ(reader.ReadChunkData(4, type), 0);
    // The child header is refused and the depth stays 1, inside the LIST.
    EXPECT_FALSE(reader.ReadChunkHeader());
    EXPECT_EQ(reader.GetChunkDepth(), 1);
    EXPECT_EQ(reader.GetChannels(), 2) << "the fmt after the LIST is still found";
}
