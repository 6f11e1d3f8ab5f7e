/*
 * Writes WAV fixtures laid out like a console card into a PODCASTS folder. Each Recording sets the
 * format, length, signal, markers and creation text. writeRecording builds the header in memory,
 * streams the samples in blocks, appends a cue chunk, and then goes back to patch the size fields.
 * writeSplitRecording cuts one long recording into lettered parts that continue the same signal.
 * writeStandardCard writes a fixed set of good recordings and odd files. Every writer returns
 * false, or an empty array, as soon as any step fails.
 */
#include "podcasts/CardFixtureWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr double kFullScale24 = 8388607.0;

// Mixes bits so that neighbouring inputs give unrelated outputs; it is deterministic, so the same
// seed always gives the same noise.
std::uint32_t hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Little-endian, as RIFF stores its integers.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putId(std::vector<std::uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

// Float recordings use the extensible fmt chunk, as 32-bit float writers do.
std::vector<std::uint8_t> makeFmt(const CardFixture::Recording& r)
{
    std::vector<std::uint8_t> fmt;
    const int bits = r.floatSamples ? 32 : r.bitsPerSample;
    const auto blockAlign = static_cast<std::uint32_t>(r.channels * bits / 8);
    // 0xFFFE is the extensible format tag and 1 is plain PCM. The block align is bytes per frame;
    // for example, 2 channels of 24 bits give 6, and the byte rate is the sample rate times that.
    put16(fmt, r.floatSamples ? 0xFFFE : 1);
    put16(fmt, static_cast<std::uint32_t>(r.channels));
    put32(fmt, r.sampleRate);
    put32(fmt, r.sampleRate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, static_cast<std::uint32_t>(bits));
    if (r.floatSamples)
    {
        // The extension is 22 bytes: valid bits, a channel mask (3 for stereo, 0 otherwise) and
        // the 16-byte subformat.
        put16(fmt, 22);
        put16(fmt, static_cast<std::uint32_t>(bits));
        put32(fmt, r.channels == 2 ? 3u : 0u);
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
        const std::uint8_t guid[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        fmt.insert(fmt.end(), guid, guid + 16);
    }
    return fmt;
}

void appendChunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body)
{
    putId(out, id);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF bodies are padded to an even length; the size field keeps the unpadded count.
    if (body.size() & 1)
        out.push_back(0);
}
} // namespace

namespace CardFixture
{
std::vector<char> makeCreationText(const Recording& r)
{
    char text[32] = {};
    // The formatted text fills 16 bytes. After it come a space, the part letter, the seconds as a
    // raw byte and a terminating zero, 20 bytes in all.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", r.year, r.month, r.day, r.hour, r.minute);
    std::vector<char> bytes(20, 0);
    std::memcpy(bytes.data(), text, 16);
    bytes[16] = ' ';
    bytes[17] = r.part;
    bytes[18] = static_cast<char>(r.second);
    bytes[19] = 0;
    return bytes;
}

juce::File podcastFolder(const juce::File& root)
{
    const auto folder = root.getChildFile("TARVIK").getChildFile("PODCASTS");
    // The createDirectory result is ignored; a missing folder makes the later writes fail instead.
    folder.createDirectory();
    return folder;
}

double sampleValue(const Recording& r, int channel, std::uint32_t frame)
{
    if (r.samples)
        return r.samples(channel, r.firstFrame + frame);
    // The level in dB becomes a linear gain; for example, -6 dB gives about 0.501.
    const double amplitude = std::pow(10.0, r.levelDb / 20.0);
    // One 0.9 peak every tenth of a second, for example every 4800 frames at 48000 Hz, on top of
    // the sine.
    if (r.signal == Signal::sinePeaks && frame % (r.sampleRate / 10) == 0)
        return 0.9;
    if (r.signal == Signal::sine || r.signal == Signal::sinePeaks)
    {
        // Each channel gets its own frequency, 50 Hz apart, so that channels can be told apart.
        const double frequency = 997.0 + 50.0 * channel;
        return amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * frame / r.sampleRate);
    }
    const std::uint32_t h = hash(frame * 131u + static_cast<std::uint32_t>(channel) * 7919u + r.seed * 104729u);
    // Maps the 32-bit hash from [0, 2^32) onto [-1, 1) before scaling by the level.
    return amplitude * (static_cast<double>(h) / 2147483648.0 - 1.0);
}

bool writeRecording(const juce::File& file, const Recording& r)
{
    // The old file is deleted first because FileOutputStream writes after any existing contents.
    if (! file.getParentDirectory().createDirectory() || (file.existsAsFile() && ! file.deleteFile()))
        return false;
    juce::FileOutputStream out(file, 1 << 20);
    if (! out.openedOk())
        return false;

    const int bytesPerSample = r.floatSamples ? 4 : r.bitsPerSample / 8;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(r.frames) * static_cast<std::uint64_t>(r.channels * bytesPerSample);

    // Samples past 4 GiB need the 64-bit form, as on the console's card.
    const bool rf64 = r.rf64 || dataBytes > 0xFFFF0000ull;
    std::vector<std::uint8_t> head;
    putId(head, rf64 ? "RF64" : "RIFF");
    // In the RIFF form this is overwritten with the file length minus 8 once everything has been
    // written; RF64 keeps 0xFFFFFFFF here and puts the real size in ds64.
    put32(head, rf64 ? 0xFFFFFFFFu : 0u); // patched below in the 32-bit form
    putId(head, "WAVE");
    if (rf64)
        appendChunk(head, "ds64", std::vector<std::uint8_t>(28, 0)); // sizes patched below
    appendChunk(head, "fmt ", makeFmt(r));
    if (r.withCreationText)
    {
        std::vector<std::uint8_t> info;
        putId(info, "INFO");
        const auto text = makeCreationText(r);
        appendChunk(info, "ICRD", std::vector<std::uint8_t>(text.begin(), text.end()));
        appendChunk(head, "LIST", info);
    }
    putId(head, "data");
    // In the RF64 form the data size is also a placeholder; the real size goes into ds64.
    put32(head, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dataBytes));
    if (! out.write(head.data(), head.size()))
        return false;

    constexpr std::uint32_t kBlock = 4096;
    std::vector<std::uint8_t> block;
    block.reserve(static_cast<size_t>(kBlock) * static_cast<size_t>(r.channels * bytesPerSample));
    // Samples are written 4096 frames per call, interleaved by channel within each frame.
    for (std::uint32_t start = 0; start < r.frames; start += kBlock)
    {
        block.clear();
        const std::uint32_t end = std::min(r.frames, start + kBlock);
        for (std::uint32_t frame = start; frame < end; ++frame)
        {
            for (int c = 0; c < r.channels; ++c)
            {
                const double v = sampleValue(r, c, frame);
                if (r.floatSamples)
                {
                    const float f = static_cast<float>(v);
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    put32(block, bits);
                }
                else
                {
                    // Integer samples are clipped to [-1, 1] and scaled to 24-bit full scale. A
                    // 16-bit sample keeps the top 16 of those bits; other widths take the low
                    // bytes in little-endian order.
                    const auto s = static_cast<std::int32_t>(std::lround(juce::jlimit(-1.0, 1.0, v) * kFullScale24));
                    if (bytesPerSample == 2)
                        put16(block, static_cast<std::uint32_t>(s >> 8));
                    else
                        for (int b = 0; b < bytesPerSample; ++b)
                            block.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(s) >> (8 * b)));
                }
            }
        }
        if (! out.write(block.data(), block.size()))
            return false;
    }
    // Odd data, such as 3 mono 24-bit frames (9 bytes), needs a pad byte before the next chunk.
    if (dataBytes & 1)
        out.writeByte(0);

    std::vector<std::uint8_t> cue;
    put32(cue, static_cast<std::uint32_t>(r.markers.size()));
    // Each cue point is 24 bytes: id, position, the "data" chunk id, two zero offsets, and the
    // sample offset.
    for (size_t i = 0; i < r.markers.size(); ++i)
    {
        put32(cue, static_cast<std::uint32_t>(i));
        put32(cue, r.markers[i]);
        putId(cue, "data");
        put32(cue, 0);
        put32(cue, 0);
        put32(cue, r.markers[i]);
    }
    std::vector<std::uint8_t> tail;
    appendChunk(tail, "cue ", cue);
    if (! out.write(tail.data(), tail.size()))
        return false;

    const auto length = out.getPosition();
    if (rf64)
    {
        // Offset 20 is the ds64 body: 12 bytes of RIFF header plus 8 bytes of chunk id and size.
        // The RIFF size and then the data size are written there.
        out.setPosition(20);
        out.writeInt64(static_cast<juce::int64>(length - 8));
        out.writeInt64(static_cast<juce::int64>(dataBytes));
    }
    else
    {
        out.setPosition(4);
        out.writeInt(static_cast<int>(static_cast<std::uint32_t>(length - 8)));
    }
    out.flush();
    return out.getStatus().wasOk();
}

juce::Array<juce::File> writeSplitRecording(const juce::File& folder, const juce::String& stem, Recording r,
                                             std::uint32_t totalFrames, std::uint32_t framesPerPart,
                                             const std::vector<std::uint32_t>& markers)
{
    juce::Array<juce::File> files;
    std::uint32_t start = 0;
    char part = 'A';
    // Zero total frames still produce one empty part A; the break after it ends the loop.
    while (start < totalFrames || files.isEmpty())
    {
        Recording piece = r;
        piece.part = part;
        // For example, 10 frames with 4 per part give A with 4, B with 4 and C with 2.
        piece.frames = std::min(framesPerPart, totalFrames - start);
        // Each part gets its own seed, so noise differs from part to part unless a samples
        // function is set.
        piece.seed = r.seed + static_cast<std::uint32_t>(part - 'A');
        piece.firstFrame = start;
        piece.markers.clear();
        // Only the markers inside this part are kept, and they are made relative to the part's
        // first frame.
        for (auto m : markers)
            if (m >= start && m < start + piece.frames)
                piece.markers.push_back(m - start);
        const auto file = folder.getChildFile(stem + part + ".WAV");
        if (! writeRecording(file, piece))
            return {};
        files.add(file);
        start += piece.frames;
        ++part;
        if (piece.frames == 0)
            break;
    }
    return files;
}

bool writeStandardCard(const juce::File& root, std::uint32_t frames)
{
    const auto folder = podcastFolder(root);
    Recording stereo;
    stereo.frames = frames;
    stereo.day = 10;
    stereo.markers = { frames / 4, frames / 2 };

    Recording stereoFloat = stereo;
    stereoFloat.floatSamples = true;
    stereoFloat.bitsPerSample = 32;
    stereoFloat.day = 11;
    stereoFloat.seed = 7;

    Recording multitrack;
    multitrack.channels = 14;
    multitrack.day = 12;
    multitrack.seed = 11;

    Recording sixteenBit = multitrack;
    sixteenBit.bitsPerSample = 16;
    sixteenBit.frames = 4800;
    sixteenBit.day = 1;

    Recording cdRate = stereo;
    cdRate.sampleRate = 44100;
    cdRate.frames = 4410;
    cdRate.day = 2;

    Recording orphan = stereo;
    orphan.part = 'B';
    orphan.frames = 4800;
    orphan.day = 3;

    // The && chain stops at the first failed write. The split uses frames / 3 + 1 per part so that
    // it makes three parts; for example, 300 frames give 101, 101 and 98, with markers at 100, 150
    // and 200.
    const bool ok = writeRecording(folder.getChildFile("REC0001A.WAV"), stereo)
                 && writeRecording(folder.getChildFile("REC0002A.WAV"), stereoFloat)
                 && writeSplitRecording(folder, "REC0003", multitrack, frames, frames / 3 + 1,
                                        { 100, frames / 2, frames - 100 }).size() == 3
                 && writeRecording(folder.getChildFile("BAD16BIT.WAV"), sixteenBit)
                 && writeRecording(folder.getChildFile("BAD44K.WAV"), cdRate)
                 && writeRecording(folder.getChildFile("ORPHAN0B.WAV"), orphan);
    // Not a RIFF file at all.
    return ok && folder.getChildFile("NOTRIFF.WAV").replaceWithText("this is not a recording");
}
} // namespace CardFixture
