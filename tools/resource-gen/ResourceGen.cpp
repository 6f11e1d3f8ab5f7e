// Writes the generated resources into the folder given on the command line:
//   firmware.bin  the console firmware image (opaque, deterministic)
//   fonts.bin     the console font data with its 44-byte header
//   <stem>.mp3    the eight factory jingles, synthesised and encoded with LAME
// Everything is a pure function of this source, so builds are reproducible.

#include <lame/lame.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Sizes of the two binary outputs; kFontBytes includes the header, so the font body is 2811388 -
// 44 = 2811344 bytes.
constexpr std::size_t kFirmwareBytes = 2064384;
constexpr std::size_t kFontBytes = 2811388;
constexpr std::size_t kFontHeaderBytes = 44;
constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A 32-bit xorshift generator (shifts 13, 17, 5). A given seed always yields the same sequence,
// which is what keeps each output identical from run to run.
struct XorShift
{
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, all-ones start and final inversion: the
// same value zlib's crc32 gives. The mask 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in without a branch.
uint32_t crc32(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Stores value least significant byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void putLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// True only if the open, the full write and the close all succeed. Once the file is open, the
// close always runs, and its result counts because buffered bytes can still fail to reach the file
// at close.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Each byte is the top 8 bits of the next generator output; the fixed seed gives the same image on
// every run.
std::vector<uint8_t> makeFirmware()
{
    std::vector<uint8_t> image(kFirmwareBytes);
    XorShift rng{0x4D565846u};
    for (auto& b : image)
        b = uint8_t(rng.next() >> 24);
    return image;
}

// fonts.bin is a 44-byte header followed by a body that starts with the four bytes FNT1, then
// pseudo-random bytes. The body must be complete before the CRC at offset 12 is computed over it.
std::vector<uint8_t> makeFontData()
{
    std::vector<uint8_t> data(kFontBytes, 0);
    uint8_t* body = data.data() + kFontHeaderBytes;
    const std::size_t bodyBytes = kFontBytes - kFontHeaderBytes;
    body[0] = 'F'; body[1] = 'N'; body[2] = 'T'; body[3] = '1';
    XorShift rng{0x464E5431u};
    // Starts at 4 so the four magic bytes are kept.
    for (std::size_t i = 4; i < bodyBytes; ++i)
        body[i] = uint8_t(rng.next() >> 24);

    putLE32(data.data() + 0, uint32_t(kFontBytes));
    putLE32(data.data() + 4, uint32_t(kFontHeaderBytes));
    putLE32(data.data() + 8, uint32_t(bodyBytes));
    // The checksum covers the body only, magic included, and not the header.
    putLE32(data.data() + 12, crc32(body, bodyBytes));
    // Seven values the console reads: format version, font count, glyph
    // count, glyph height, glyph table offset, bitmap offset, reserved.
    const std::array<uint32_t, 7> extra{1, 4, 7000, 24, 64, 65536, 0};
    // Seven values from offset 16: the last one starts at 16 + 4 * 6 = 40 and ends at 44, which
    // fills the header exactly.
    for (std::size_t i = 0; i < extra.size(); ++i)
        putLE32(data.data() + 16 + 4 * i, extra[i]);
    return data;
}

// A note of a jingle: start and length in seconds, frequency, level, timbre.
struct Note
{
    double start, length, hz, level;
    int voice; // 0 soft bell, 1 brass, 2 noise burst, 3 pluck, 4 chirp
};

// t is seconds since the note began. env reaches full level after 5 ms (t * 200 = 1 at t = 0.005)
// and has decayed to exp(-3), about 0.05, at t = length. Voice 2 draws from rng, so its output
// depends on the order of calls. The default voice sweeps its frequency upward under a half-sine
// window.
float voiceSample(const Note& n, double t, XorShift& rng)
{
    const double env = std::exp(-3.0 * t / n.length) * std::min(1.0, t * 200.0);
    const double ph = 2.0 * kPi * n.hz * t;
    switch (n.voice)
    {
        case 0: return float(n.level * env * (std::sin(ph) + 0.3 * std::sin(2.0 * ph) + 0.1 * std::sin(3.0 * ph)));
        case 1: return float(n.level * std::min(1.0, t * 20.0) * std::exp(-t / n.length)
                             * (std::sin(ph) + 0.5 * std::sin(2.0 * ph + 0.3 * std::sin(ph * 0.5)) + 0.25 * std::sin(3.0 * ph)));
        // next() / 4294967295 lies in [0, 1] and is mapped to [-1, 1].
        case 2: return float(n.level * std::exp(-25.0 * t) * ((rng.next() / 4294967295.0) * 2.0 - 1.0));
        case 3: return float(n.level * std::exp(-6.0 * t) * std::sin(ph + 2.0 * std::exp(-8.0 * t) * std::sin(ph * 2.0)));
        default: return float(n.level * std::sin(2.0 * kPi * (n.hz + 900.0 * t) * t) * std::sin(kPi * std::min(1.0, t / n.length)));
    }
}

// Returns interleaved stereo, left then right, seconds * 44100 frames long. Overlapping notes add
// up. Samples past the buffer end are dropped. Afterwards the buffer is scaled so its loudest
// sample is 0.8; an all-silent buffer is left at zero.
std::vector<float> render(const std::vector<Note>& notes, double seconds, uint32_t seed)
{
    std::vector<float> out(std::size_t(seconds * kSampleRate) * 2, 0.0f);
    XorShift rng{seed};
    for (std::size_t k = 0; k < notes.size(); ++k)
    {
        const Note& n = notes[k];
        // Pan follows the note's index and stays within 0.15 to 0.85; note 0 sits in the centre at
        // 0.5.
        const double pan = 0.5 + 0.35 * std::sin(double(k) * 1.7);
        const auto first = std::size_t(n.start * kSampleRate);
        const auto count = std::size_t(n.length * kSampleRate);
        for (std::size_t i = 0; i < count && first + i < out.size() / 2; ++i)
        {
            const float s = voiceSample(n, double(i) / kSampleRate, rng);
            out[2 * (first + i)] += float(s * (1.0 - pan));
            out[2 * (first + i) + 1] += float(s * pan);
        }
    }
    float peak = 0.0f;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : out)
            s *= 0.8f / peak;
    return out;
}

// Note list for jingle 0 to 7, in the same order as the stems in main; any other index gives the
// harp. midi maps note 69 to 440 Hz, with a factor of 2^(1/12) per semitone, so note 60 is about
// 261.63 Hz.
std::vector<Note> jingle(int which)
{
    auto midi = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    std::vector<Note> notes;
    switch (which)
    {
        case 0: // intro/outro: a rising major fanfare over a pad
            for (int i = 0; i < 8; ++i)
                notes.push_back({0.25 * i, 1.2, midi(60 + std::array<int, 8>{0, 4, 7, 12, 7, 12, 16, 19}[std::size_t(i)]), 0.6, 0});
            for (int n : {48, 55, 64})
                notes.push_back({0.0, 6.0, midi(n), 0.25, 1});
            notes.push_back({2.0, 4.0, midi(72), 0.5, 0});
            break;
        case 1: // laughter: quick falling "ha" syllables
            for (int i = 0; i < 10; ++i)
                notes.push_back({0.16 * i, 0.14, midi(70 - i), 0.7, 1});
            break;
        case 2: // applause: a dense field of short noise bursts
            // The 0.003 * (i % 7) term spreads the bursts unevenly. The last one, i = 219, starts
            // at 2.628 + 0.006 = 2.634 s and ends at 2.694 s, inside the 3.5 s given for applause.
            for (int i = 0; i < 220; ++i)
                notes.push_back({0.012 * i + 0.003 * (i % 7), 0.06, 0.0, 0.5, 2});
            break;
        case 3: // sad trombone: four falling brass notes, the last one wobbling
            for (int i = 0; i < 4; ++i)
                notes.push_back({0.45 * i, i == 3 ? 1.4 : 0.4, midi(58 - i), 0.7, 1});
            break;
        case 4: // rim shot: two hits and a cymbal wash
            notes.push_back({0.0, 0.12, midi(76), 0.8, 3});
            notes.push_back({0.18, 0.12, midi(76), 0.8, 3});
            notes.push_back({0.42, 0.6, 0.0, 0.9, 2});
            break;
        case 5: // scary: a low diminished cluster swelling in
            for (int n : {40, 43, 46, 49})
                notes.push_back({0.0, 3.0, midi(n), 0.35, 1});
            notes.push_back({1.0, 2.0, midi(85), 0.2, 0});
            break;
        case 6: // crickets: rapid high chirps in groups
            for (int g = 0; g < 6; ++g)
                for (int i = 0; i < 3; ++i)
                    notes.push_back({0.5 * g + 0.05 * i, 0.035, 4200.0, 0.4, 4});
            break;
        default: // harp: a rolling glissando up and down
            for (int i = 0; i < 14; ++i)
                notes.push_back({0.07 * i, 1.5, midi(60 + std::array<int, 7>{0, 2, 4, 7, 9, 12, 14}[std::size_t(i % 7)] + 12 * (i / 7)), 0.5, 3});
            break;
    }
    return notes;
}

// All LAME settings must come before lame_init_params. Samples are scaled from ±1 to ±32767
// because lame_encode_buffer_float works in the 16-bit range.
bool encodeMp3(const std::vector<float>& interleaved, const std::string& path)
{
    lame_t lame = lame_init();
    if (lame == nullptr)
        return false;
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 160);
    lame_set_quality(lame, 2);
    id3tag_init(lame);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return false;
    }

    const int frames = int(interleaved.size() / 2);
    const auto count = static_cast<std::size_t>(frames);
    std::vector<float> left(count), right(count);
    for (int i = 0; i < frames; ++i)
    {
        left[std::size_t(i)] = interleaved[std::size_t(2 * i)] * 32767.0f;
        right[std::size_t(i)] = interleaved[std::size_t(2 * i + 1)] * 32767.0f;
    }
    // Room for the encoded frames plus 7200 more bytes for what the flush appends.
    std::vector<uint8_t> mp3(std::size_t(1.25 * frames + 7200) + 7200);
    const int bytes = lame_encode_buffer_float(lame, left.data(), right.data(), frames, mp3.data(), int(mp3.size()));
    // The flush runs only when encoding succeeded, and it writes just after the bytes already
    // encoded.
    int tail = bytes >= 0 ? lame_encode_flush(lame, mp3.data() + bytes, int(mp3.size()) - bytes) : -1;
    lame_close(lame);
    if (bytes < 0 || tail < 0)
        return false;
    mp3.resize(std::size_t(bytes + tail));
    return writeFile(path, mp3);
}
} // namespace

// Each file is attempted even after an earlier one fails, because every call comes before && ok.
// The exit status is 1 if any write failed.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: moravox-resource-gen OUTPUT_FOLDER\n");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = writeFile(dir + "/firmware.bin", makeFirmware());
    ok = writeFile(dir + "/fonts.bin", makeFontData()) && ok;

    const char* stems[] = {"intro_outro", "laughter", "applause", "sad_trombone", "rim_shot", "scary", "crickets", "harp"};
    // Render lengths in seconds, by jingle index. Each jingle has its own seed, 0x1234 + i, which
    // affects only noise-burst notes.
    const double lengths[] = {7.0, 2.0, 3.5, 3.2, 1.4, 3.5, 3.0, 2.8};
    for (int i = 0; i < 8; ++i)
        ok = encodeMp3(render(jingle(i), lengths[i], 0x1234u + uint32_t(i)), dir + "/" + stems[i] + ".mp3") && ok;

    if (! ok)
        std::fprintf(stderr, "moravox-resource-gen: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
