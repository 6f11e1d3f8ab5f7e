/*
 * Reads one recording file's metadata without reading its samples, and turns the creation text
 * into date fields and a part index. readRecordingInfo checks the header and parses the creation
 * text when there is one. It then rejects every layout but the three accepted ones and reads the
 * cue markers and the whole-frame count. It fills each per-file vector as a one-file recording,
 * which the catalogue may later join with further parts.
 */
#include "podcasts/RecordingReader.h"

#include "filesystem/CWaveFile.h"
#include "platform/PlatformDates.h"

#include <limits>

namespace
{
// The size of one cue point in the RIFF cue chunk; the point's sample offset is its last four
// bytes, read at offset 20 below.
constexpr std::int64_t kCuePointBytes = 24;

// Reads a decimal number from text[from..to) that ends at the first non-digit.
int readDecimal(const std::array<char, RecordingInfo::kCreationTextBytes>& text, size_t from, size_t to)
{
    int value = 0;
    for (size_t i = from; i < to && i < text.size(); ++i)
    {
        const char c = text[i];
        // A field such as "7-" over [5, 7) gives 7, and a field that starts with a non-digit gives
        // 0.
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

juce::String twoDigits(int value)
{
    return juce::String(value).paddedLeft('0', 2);
}

bool readCreationText(CWaveFile& wave, RecordingInfo& info)
{
    // Other LIST chunks are closed and the search goes on, but the first INFO list ends the search
    // whether or not its first sub-chunk held the creation text.
    while (wave.FindChunk(FourCC::list, false))
    {
        std::uint8_t listType[4];
        if (wave.ReadChunkData(4, listType) != RiffResults::success
            || juce::ByteOrder::littleEndianInt(listType) != FourCC::info)
        {
            wave.CloseChunk();
            continue;
        }
        bool found = false;
        if (wave.ReadChunkHeader())
        {
            const auto* sub = wave.GetCurrentChunk();
            // The text is taken only when the sub-chunk has exactly the expected size, so a
            // shorter or longer one leaves creationText as it was.
            if (sub->id == FourCC::icrd && sub->size == static_cast<std::int64_t>(RecordingInfo::kCreationTextBytes))
                found = wave.ReadChunkData(RecordingInfo::kCreationTextBytes, info.creationText.data()) == RiffResults::success;
            wave.CloseChunk();
        }
        wave.CloseChunk();
        return found;
    }
    return false;
}

bool isAcceptedLayout(std::uint32_t sampleRate, int channels, std::uint16_t formatTag, std::uint16_t bits)
{
    if (sampleRate != RecordingReader::kSampleRate)
        return false;
    if (channels == 2 && formatTag == CWaveFile::kFormatPcm && bits == 24)
        return true;
    if (channels == 2 && formatTag == CWaveFile::kFormatFloat && bits == 32)
        return true;
    return channels == 14 && formatTag == CWaveFile::kFormatPcm && bits == 24;
}

std::vector<std::uint32_t> readMarkers(CWaveFile& wave)
{
    std::vector<std::uint32_t> markers;
    // Climbs out of any chunk still open and seeks past the 12-byte RIFF header, so the cue chunk
    // is searched from the top level whatever readCreationText left open.
    while (wave.GetChunkDepth() > 0)
        wave.CloseChunk();
    wave.Seek(12);
    if (! wave.FindChunk(FourCC::cue, true))
        return markers;

    std::uint8_t countBytes[4];
    if (wave.ReadChunkData(4, countBytes) == RiffResults::success)
    {
        const std::uint32_t count = juce::ByteOrder::littleEndianInt(countBytes);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint8_t point[kCuePointBytes];
            // Cue point ids must run 0, 1, 2 in order; the first point out of place or unreadable
            // ends the list, and the points before it are kept.
            if (wave.ReadChunkData(kCuePointBytes, point) != RiffResults::success
                || juce::ByteOrder::littleEndianInt(point) != i)
                break;
            markers.push_back(juce::ByteOrder::littleEndianInt(point + 20));
        }
    }
    wave.CloseChunk();
    return markers;
}
} // namespace

namespace RecordingReader
{
void parseCreationText(RecordingInfo& info)
{
    const auto& text = info.creationText;
    const int year = readDecimal(text, 0, 4);
    const int month = readDecimal(text, 5, 7) - 1;
    const int day = readDecimal(text, 8, 10);
    const int hour = readDecimal(text, 11, 13);
    const int minute = readDecimal(text, 14, 17);
    // The seconds are one raw byte, read as signed and clamped, so a byte above 127 becomes
    // negative and then 0, and anything over 59 becomes 59.
    const int seconds = juce::jlimit(0, 59, static_cast<int>(static_cast<std::int8_t>(text[18])));
    info.partIndex = static_cast<unsigned char>(text[17]) - 'A';
    info.timeKey = juce::String::formatted("%04d%02d%02d_%02d%02d%02d", year, month + 1, day, hour, minute, seconds);
    // juce::Time takes a zero-based month, hence the minus one above and the plus one in timeKey;
    // the time is taken as local.
    info.creationTime = juce::Time(year, month, day, hour, minute, seconds, 0, true);
}

bool setDateLocale(const juce::String& localeName)
{
    return PlatformDates::useLocale(localeName);
}

juce::String makeDateTimeText(const juce::Time& time)
{
    return PlatformDates::shortDate(time) + " " + twoDigits(time.getHours()) + ":" + twoDigits(time.getMinutes()) + ":"
         + twoDigits(time.getSeconds());
}

juce::String makeDisplayDate(const juce::Time& time)
{
    return PlatformDates::shortDate(time) + ", " + twoDigits(time.getHours()) + ":" + twoDigits(time.getMinutes());
}

bool readRecordingInfo(const juce::String& path, RecordingInfo& info)
{
    // Taken before reading, so a file changed meanwhile never matches what was read.
    info.identityPerFile = { FileIdentity::of(path) };
    CWaveFile wave(path);
    if (! wave.IsHeaderValid())
        return false;

    if (readCreationText(wave, info))
    {
        parseCreationText(info);
        info.dateTimeText = makeDateTimeText(info.creationTime);
        info.displayDate = makeDisplayDate(info.creationTime);
    }

    info.formatTag = wave.GetFormatTag();
    info.sampleRate = wave.GetSampleRate();
    info.bitsPerSample = wave.GetBitsPerSample();
    info.channels = wave.GetChannels();
    // The block align must equal channels times bytes per sample, for example 14 x 24 / 8 = 42.
    // The byte rate must not be zero, because the duration is divided by it.
    if (! isAcceptedLayout(info.sampleRate, info.channels, info.formatTag, info.bitsPerSample)
        || wave.GetBlockAlign() != info.channels * info.bitsPerSample / 8 || wave.GetAvgBytesPerSec() == 0)
        return false;

    info.markersPerFile = { readMarkers(wave) };
    // Whole frames only: a file cut short may end inside one.
    const std::int64_t frames = wave.GetDataSize() / wave.GetBlockAlign();
    if (frames < 0 || frames > std::numeric_limits<std::uint32_t>::max())
        return false;
    info.totalFrames = static_cast<std::uint32_t>(frames);
    info.dataBytes = frames * wave.GetBlockAlign();
    info.durationSeconds = static_cast<std::uint32_t>(info.dataBytes / wave.GetAvgBytesPerSec());
    // A data size of 1000 bytes with a block align of 6 gives 166 frames and 996 bytes, so such a
    // file counts as cut short.
    info.cutShort = wave.IsDataCutShort() || info.dataBytes != wave.GetDataSize();
    info.framesPerFile = { info.totalFrames };
    info.startFramePerFile = { 0 };
    info.files = { path };
    return true;
}
} // namespace RecordingReader
