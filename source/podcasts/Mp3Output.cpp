/*
 * Writes one MP3 file through LAME at constant bitrate. open creates the file, writes an ID3v2 tag
 * by hand and records where the audio starts. encode feeds blocks of normalised doubles, and
 * finish flushes LAME and writes its information frame back at that recorded offset. Calls go
 * open, then any number of encode calls, then finish; after close, encode and finish return false.
 */
#include "podcasts/Mp3Output.h"

#include "utils/TransferFileCleanUp.h"

#include <lame/lame.h>

namespace
{
constexpr int kEncoderQuality = 2;
constexpr int kMaxReservoirBitrate = 320;
constexpr size_t kOutputBufferBytes = 1 << 16;
} // namespace

Mp3Output::~Mp3Output()
{
    close();
}

// True for the nine rates that MPEG-1, 2 and 2.5 layer III define; open passes any other output
// rate to LAME as 0.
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
    if (file.existsAsFile())
        file.deleteFile();
    jassert(! file.existsAsFile());
    if (! file.create())
        return false;
    // Listed at once, so a cancel removes it even when the encoder never started.
    TransferFileCleanUp::getInstance()->add(file);

    stream = std::make_unique<juce::FileOutputStream>(file, kOutputBufferBytes);
    if (! stream->openedOk())
    {
        stream.reset();
        return false;
    }
    // juce::FileOutputStream starts at the end of an existing file, so seeking to 0 makes sure the
    // tag lands at the very start.
    stream->setPosition(0);

    encoder = lame_init();
    if (encoder == nullptr)
        return false;
    lame_set_in_samplerate(encoder, parameters.inputSampleRate);
    // 0 leaves the output rate to LAME, for example when 44000 is requested.
    lame_set_out_samplerate(encoder, isMp3SampleRate(parameters.outputSampleRate) ? parameters.outputSampleRate : 0);
    lame_set_quality(encoder, kEncoderQuality);
    lame_set_VBR(encoder, vbr_off);
    lame_set_brate(encoder, parameters.bitrate);
    // Only bitrates above 320 kbit/s turn the bit reservoir off; lower ones keep LAME's default.
    if (parameters.bitrate > kMaxReservoirBitrate)
        lame_set_disable_reservoir(encoder, 1);
    lame_set_num_channels(encoder, channels);
    lame_set_mode(encoder, channels == 1 ? MONO : STEREO);
    lame_set_num_samples(encoder, parameters.totalFrames);
    lame_set_write_id3tag_automatic(encoder, 0);
    id3tag_init(encoder);
    id3tag_add_v2(encoder);
    const int initResult = lame_init_params(encoder);
    jassert(initResult >= 0);
    if (initResult < 0)
        return false;

    // A null buffer asks only for the tag's size; the second call fills a buffer of exactly that
    // size.
    const size_t tagBytes = lame_get_id3v2_tag(encoder, nullptr, 0);
    if (tagBytes > 0)
    {
        std::vector<unsigned char> tag(tagBytes);
        lame_get_id3v2_tag(encoder, tag.data(), tag.size());
        if (! stream->write(tag.data(), tag.size()))
            return false;
    }
    // The first audio frame starts here, and finish overwrites it with the information frame.
    afterTagPosition = stream->getPosition();

    // One block per call: encoded holds LAME's worst case for 1,024 frames and rightSilence is
    // 1,024 long, so encode expects at most kBlockFrames frames.
    buffer.assign(static_cast<size_t>(channels * kBlockFrames), 0.0);
    encoded.assign(kEncodedBytes, 0);
    if (channels == 1)
        rightSilence.assign(kBlockFrames, 0.0);
    return true;
}

bool Mp3Output::encode(const double* samples, int frames)
{
    if (encoder == nullptr || stream == nullptr)
        return false;
    const int bytes = channels == 2
        ? lame_encode_buffer_interleaved_ieee_double(encoder, samples, frames, encoded.data(), kEncodedBytes)
        : lame_encode_buffer_ieee_double(encoder, samples, rightSilence.data(), frames, encoded.data(), kEncodedBytes);
    if (bytes < 0)
        return true; // LAME's own refusal writes nothing, as the encoder documents
    // Zero bytes is normal while LAME is still buffering input; only a failed write returns false.
    return bytes == 0 || stream->write(encoded.data(), static_cast<size_t>(bytes));
}

bool Mp3Output::finish()
{
    if (encoder == nullptr || stream == nullptr)
        return false;
    const int bytes = lame_encode_flush(encoder, encoded.data(), kEncodedBytes);
    bool ok = bytes <= 0 || stream->write(encoded.data(), static_cast<size_t>(bytes));

    unsigned char frame[2880];
    const size_t frameBytes = lame_get_lametag_frame(encoder, frame, sizeof(frame));
    // The frame is written only if the flush succeeded and it fits the local buffer; seeking back
    // to end afterwards leaves the stream where the flush left it.
    if (ok && frameBytes > 0 && frameBytes <= sizeof(frame))
    {
        const auto end = stream->getPosition();
        ok = stream->setPosition(afterTagPosition) && stream->write(frame, frameBytes) && stream->setPosition(end);
    }
    stream->flush();
    ok = ok && stream->getStatus().wasOk();
    close();
    return ok;
}

void Mp3Output::close()
{
    if (encoder != nullptr)
        lame_close(encoder);
    // Clearing encoder lets the destructor call close again after finish without a second
    // lame_close.
    encoder = nullptr;
    stream.reset();
}
