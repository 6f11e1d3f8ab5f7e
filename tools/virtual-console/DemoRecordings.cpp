/*
 * Builds the four recordings of the demo card from scripted conversations. writeCard calls
 * recordingOf for each script. recordingOf runs perform, which speaks each line with espeak-ng (or
 * murmur when espeak-ng gives nothing), lays the lines on the host and guest tracks, and adds the
 * factory jingles and applause to the two music tracks. levelGain then measures the stereo mix
 * with libebur128 to choose one gain. samplesOf wraps the Session in a closure that CardFixture
 * calls per channel and frame. The Session is held by a shared_ptr to const, so the closure keeps
 * it alive after recordingOf returns.
 */
#include "DemoRecordings.h"

#include "podcasts/CardFixtureWriter.h"
#include "soundboard/FactorySounds.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/TarvikAudioFormatManager.h"

#include <ebur128.h>

#include <cmath>

namespace
{
// Every track runs at 48 kHz; clip positions and markers are frame indices at this rate. For
// example, kGapSeconds is 16800 frames.
constexpr int kRate = 48000;
constexpr double kGapSeconds = 0.35;
constexpr double kTopicGapSeconds = 0.8;
// Speech and music before the whole mix is brought to kMixLoudness.
constexpr double kSpeechRmsDb = -20.0;
// The bed sits 16 dB below the jingle (kBedDb - kJinglePeakDb), a gain of about 0.158.
constexpr double kJinglePeakDb = -6.0;
constexpr double kBedDb = -22.0; // the music bed under speech, below the jingle
// Headroom a recording keeps, whatever the loudness asks for.
constexpr double kMaxPeakDb = -1.0;
// An open microphone nobody speaks into: the room, far down.
constexpr double kRoomNoiseDb = -72.0;
// A line whose espeak-ng run takes longer than this is voiced with murmur instead.
constexpr int kSpeechTimeoutMs = 20000;

using Mono = std::vector<float>;

enum Speaker
{
    host,
    guest
};

struct Line
{
    Speaker speaker;
    const char* text;
    bool newTopic = false; // a marker goes where this line starts
};

// seconds sets the length of every track. Lines that no longer fit before the speech end are
// dropped.
struct Script
{
    double seconds;
    double introSeconds; // the jingle alone before the first line; 0 for none
    bool bedUnderSpeech;
    bool outro;           // the jingle again at the end
    double applauseAt;    // seconds, < 0 for none
    std::vector<Line> lines;
};

// One recording's sources before they are panned and mixed.
struct Session
{
    // All four tracks have the same length, script.seconds * kRate. markers holds the start frames
    // of the lines that open a new topic.
    Mono hostMic, guestMic, musicLeft, musicRight;
    std::vector<std::uint32_t> markers;
};

// Decodes the whole stream in 4096-frame blocks and keeps one channel. A channel past the last one
// is clamped, so asking a mono file for channel 1 returns channel 0. Any open or read failure
// returns an empty clip, which callers treat as no audio.
Mono readAll(std::unique_ptr<juce::AudioFormatReader> reader, int channel)
{
    if (reader == nullptr)
        return {};
    ConsoleSoundSource source(std::move(reader));
    if (! source.open() || source.getNumChannels() <= 0)
        return {};
    const int channels = source.getNumChannels();
    const auto frames = source.getOutputFrames();
    Mono out;
    out.reserve(size_t(frames));
    std::vector<float> block(size_t(4096 * channels));
    for (juce::int64 at = 0; at < frames; at += 4096)
    {
        const int count = int(juce::jmin(juce::int64(4096), frames - at));
        if (! source.readFloatFrames(count, block.data()))
            return {};
        for (int f = 0; f < count; ++f)
            out.push_back(block[size_t(f * channels + juce::jmin(channel, channels - 1))]);
    }
    return out;
}

// 10 log10 of the mean square equals 20 log10 of the RMS; a full-scale sine gives about -3 dB.
// Empty or all-zero clips give -200.
double rmsDb(const Mono& clip)
{
    double sum = 0.0;
    for (auto s : clip)
        sum += double(s) * s;
    return clip.empty() || sum <= 0.0 ? -200.0 : 10.0 * std::log10(sum / double(clip.size()));
}

// Gains at or below -200 dB come out as zero, so silence stays silent.
void scaleTo(Mono& clip, double gainDb)
{
    const auto gain = float(juce::Decibels::decibelsToGain(gainDb, -200.0));
    for (auto& s : clip)
        s *= gain;
}

// The synthesiser pads each line with silence; the script sets the pauses itself.
void trimSilence(Mono& clip)
{
    // 0.003 is about -50 dBFS. keep leaves 30 ms (1440 frames) of the quiet edge on each side. A
    // clip quiet throughout is left untouched.
    constexpr float kThreshold = 0.003f;
    const auto keep = size_t(0.03 * kRate);
    size_t first = 0, last = clip.size();
    while (first < last && std::abs(clip[first]) < kThreshold)
        ++first;
    while (last > first && std::abs(clip[last - 1]) < kThreshold)
        --last;
    if (first >= last)
        return;
    first = first > keep ? first - keep : 0;
    last = juce::jmin(clip.size(), last + keep);
    clip = Mono(clip.begin() + std::ptrdiff_t(first), clip.begin() + std::ptrdiff_t(last));
}

// When espeak-ng is missing: a voiced murmur with the line's length and rhythm, so the card still speaks in shape.
Mono murmur(const juce::String& text, Speaker speaker)
{
    // 65 ms per character, so 20 characters last 1.3 s (62400 frames). The envelope |sin(4.5 pi
    // t)| peaks nine times a second. The 24 harmonics fall off as 1/k and are lowered further the
    // farther they lie from 700 Hz.
    const double f0 = speaker == host ? 115.0 : 195.0;
    Mono out(size_t(text.length() * 0.065 * kRate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = double(i) / kRate;
        const double syllable = std::abs(std::sin(juce::MathConstants<double>::pi * 4.5 * t));
        double v = 0.0;
        for (int k = 1; k <= 24; ++k)
            v += std::sin(2.0 * juce::MathConstants<double>::pi * k * f0 * t) / (k * (1.0 + std::abs(k * f0 - 700.0) / 400.0));
        out[i] = float(0.3 * syllable * v);
    }
    return out;
}

// The host speaks en-us at 165 words a minute, the guest en-gb+f3 at 155. The process must start,
// finish within 20 s and exit with 0. Otherwise, or if the WAV reads as empty, the line is
// murmured.
Mono speak(const juce::String& text, Speaker speaker)
{
    const juce::TemporaryFile wav(".wav");
    juce::ChildProcess espeak;
    const juce::StringArray command { "espeak-ng", "-v", speaker == host ? "en-us" : "en-gb+f3", "-s",
                                      speaker == host ? "165" : "155", "-w", wav.getFile().getFullPathName(), text };
    Mono clip;
    if (espeak.start(command, 0) && espeak.waitForProcessToFinish(kSpeechTimeoutMs) && espeak.getExitCode() == 0)
        clip = readAll(std::unique_ptr<juce::AudioFormatReader>(
                           TarvikAudioFormatManager::getInstance()->getManager().createReaderFor(wav.getFile())),
                       0);
    if (clip.empty())
        clip = murmur(text, speaker);
    trimSilence(clip);
    // Trimming first keeps the padding out of the measurement. The clip is then brought to -20 dB
    // RMS: a clip at -32 dB gets +12 dB.
    scaleTo(clip, kSpeechRmsDb - rmsDb(clip));
    return clip;
}

// The factory sound by its file stem, at 48 kHz: left and right.
std::pair<Mono, Mono> factorySound(const char* stem)
{
    // Each channel gets a fresh reader, because readAll consumes the one it is given. Both
    // channels share one gain, so the louder side peaks at -6 dB and the balance stays the same.
    // For a peak of 0.8 (-1.94 dB) the gain is -4.06 dB. An unknown stem returns two empty clips.
    for (const auto& sound : factorySounds())
    {
        if (juce::String(sound.stem) != stem)
            continue;
        auto reader = [&sound]
        {
            return std::unique_ptr<juce::AudioFormatReader>(TarvikAudioFormatManager::getInstance()->getManager().createReaderFor(
                std::make_unique<juce::MemoryInputStream>(sound.data, size_t(sound.size), false)));
        };
        auto left = readAll(reader(), 0);
        auto right = readAll(reader(), 1);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size() && i < right.size(); ++i)
            peak = juce::jmax(peak, std::abs(left[i]), std::abs(right[i]));
        if (peak > 0.0f)
        {
            const double gainDb = kJinglePeakDb - juce::Decibels::gainToDecibels(double(peak));
            scaleTo(left, gainDb);
            scaleTo(right, gainDb);
        }
        return { left, right };
    }
    return {};
}

// Adds clip at frame `at` with a gain, fading in and out over `fade` frames; stops at the track's end.
void place(Mono& track, const Mono& clip, size_t at, float gain, size_t length, size_t fade)
{
    // The ramp is the smaller of i / fade and (length - i) / fade. With fade 19200 and length
    // 48000, the clip reaches full level after 0.4 s and falls over the last 0.4 s. Clips add to
    // the track rather than replace it.
    length = juce::jmin(length, clip.size());
    for (size_t i = 0; i < length && at + i < track.size(); ++i)
    {
        float ramp = 1.0f;
        if (fade > 0)
            ramp = juce::jmin(1.0f, float(i) / float(fade), float(length - i) / float(fade));
        track[at + i] += gain * ramp * clip[i];
    }
}

// The intro jingle starts at frame 0, and speech begins 0.2 s before the intro ends. For
// kInterview that is 1.4 s = 67200 frames, so speech starts at 57600. The outro keeps up to 3 s at
// the end, and speech must stop 0.3 s before it (or before the end when there is no outro). Lines
// follow one another. A new topic adds 0.45 s to the gap, except on the first line.
Session perform(const Script& script)
{
    const auto frames = size_t(script.seconds * kRate);
    Session session;
    session.hostMic.assign(frames, 0.0f);
    session.guestMic.assign(frames, 0.0f);
    session.musicLeft.assign(frames, 0.0f);
    session.musicRight.assign(frames, 0.0f);
    const auto jingle = factorySound("intro_outro");
    const auto fade = size_t(0.4 * kRate);

    size_t at = 0;
    if (script.introSeconds > 0.0)
    {
        const auto length = size_t(script.introSeconds * kRate);
        place(session.musicLeft, jingle.first, 0, 1.0f, length, fade);
        place(session.musicRight, jingle.second, 0, 1.0f, length, fade);
        at = length - size_t(0.2 * kRate);
    }
    const size_t outroFrames = script.outro ? juce::jmin(jingle.first.size(), size_t(3 * kRate)) : 0;
    const size_t speechEnd = frames - outroFrames - size_t(0.3 * kRate);
    const size_t speechStart = at;

    for (const auto& line : script.lines)
    {
        if (line.newTopic && at > speechStart)
            at += size_t((kTopicGapSeconds - kGapSeconds) * kRate);
        const auto clip = speak(line.text, line.speaker);
        // Once a line would cross speechEnd, it and every later line are left out, so markers only
        // mark lines that were placed.
        if (at + clip.size() > speechEnd)
            break;
        if (line.newTopic)
            session.markers.push_back(std::uint32_t(at));
        place(line.speaker == host ? session.hostMic : session.guestMic, clip, at, 1.0f, clip.size(), 0);
        at += clip.size() + size_t(kGapSeconds * kRate);
    }

    // The jingle repeats from speechStart to speechEnd, each repeat starting fade frames before
    // the last one ends, so the fades overlap into crossfades. The size check keeps the step, size
    // - fade, greater than fade.
    if (script.bedUnderSpeech && jingle.first.size() > 2 * fade)
    {
        const auto bedGain = float(juce::Decibels::decibelsToGain(kBedDb - kJinglePeakDb));
        for (size_t start = speechStart; start < speechEnd; start += jingle.first.size() - fade)
        {
            const auto length = juce::jmin(jingle.first.size(), speechEnd - start);
            place(session.musicLeft, jingle.first, start, bedGain, length, fade);
            place(session.musicRight, jingle.second, start, bedGain, length, fade);
        }
    }
    if (outroFrames > 0)
    {
        place(session.musicLeft, jingle.first, frames - outroFrames, 1.0f, outroFrames, fade);
        place(session.musicRight, jingle.second, frames - outroFrames, 1.0f, outroFrames, fade);
    }
    // Applause runs from applauseAt to the end of the recording at 0.7 gain.
    if (script.applauseAt >= 0.0)
    {
        const auto applause = factorySound("applause");
        const auto start = size_t(script.applauseAt * kRate);
        const auto length = frames > start ? frames - start : 0;
        place(session.musicLeft, applause.first, start, 0.7f, length, fade);
        place(session.musicRight, applause.second, start, 0.7f, length, fade);
    }
    return session;
}

// The host a little left, the guest a little right, the music in stereo.
float mixSample(const Session& s, int side, size_t frame)
{
    // Side 0 is left. The host is at 0.85 on the left and 0.53 on the right, the guest the other
    // way round. Music is added unchanged to its own side.
    constexpr float near = 0.85f, far = 0.53f;
    const float hostGain = side == 0 ? near : far;
    const float guestGain = side == 0 ? far : near;
    return hostGain * s.hostMic[frame] + guestGain * s.guestMic[frame] + (side == 0 ? s.musicLeft : s.musicRight)[frame];
}

// The gain that brings the stereo mix to kMixLoudness, lowered where a peak would pass kMaxPeakDb.
double levelGain(const Session& s)
{
    // Feeds the mix to libebur128 in 0.1 s blocks to get integrated loudness and the sample peak.
    // The gain is the smaller of the two dB corrections: if loudness needs +8 dB but the peak is
    // at -5 dBFS, only +4 dB is applied. A failed or non-finite measure, as silence gives, leaves
    // unity gain.
    auto* meter = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (meter == nullptr)
        return 1.0;
    constexpr size_t kBlock = 4800;
    std::vector<float> block(2 * kBlock);
    const size_t frames = s.hostMic.size();
    for (size_t start = 0; start < frames; start += kBlock)
    {
        const size_t count = juce::jmin(kBlock, frames - start);
        for (size_t f = 0; f < count; ++f)
        {
            block[2 * f] = mixSample(s, 0, start + f);
            block[2 * f + 1] = mixSample(s, 1, start + f);
        }
        ebur128_add_frames_float(meter, block.data(), count);
    }
    double loudness = 0.0, left = 0.0, right = 0.0;
    const bool measured = ebur128_loudness_global(meter, &loudness) == EBUR128_SUCCESS && std::isfinite(loudness)
                          && ebur128_sample_peak(meter, 0, &left) == EBUR128_SUCCESS
                          && ebur128_sample_peak(meter, 1, &right) == EBUR128_SUCCESS;
    // The meter is destroyed before either return path.
    ebur128_destroy(&meter);
    if (! measured)
        return 1.0;
    // The 1e-9 floor keeps the decibel conversion away from zero.
    const double peakDb = juce::Decibels::gainToDecibels(juce::jmax(left, right, 1.0e-9));
    return juce::Decibels::decibelsToGain(juce::jmin(DemoRecordings::kMixLoudness - loudness, kMaxPeakDb - peakDb));
}

// A hash of frame and channel, so each noise sample is the same whatever order CardFixture reads
// frames in.
std::uint32_t noise(std::uint32_t frame, int channel)
{
    auto h = frame * 2654435761u ^ std::uint32_t(channel) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// The sample source of a recording: stereo mix, or the console's 14 tracks
// (mix, four microphones, USB, phone, Bluetooth, sounds).
std::function<double(int, std::uint32_t)> samplesOf(std::shared_ptr<const Session> session, double gain, int channels)
{
    // Stereo recordings, and channels 0 and 1 of the 14-track layout, get the mix. Channels 2 and
    // 3 are the host and guest mics, 4 and 5 open mics carrying only room noise at -72 dB (not
    // scaled by gain), 12 and 13 the music; the rest are silent. Frames past the end read as 0.
    const auto roomNoise = juce::Decibels::decibelsToGain(kRoomNoiseDb);
    return [session, gain, channels, roomNoise](int channel, std::uint32_t frame) -> double
    {
        const auto& s = *session;
        if (frame >= s.hostMic.size())
            return 0.0;
        if (channels == 2 || channel < 2)
            return gain * mixSample(s, channel, frame);
        switch (channel)
        {
            case 2: return gain * s.hostMic[frame];
            case 3: return gain * s.guestMic[frame];
            case 4:
            // The hash divided by 2^31, minus 1, falls in [-1, 1).
            case 5: return roomNoise * (double(noise(frame, channel)) / 2147483648.0 - 1.0);
            case 12: return gain * s.musicLeft[frame];
            case 13: return gain * s.musicRight[frame];
            default: return 0.0;
        }
    };
}

// perform runs once per recording; the frame count and markers also come back through the
// out-parameters for writeSplitRecording.
CardFixture::Recording recordingOf(const Script& script, int channels, std::uint32_t& framesOut,
                                   std::vector<std::uint32_t>& markersOut)
{
    auto session = std::make_shared<const Session>(perform(script));
    CardFixture::Recording r;
    r.channels = channels;
    r.frames = std::uint32_t(session->hostMic.size());
    r.markers = session->markers;
    r.samples = samplesOf(session, levelGain(*session), channels);
    framesOut = r.frames;
    markersOut = session->markers;
    return r;
}

// Fields in order: total seconds, intro seconds, music bed under speech, outro, applause start,
// lines.
const Script kInterview { 12.0, 1.4, false, false, -1.0,
                          { { host, "Welcome to Kitchen Table Radio." },
                            { guest, "Glad to be here." },
                            { host, "Your first microphone?", true },
                            { guest, "A cheap one. Great sound." },
                            { host, "Next week: headphones.", true } } };

const Script kLonger { 50.0, 2.5, true, false, -1.0,
                       { { host, "This is the Saturday garden hour, recorded on the balcony." },
                         { host, "Tomatoes first. Mine finally turned red this week, after a very slow start." },
                         { guest, "Did you move them into the sun?" },
                         { host, "I did, and I stopped watering them every single day." },
                         { guest, "That is usually the trick. They like to dry out a little." },
                         { host, "Now to the questions from our listeners.", true },
                         { guest, "The first one asks how deep a pot for basil should be." },
                         { host, "About twenty centimetres is plenty, with good drainage at the bottom." },
                         { guest, "And the second asks about slugs." },
                         { host, "Copper tape around the pot. It works better than you would think." } } };

// Applause starts at 15.5 s and fills the last 2.5 s of the 18 s recording.
const Script kSession { 18.0, 2.0, false, false, 15.5,
                        { { host, "Good evening, and welcome to the session." },
                          { guest, "Evening, everyone.", true },
                          { host, "Tonight we play the quiz.", true },
                          { guest, "I am ready. Ask me anything." },
                          { host, "Thank you all for listening!", true } } };

const Script kShow { 95.0, 4.0, true, true, -1.0,
                     { { host, "Hello and welcome to Morning Commute, the show for people on their way to work." },
                       { guest, "Good morning. It is a grey one today." },
                       { host, "First up, the news from our town.", true },
                       { guest, "The new bridge opens on Monday, two months later than planned." },
                       { host, "Two months late, but it is finally finished." },
                       { guest, "The bus routes change on the same day, so check the timetable before you leave." },
                       { host, "Good advice. Now, the weather.", true },
                       { guest, "Rain this morning, clearing in the afternoon, and a warm weekend ahead." },
                       { host, "Perfect for a walk by the river." },
                       { guest, "Or for staying in with a good podcast." },
                       { host, "Time for our book corner.", true },
                       { guest, "This week I read a novel about a lighthouse keeper on a tiny island." },
                       { host, "Did you like it?" },
                       { guest, "Very much. It is quiet and slow, and the ending surprised me." },
                       { host, "I will put it on my list. What is next on yours?" },
                       { guest, "A cookbook, believe it or not. Soups, all winter long." },
                       { host, "That is all for today.", true },
                       { guest, "Thanks for riding along with us." },
                       { host, "See you tomorrow morning. Drive safely." } } };
} // namespace

namespace DemoRecordings
{
// Writes the four recordings in order and stops with false at the first failure. The frames and
// markers passed to writeSplitRecording come from the recordingOf call just before it.
bool writeCard(const juce::File& folder)
{
    std::uint32_t frames = 0;
    std::vector<std::uint32_t> markers;

    auto interview = recordingOf(kInterview, 2, frames, markers);
    interview.day = 8;
    interview.hour = 9;
    interview.minute = 30;
    if (! CardFixture::writeRecording(folder.getChildFile("REC0001A.WAV"), interview))
        return false;

    auto longer = recordingOf(kLonger, 2, frames, markers);
    longer.day = 9;
    longer.hour = 18;
    longer.floatSamples = true;
    longer.bitsPerSample = 32;
    if (! CardFixture::writeRecording(folder.getChildFile("REC0002A.WAV"), longer))
        return false;

    // The console starts a new file every third of this session.
    auto session = recordingOf(kSession, 14, frames, markers);
    session.day = 10;
    session.hour = 20;
    session.minute = 5;
    // 18 s gives 864000 frames, so each of the three files holds 288000; anything other than three
    // written parts counts as failure.
    if (CardFixture::writeSplitRecording(folder, "REC0003", session, frames, frames / 3, markers).size() != 3)
        return false;

    auto show = recordingOf(kShow, 2, frames, markers);
    show.day = 11;
    show.hour = 7;
    show.minute = 15;
    return CardFixture::writeRecording(folder.getChildFile("REC0004A.WAV"), show);
}
} // namespace DemoRecordings
