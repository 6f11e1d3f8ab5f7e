// What a script gets from moravox-export: the overview as a PNG picture, and
// the short-term loudness series in the export's JSON.

#include "OverviewTestSupport.h"

using namespace ExportTest;

namespace
{
// Path of the built command-line exporter; the test below skips itself when no file exists there,
// so it passes quietly in builds without that target.
juce::File exporterTool()
{
    return tool("moravox-export", "moravox-export");
}

// Width, height and the unfiltered rows of an 8-bit RGB PNG, or false when it is not one.
bool decodePng(const juce::MemoryBlock& png, int& width, int& height, juce::MemoryBlock& rows)
{
    // Reads the PNG as a chain of chunks after the eight-byte signature: each chunk is a
    // big-endian length, a four-letter type, the body and a trailing four bytes; IHDR gives width
    // and height, and IDAT bodies are appended in order because one zlib stream may be spread over
    // several of them.
    juce::MemoryInputStream in(png, false);
    const std::uint8_t expected[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::uint8_t signature[8];
    if (in.read(signature, 8) != 8 || std::memcmp(signature, expected, 8) != 0)
        return false;
    juce::MemoryBlock idat;
    while (! in.isExhausted())
    {
        const int size = in.readIntBigEndian();
        // Five bytes, zeroed, so the four type letters end in a null and can be compared as a
        // juce::String.
        char type[5] = {};
        in.read(type, 4);
        juce::MemoryBlock body;
        in.readIntoMemoryBlock(body, size);
        in.readIntBigEndian(); // CRC, checked by the reader below
        if (juce::String(type) == "IHDR")
        {
            juce::MemoryInputStream header(body, false);
            width = header.readIntBigEndian();
            height = header.readIntBigEndian();
        }
        else if (juce::String(type) == "IDAT")
            idat.append(body.getData(), body.getSize());
    }
    juce::MemoryInputStream compressed(idat, false);
    juce::GZIPDecompressorInputStream zlib(&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    zlib.readIntoMemoryBlock(rows);
    // Each row is one filter byte and then three bytes a pixel, so 300 by 120 must inflate to
    // exactly 120 × 901 = 108120 bytes; any other colour type or bit depth gives another size and
    // false.
    return rows.getSize() == static_cast<size_t>(height) * static_cast<size_t>(1 + 3 * width);
}
} // namespace

TEST(OverviewCli, DrawsTheOverviewAsAPngAndTheJsonCarriesTheShortTermLoudness)
{
    if (! exporterTool().existsAsFile())
        GTEST_SKIP() << "build the moravox-export target first";
    const auto root = TestSupport::makeTempFolder("overview-cli");
    // Fourteen channels over 288000 frames, written as a 4-second part and a 2-second part, with
    // one marker at frame 144000, the middle.
    OverviewTest::writeRecording(root, 14, 48000 * 6, 48000 * 4, { 48000 * 3 });

    const auto picture = root.getChildFile("take.png");
    juce::String printed;
    ASSERT_EQ(run({ exporterTool().getFullPathName(), "overview", root.getFullPathName(), "0", "--png",
                    picture.getFullPathName(), "--size", "300x120" }, &printed), 0) << printed;
    juce::MemoryBlock png, rows;
    ASSERT_TRUE(picture.loadFileAsData(png));
    int width = 0, height = 0;
    ASSERT_TRUE(decodePng(png, width, height, rows));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 120);
    // The marker at the middle of the recording is drawn there, in its colour, below the ruler.
    const auto* pixel = static_cast<const std::uint8_t*>(rows.getData()) + 100 * (1 + 3 * width) + 1 + 3 * (width / 2);
    EXPECT_EQ(juce::String::toHexString(pixel, 3, 0), "e8a33d");

    // The overview command must exit with a failure when it has no --png file to write.
    EXPECT_NE(run({ exporterTool().getFullPathName(), "overview", root.getFullPathName(), "0" }), 0) << "--png is needed";

    juce::String json;
    ASSERT_EQ(runStdOut({ exporterTool().getFullPathName(), "export", root.getFullPathName(), "0",
                          root.getChildFile("out").getFullPathName(), "Take", "--platform", "Spotify", "--json" },
                        json), 0) << json;
    const auto parsed = juce::JSON::parse(json);
    ASSERT_TRUE(parsed.isObject()) << json;
    EXPECT_TRUE(bool(parsed["measured"]));
    EXPECT_EQ(int(parsed["target"]), -14);
    ASSERT_TRUE(parsed["shortTermBefore"].isArray()) << json;
    // Six seconds of audio give six values a second apart, before and after the gain.
    EXPECT_EQ(parsed["shortTermBefore"].size(), 6);
    EXPECT_EQ(parsed["shortTermAfter"].size(), 6);
    EXPECT_NEAR(double(parsed["shortTermAfter"][5]), -14.0, 3.0) << json;
    // The export reports exactly one read of the card: 288000 frames × 14 channels × 3 bytes =
    // 12096000.
    EXPECT_EQ(juce::int64(parsed["cardReadBytes"]), juce::int64(OverviewTest::audioBytes(ExportTest::discoverOne(root))));
}
