/*
 * Writes an MP3 file with LAME behind an ID3v2.4 tag built here, carrying title, recording time,
 * encoder and, when there are chapters, CHAP frames listed by one or more CTOC tables. open writes
 * the tag and notes where the audio starts, encode hands blocks to LAME and writes what it
 * returns, and finish flushes the encoder and writes LAME's info frame back over the first frame
 * after the tag. close, reached from finish or the destructor, frees the encoder and abandons a
 * stream that finish did not close.
 */
#include "podcasts/Mp3Output.h"

#include "podcasts/ChapterFiles.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kEncoderQuality = 2;
constexpr int kMaxReservoirBitrate = 320;
constexpr size_t kOutputBufferBytes = 1 << 16;
constexpr size_t kId3HeaderBytes = 10;
constexpr size_t kMaxTocEntries = 255; // CTOC counts its entries in one byte

// Four bytes of seven bits each, highest first: 300 becomes 00 00 02 2C.
void putSyncsafe(std::vector<unsigned char>& out, size_t value)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0x7F));
}

// Four bytes, highest first: 1000 becomes 00 00 03 E8.
void putBigEndian32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void putText(std::vector<unsigned char>& out, const char* text)
{
    // No terminator is written; callers that need one push a 0 themselves.
    out.insert(out.end(), text, text + std::strlen(text));
}

// An ID3v2.4 frame: id, syncsafe size, no flags, body.
void putFrame(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& body)
{
    // A 10-byte header of four-letter id, four-byte size counting only the body, and two zero flag
    // bytes.
    putText(out, id);
    putSyncsafe(out, body.size());
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
}

// A text frame in UTF-8; nothing for an empty text.
void putTextFrame(std::vector<unsigned char>& out, const char* id, const juce::String& text)
{
    if (text.isEmpty())
        return;
    std::vector<unsigned char> body;
    // The text follows this encoding byte with no terminator.
    body.push_back(0x03); // UTF-8
    putText(body, text.toRawUTF8());
    putFrame(out, id, body);
}

// The tag header in front of its frames.
std::vector<unsigned char> finishTag(const std::vector<unsigned char>& frames)
{
    std::vector<unsigned char> tag;
    putText(tag, "ID3");
    tag.push_back(4); // version 2.4.0
    tag.push_back(0);
    tag.push_back(0); // no flags
    // The size counts the frames only, not these 10 header bytes.
    putSyncsafe(tag, frames.size());
    jassert(tag.size() == kId3HeaderBytes);
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

juce::String chapterElementId(size_t index)
{
    // The same index names a chapter in its CTOC entry and in its CHAP frame, so the two refer to
    // each other: chapter 0 is chp0.
    return "chp" + juce::String(static_cast<int>(index));
}

// A CTOC frame: its id, whether it is the top table, ordered entries (at most 255).
void putTocFrame(std::vector<unsigned char>& frames, const juce::String& id, bool topLevel, const juce::StringArray& children)
{
    constexpr unsigned char kTopLevel = 0x02;
    constexpr unsigned char kOrdered = 0x01;
    jassert(static_cast<size_t>(children.size()) <= kMaxTocEntries);
    std::vector<unsigned char> toc;
    putText(toc, id.toRawUTF8());
    toc.push_back(0);
    // The top table gets 0x03, a sub-table 0x01.
    toc.push_back(static_cast<unsigned char>((topLevel ? kTopLevel : 0) | kOrdered));
    toc.push_back(static_cast<unsigned char>(children.size()));
    for (const auto& child : children)
    {
        putText(toc, child.toRawUTF8());
        toc.push_back(0);
    }
    putFrame(frames, "CTOC", toc);
}
} // namespace

Mp3Output::~Mp3Output()
{
    close();
}

bool Mp3Output::isMp3SampleRate(int rate)
{
    switch (rate)
    {
        case 8000: case 11025: case 12000: case 16000: case 22050:
        case 24000: case 32000: case 44100: case 48000:
            return true;
        default:
            return false;
    }
}

bool Mp3Output::open(const juce::File& target, int channelCount, const Parameters& parameters)
{
    file = target;
    channels = channelCount;
    stream = std::make_unique<OutputFile>(file, kOutputBufferBytes);
    // A stream that cannot open or seek to its start is dropped with its error kept.
    if (! stream->openedOk() || ! stream->setPosition(0))
    {
        writeError = stream->getError();
        stream.reset();
        return false;
    }

    encoder = lame_init();
    if (encoder == nullptr)
        return false;
    lame_set_in_samplerate(encoder, parameters.inputSampleRate);
    // A rate MP3 cannot carry becomes 0, which leaves the output rate to LAME: 96000 asked for
    // passes 0.
    lame_set_out_samplerate(encoder, isMp3SampleRate(parameters.outputSampleRate) ? parameters.outputSampleRate : 0);
    lame_set_quality(encoder, kEncoderQuality);
    lame_set_VBR(encoder, vbr_off);
    lame_set_brate(encoder, parameters.bitrate);
    if (parameters.bitrate > kMaxReservoirBitrate)
        lame_set_disable_reservoir(encoder, 1);
    lame_set_num_channels(encoder, channels);
    // Any channel count other than 1 is encoded as stereo.
    lame_set_mode(encoder, channels == 1 ? MONO : STEREO);
    lame_set_num_samples(encoder, parameters.totalFrames);
    // The tag is ours: LAME's own would be a second one, in ID3v2.3.
    lame_set_write_id3tag_automatic(encoder, 0);
    const int initResult = lame_init_params(encoder);
    jassert(initResult >= 0);
    if (initResult < 0)
        return false;

    const auto tag = makeTag(parameters);
    // The tag goes before any audio, so its size must be final here; noteWriteError returns false.
    if (! stream->write(tag.data(), tag.size()))
        return noteWriteError();
    // The LAME/Xing frame goes here when the file is finished.
    afterTagPosition = stream->getPosition();

    // Room for kBlockFrames frames of every channel.
    buffer.assign(static_cast<size_t>(channels * kBlockFrames), 0.0);
    const int testBytes = encodedBytesForTesting.load();
    // encodedBytesForTesting, when positive, replaces the usual kEncodedBytes capacity.
    encoded.assign(testBytes > 0 ? static_cast<size_t>(testBytes) : static_cast<size_t>(kEncodedBytes), 0);
    if (channels == 1)
        rightSilence.assign(kBlockFrames, 0.0);
    return true;
}

bool Mp3Output::encode(const double* samples, int frames)
{
    if (encoder == nullptr || stream == nullptr)
        return false;
    const int capacity = static_cast<int>(encoded.size());
    // Stereo samples arrive interleaved; mono gives the left samples and the zero right buffer.
    const int bytes = channels == 2
        ? lame_encode_buffer_interleaved_ieee_double(encoder, samples, frames, encoded.data(), capacity)
        : lame_encode_buffer_ieee_double(encoder, samples, rightSilence.data(), frames, encoded.data(), capacity);
    // A refused block is lost audio: the file would be short yet look complete.
    if (bytes < 0)
    {
        juce::Logger::writeToLog("MP3 encoder refused a block (" + juce::String(bytes) + "): " + file.getFullPathName());
        return false;
    }
    // True when LAME returned nothing yet or the bytes were written; a failed write records its
    // error and gives false.
    return bytes == 0 || stream->write(encoded.data(), static_cast<size_t>(bytes)) || noteWriteError();
}

bool Mp3Output::finish()
{
    if (encoder == nullptr || stream == nullptr)
        return false;
    // Writes what LAME still holds; a negative count fails the finish, but the file is still
    // closed below.
    const int bytes = lame_encode_flush(encoder, encoded.data(), static_cast<int>(encoded.size()));
    bool ok = bytes >= 0 && (bytes == 0 || stream->write(encoded.data(), static_cast<size_t>(bytes)));

    unsigned char frame[2880];
    // LAME's info frame for the whole stream; one that does not fit the 2,880-byte buffer is not
    // written.
    const size_t frameBytes = lame_get_lametag_frame(encoder, frame, sizeof(frame));
    if (ok && frameBytes > 0 && frameBytes <= sizeof(frame))
    {
        const auto end = stream->getPosition();
        // Written over the first frame after the tag, then the position goes back to the end
        // before closing.
        ok = stream->setPosition(afterTagPosition) && stream->write(frame, frameBytes) && stream->setPosition(end);
    }
    // close is tried even after an earlier failure, and ok stays false if either failed.
    ok = stream->close() && ok;
    if (! ok)
        noteWriteError();
    close();
    return ok;
}

bool Mp3Output::noteWriteError()
{
    // Only the first error is kept; it always returns false so callers can return it directly.
    if (writeError.isEmpty() && stream != nullptr)
        writeError = stream->getError();
    return false;
}

std::vector<Mp3Output::Chapter> Mp3Output::chaptersFromMarkers(const std::vector<std::uint64_t>& markerFrames,
                                                               std::uint64_t totalFrames, std::uint32_t sampleRate)
{
    std::vector<Chapter> chapters;
    // A rate of 0 gives no chapters rather than a division by zero.
    if (sampleRate == 0)
        return chapters;
    const auto toMs = [sampleRate](std::uint64_t frame)
    { return static_cast<std::uint32_t>(std::min<std::uint64_t>(frame * 1000 / sampleRate, 0xFFFFFFFFu)); };
    for (const auto& chapter : ChapterFiles::fromMarkers(markerFrames, totalFrames))
        chapters.push_back({ toMs(chapter.startFrame), toMs(chapter.endFrame), chapter.title });
    return chapters;
}

std::vector<unsigned char> Mp3Output::makeTag(const Parameters& parameters)
{
    std::vector<unsigned char> frames;
    putTextFrame(frames, "TIT2", parameters.title);
    putTextFrame(frames, "TDRC", parameters.recordingTime);
    putTextFrame(frames, "TSSE", parameters.encodedBy);

    const auto& chapters = parameters.chapters;
    // Without chapters the tag holds only the non-empty text frames.
    if (chapters.empty())
        return finishTag(frames);

    // One table lists up to 255 entries: beyond that the top table lists
    // tables of 255 chapters each, so every chapter is listed.
    juce::StringArray chapterIds;
    for (size_t i = 0; i < chapters.size(); ++i)
        chapterIds.add(chapterElementId(i));
    if (chapters.size() <= kMaxTocEntries)
    {
        putTocFrame(frames, "toc", true, chapterIds);
    }
    else
    {
        juce::StringArray tableIds;
        // One sub-table for each 255 chapters, at most 255 sub-tables: 600 chapters give toc1,
        // toc2 and toc3.
        for (int first = 0; first < chapterIds.size() && static_cast<size_t>(tableIds.size()) < kMaxTocEntries;
             first += static_cast<int>(kMaxTocEntries))
            tableIds.add("toc" + juce::String(tableIds.size() + 1));
        putTocFrame(frames, "toc", true, tableIds);
        for (int t = 0; t < tableIds.size(); ++t)
        {
            const int first = t * static_cast<int>(kMaxTocEntries);
            juce::StringArray part;
            // Sub-table t lists chapters from 255 times t on; with 600 chapters toc3 gets chp510
            // to chp599, the last 90.
            part.addArray(chapterIds, first, static_cast<int>(kMaxTocEntries));
            putTocFrame(frames, tableIds[t], false, part);
        }
    }

    for (size_t i = 0; i < chapters.size(); ++i)
    {
        std::vector<unsigned char> chap;
        putText(chap, chapterElementId(i).toRawUTF8());
        chap.push_back(0);
        // Start and end in milliseconds, big-endian.
        putBigEndian32(chap, chapters[i].startMs);
        putBigEndian32(chap, chapters[i].endMs);
        putBigEndian32(chap, 0xFFFFFFFFu); // no byte offsets: times only
        putBigEndian32(chap, 0xFFFFFFFFu);
        // The chapter's title is a TIT2 sub-frame inside the CHAP body, left out when empty.
        putTextFrame(chap, "TIT2", chapters[i].title);
        putFrame(frames, "CHAP", chap);
    }
    return finishTag(frames);
}

void Mp3Output::close()
{
    if (encoder != nullptr)
        lame_close(encoder);
    // Cleared so a second close, from the destructor after finish, leaves the encoder alone.
    encoder = nullptr;
    // finish() closed a finished file; an unfinished one is about to be removed.
    if (stream != nullptr)
        stream->abandon();
    stream.reset();
}
