/*
 * These tests cover loudness normalisation, the limiter, multi-track MP3 output and the export
 * options model. Most tests write a synthetic 24-bit stereo recording, export it through
 * PodcastExport::exportRecording with settings copied from a named preset, and check the
 * LoudnessResult figures and the written samples. ffmpeg and ffprobe checks run only where those
 * tools are installed. The ExportOptions tests also go through the shared Settings instance and
 * put the built-in options back when they finish.
 */
#include "ExportTestSupport.h"

#include "podcasts/ExportOptions.h"

#include <cmath>

using namespace ExportTest;

namespace
{
// This is 2^23 − 1, the largest positive 24-bit sample value.
constexpr double kFullScale = 8388607.0;

// A stereo 997 Hz tone written sample by sample, louder from burstStart for burstFrames.
RecordingInfo writeStereo(const juce::File& file, std::uint32_t frames, double sineDb, int burstStart = -1,
                          int burstFrames = 0, double burstDb = 0.0)
{
    file.create();
    {
        // The file is 48 kHz, two channels, 24 bits. The writer's block closes before
        // readRecordingInfo reads the file back.
        CWaveFile writer(file.getFullPathName(), FourCC::riff, 48000, 2, 24);
        writer.CreateChunk(FourCC::data);
        const double amplitude = std::pow(10.0, sineDb / 20.0);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            const int at = static_cast<int>(i);
            // A negative burstStart turns the burst off, so the whole file stays at sineDb.
            const bool inBurst = burstStart >= 0 && at >= burstStart && at < burstStart + burstFrames;
            const double level = inBurst ? std::pow(10.0, burstDb / 20.0) : amplitude;
            const double v = level * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * i / 48000.0);
            // For example, at −26 dB the amplitude is about 0.0501, giving a peak near 420,400 of
            // 8,388,607.
            const auto s = static_cast<std::int32_t>(std::lround(v * kFullScale));
            // Each frame is the same sample written twice, little-endian in three bytes, so left
            // and right are identical.
            const std::uint8_t bytes[6] = { std::uint8_t(s), std::uint8_t(s >> 8), std::uint8_t(s >> 16),
                                            std::uint8_t(s), std::uint8_t(s >> 8), std::uint8_t(s >> 16) };
            writer.Write(bytes, 6);
        }
    }
    RecordingInfo info;
    EXPECT_TRUE(RecordingReader::readRecordingInfo(file.getFullPathName(), info));
    return info;
}

std::int32_t sampleAt(const juce::MemoryBlock& data, size_t index)
{
    // index counts samples, so frame f's left sample is at 2f. The three bytes fill the top of an
    // int32, which keeps the sign; shifting right by 8 gives the 24-bit value.
    const auto* s = static_cast<const std::uint8_t*>(data.getData()) + index * 3;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 | static_cast<std::uint32_t>(s[1]) << 16
                                     | static_cast<std::uint32_t>(s[2]) << 24);
}

// The preset is chosen by name, and its format, loudness target, MP3 bitrate and MP3 sample rate
// are copied into plain ExportSettings.
ExportSettings presetSettings(const juce::String& platform)
{
    ExportOptions options;
    options.currentPlatformIndex = options.findPlatformIndex(platform);
    ExportSettings settings;
    settings.format = options.getFormat();
    settings.loudnessTarget = options.getLoudnessTarget();
    settings.mp3Bitrate = options.getMp3Settings().first;
    settings.mp3SampleRate = options.getMp3Settings().second;
    return settings;
}
} // namespace

TEST(Loudness, SpotifyNormalisesTheMixWithoutLimiter)
{
    const auto folder = TestSupport::makeTempFolder("loud-spotify");
    const auto recording = writeStereo(folder.getChildFile("src.wav"), 480000, -26.0);
    const auto out = folder.getChildFile("out");
    out.createDirectory();

    LoudnessResult result;
    int progressCalls = 0;
    ExportControl control;
    control.progress = [&progressCalls](float) { ++progressCalls; };
    ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "S", presetSettings("Spotify"), control, &result));
    // 469 is 480000 divided by 1024, rounded up. Both the measuring pass and the writing pass
    // report that many times.
    EXPECT_EQ(progressCalls, 2 * 469) << "one measuring pass, one writing pass";
    EXPECT_NEAR(result.integratedLoudness, -26.0, 1.0);
    // The gain is exactly the −14 target minus the measured loudness.
    EXPECT_NEAR(result.gain, -14.0 - result.integratedLoudness, 1e-9);
    EXPECT_FALSE(result.limiterUsed) << "gain + peak stays under -1 dBTP";

    const auto file = out.getChildFile("S.wav");
    const auto source = dataBytes(juce::File(recording.files[0]));
    const auto data = dataBytes(file);
    const double g = std::pow(10.0, result.gain / 20.0);
    // The step of 4099 is odd, so checks alternate between channels across the 960000 samples.
    // Each written sample must equal the source scaled by the gain, compared as 24-bit values.
    for (size_t i = 0; i < 960000; i += 4099)
    {
        EXPECT_EQ(sampleAt(data, i) >> 8, static_cast<std::int32_t>(sampleAt(source, i) * g) >> 8) << i;
    }

    if (haveProgram("ffmpeg"))
    {
        EXPECT_NEAR(ffmpegLoudness(file), -14.0, 0.5);
    }
}

TEST(Loudness, LoudPeakBringsInTheLimiter)
{
    const auto folder = TestSupport::makeTempFolder("loud-limit");
    // A quiet −30 dB tone carries a 2400-frame burst at −3 dB starting at frame 120000. The gain
    // to the target pushes that burst over the ceiling.
    const auto recording = writeStereo(folder.getChildFile("src.wav"), 240000, -30.0, 120000, 2400, -3.0);
    const auto out = folder.getChildFile("out");
    out.createDirectory();

    auto settings = presetSettings("Anchor");
    settings.format = ExportOptions::formatWav;
    LoudnessResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "L", settings, {}, &result));
    EXPECT_NEAR(result.peak, -3.0, 0.5);
    EXPECT_TRUE(result.limiterUsed);

    const auto data = dataBytes(out.getChildFile("L.wav"));
    // The output is 240000 frames × 2 channels × 3 bytes, the same length as the input despite the
    // lookahead.
    ASSERT_EQ(data.getSize(), 240000u * 6u);
    for (size_t i = 0; i < 64; ++i)
    {
        // The first 64 samples are the first 32 frames of both channels.
        EXPECT_EQ(sampleAt(data, i), 0) << "32 frames of lookahead silence first";
    }
    // Once the limiter has settled on the loud burst, it sits at the -1 dB ceiling.
    std::int64_t largest = 0;
    // The window starts 480 frames after the burst reaches the output, which is 32 frames late,
    // and ends where the burst ends. Only the left channel is read.
    for (size_t frame = 120000 + 32 + 480; frame < 122400 + 32; ++frame)
        largest = std::max<std::int64_t>(largest, std::abs(static_cast<std::int64_t>(sampleAt(data, 2 * frame) >> 8)));
    EXPECT_NEAR(20.0 * std::log10(static_cast<double>(largest) / kFullScale), -1.0, 0.5);
}

TEST(Loudness, OffMeansNoMeasuringAndSilenceMeansNoGain)
{
    const auto folder = TestSupport::makeTempFolder("loud-off");
    // A −200 dB amplitude rounds every sample to zero, so the recording is pure silence.
    const auto recording = writeStereo(folder.getChildFile("src.wav"), 48000, -200.0);
    auto settings = presetSettings("Custom");
    settings.format = ExportOptions::formatWav;
    // A target of 1 stands for no normalisation, as the out-of-range preset case below also shows.
    settings.loudnessTarget = 1;
    LoudnessResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(folder, recording, "off", settings, {}, &result));
    EXPECT_FALSE(result.measured);

    settings.loudnessTarget = -16;
    LoudnessResult silent;
    ASSERT_TRUE(PodcastExport::exportRecording(folder, recording, "silent", settings, {}, &silent));
    EXPECT_TRUE(silent.measured);
    EXPECT_TRUE(std::isinf(silent.integratedLoudness));
    EXPECT_EQ(silent.gain, 0.0);
    // With no gain, the silent export's audio bytes must equal the source's.
    EXPECT_TRUE(dataBytes(folder.getChildFile("silent.wav")) == dataBytes(juce::File(recording.files[0])));
}

TEST(Limiter, CoefficientsParametersAndDelay)
{
    // This is the expected coefficient for a 0.1 ms attack at 48 kHz.
    EXPECT_NEAR(LimiterDspProcess::attackCoefficient(0.0001f, 48000.0f), 0.616f, 0.001f);

    LimiterStereoDspProcess limiter(48000.0);
    EXPECT_FLOAT_EQ(limiter.getParameter(LimiterDspProcess::threshold), 0.5f);
    EXPECT_FLOAT_EQ(limiter.getParameter(LimiterDspProcess::outputLevel), 1.0f);
    EXPECT_FLOAT_EQ(limiter.getParameter(7), 0.0f);
    // Attack is set to 1 to check the round trip, then back to 0 for the processing below.
    limiter.setParameter(LimiterDspProcess::attack, 1.0f);
    EXPECT_FLOAT_EQ(limiter.getParameter(LimiterDspProcess::attack), 1.0f);
    limiter.setParameter(LimiterDspProcess::attack, 0.0f);

    // Under the ceiling the signal only moves 32 frames later.
    std::vector<double> frames(2 * 200);
    // A 0.25-amplitude tone stays under the ceiling. The first 32 output frames are zero, and the
    // rest are the input moved 32 frames later.
    for (size_t i = 0; i < 200; ++i)
        frames[2 * i] = frames[2 * i + 1] = 0.25 * std::sin(0.05 * static_cast<double>(i));
    const auto input = frames;
    limiter.processStereo(frames.data(), 200);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(frames[2 * i], 0.0);
    for (size_t i = 32; i < 200; ++i)
        EXPECT_NEAR(frames[2 * i], input[2 * (i - 32)], 1e-6);

    // A full-scale tone settles at the ceiling.
    LimiterStereoDspProcess loud(48000.0);
    std::vector<double> tone(2 * 48000);
    for (size_t i = 0; i < 48000; ++i)
        tone[2 * i] = tone[2 * i + 1] = std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * static_cast<double>(i) / 48000.0);
    loud.processStereo(tone.data(), 48000);
    double peak = 0.0;
    // Only the second half-second is measured, so the limiter has settled before the peak is
    // taken.
    for (size_t i = 2 * 24000; i < tone.size(); ++i)
        peak = std::max(peak, std::abs(tone[i]));
    EXPECT_NEAR(20.0 * std::log10(peak), -1.0, 0.3);
}

TEST(Mp3Export, NineFilesWithTheirChannelsRateAndLength)
{
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("mp3-multi");
    CardFixture::Recording r;
    r.channels = 14;
    r.signal = CardFixture::Signal::sine;
    r.levelDb = -20.0;
    r.frames = 48000 * 5;
    // A 14-channel, 5-second −20 dB sine is exported. trackLayout(14) then gives each expected
    // file's suffix and channel count.
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("M.WAV"), r));
    const auto recordings = discover(root);
    ASSERT_EQ(recordings.size(), 1u);
    const auto out = root.getChildFile("out");
    out.createDirectory();

    auto settings = presetSettings("Anchor"); // MP3 128 kbit/s, -16 LUFS
    LoudnessResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(out, recordings[0], "M", settings, {}, &result));
    EXPECT_TRUE(result.measured);

    for (const auto& track : PodcastExport::trackLayout(14))
    {
        const auto file = out.getChildFile(juce::String("M") + track.suffix + ".mp3");
        ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        const auto text = juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), 200);
        // Every file must start with an ID3 tag. Within its first 2000 bytes it must hold an Info
        // or Xing frame and the text LAME.
        EXPECT_TRUE(bytes.getSize() > 10 && std::memcmp(bytes.getData(), "ID3", 3) == 0) << "ID3v2 tag first";
        const std::string head(static_cast<const char*>(bytes.getData()), std::min<size_t>(bytes.getSize(), 2000));
        EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos) << "LAME/Xing frame";
        EXPECT_NE(head.find("LAME"), std::string::npos);
        if (! haveProgram("ffprobe"))
            continue;
        auto info = probe(file);
        EXPECT_EQ(info["codec_name"], "mp3");
        EXPECT_EQ(info["channels"], juce::String(track.channels)) << track.suffix;
        EXPECT_EQ(info["sample_rate"], "48000");
        // The decoded length may differ from 5 s by up to one MP3 frame of 1152 samples.
        EXPECT_NEAR(static_cast<double>(ffmpegDecodedFrames(file, track.channels)), 5.0 * 48000.0, 1152.0) << track.suffix;
    }
    if (haveProgram("ffmpeg"))
    {
        EXPECT_NEAR(ffmpegLoudness(out.getChildFile("M - Stereo Mix.mp3")), -16.0, 0.5);
    }
}

TEST(Mp3Export, ITunesResamplesTo44100)
{
    const auto folder = TestSupport::makeTempFolder("mp3-itunes");
    const auto recording = writeStereo(folder.getChildFile("src.wav"), 48000 * 3, -20.0);
    // The export must succeed even without ffprobe; the check then stops as a skip before probing.
    ASSERT_TRUE(PodcastExport::exportRecording(folder, recording, "it", presetSettings("iTunes"), {}));
    if (! haveProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    auto info = probe(folder.getChildFile("it.mp3"));
    EXPECT_EQ(info["sample_rate"], "44100");
    EXPECT_EQ(info["channels"], "2");
    EXPECT_NEAR(static_cast<double>(ffmpegDecodedFrames(folder.getChildFile("it.mp3"), 2)), 3.0 * 44100.0, 1152.0);
}

TEST(ExportOptionsModel, PresetsQueriesAndStoredForm)
{
    ExportOptions options;
    // There are ten presets, and the default index 0 is MP3 at 128 kbit/s.
    ASSERT_EQ(options.presets.size(), 10u);
    EXPECT_EQ(options.currentPlatformIndex, 0);
    EXPECT_EQ(options.getFormatText(), "MP3 128br");
    options.currentPlatformIndex = options.findPlatformIndex("Spotify");
    EXPECT_EQ(options.getFormat(), ExportOptions::formatWav);
    EXPECT_EQ(options.getLoudnessTarget(), -14);
    EXPECT_EQ(options.getFormatText(), "WAV");
    options.currentPlatformIndex = options.findPlatformIndex("iTunes");
    EXPECT_EQ(options.getMp3Settings(), std::make_pair(256, 44100));

    // Out of range: MP3 at 256 kbit/s, 48 kHz, no normalisation.
    options.currentPlatformIndex = 42;
    EXPECT_EQ(options.getFormat(), ExportOptions::formatMp3);
    EXPECT_EQ(options.getMp3Settings(), std::make_pair(256, 48000));
    EXPECT_EQ(options.getLoudnessTarget(), 1);

    ExportOptions bare;
    // A CustomPlatform element with no attributes reads its format as WAV. A default-constructed
    // ExportOptions has MP3 as the custom format instead, as the last test shows.
    bare.fromXmlString("<CustomPlatform/>");
    EXPECT_EQ(bare.currentPlatformIndex, 0) << "Anchor";
    const auto& custom = bare.findCustomPlatform();
    EXPECT_EQ(custom.format, ExportOptions::formatWav);
    EXPECT_EQ(custom.mp3Bitrate, 256);
    EXPECT_EQ(custom.mp3SampleRate, 48000);
    EXPECT_EQ(custom.loudness, -16);

    ExportOptions untouched;
    untouched.currentPlatformIndex = 3;
    // Text that does not parse leaves every option as it was.
    untouched.fromXmlString("not xml at all");
    EXPECT_EQ(untouched.currentPlatformIndex, 3);

    ExportOptions edited;
    edited.findCustomPlatform().mp3Bitrate = 320;
    edited.findCustomPlatform().loudness = 1;
    edited.currentPlatformIndex = 9;
    // The stored form is an XML document whose CustomPlatform element carries the edited bitrate.
    // Reading it back restores the index and the custom values.
    const auto text = edited.toXmlString();
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.contains("<CustomPlatform Format=\"2\" WavFormat=\"3\" mp3Bitrate=\"320\" mp3SampleRate=\"48000\""));
    ExportOptions reread;
    reread.fromXmlString(text);
    EXPECT_EQ(reread.currentPlatformIndex, 9);
    EXPECT_EQ(reread.getMp3Settings().first, 320);
    EXPECT_EQ(reread.getLoudnessTarget(), 1);

    auto* settings = Settings::getInstance();
    settings->exportOptions = edited;
    settings->saveExportOptions();
    EXPECT_EQ(settings->getUserSettings()->getValue(SettingsKeys::exportOptions), text);
    EXPECT_EQ(settings->getExportSettings().mp3Bitrate, 320);
    // The built-in options are saved back, so later tests sharing the Settings instance start from
    // the defaults.
    settings->exportOptions = ExportOptions();
    settings->saveExportOptions();
}

TEST(ExportOptionsModel, SettingsReadsTheStoredOptionsWhenCreated)
{
    auto* before = Settings::getInstance();
    before->getUserSettings()->setValue(SettingsKeys::exportOptions, "<CustomPlatform Loudness=\"-20\" CurrentPlatformID=\"3\"/>");
    before->getUserSettings()->saveIfNeeded();
    // The stored value is saved and the instance deleted, so the next getInstance must read the
    // options from storage.
    Settings::deleteInstance();

    auto* settings = Settings::getInstance();
    EXPECT_EQ(settings->exportOptions.currentPlatformIndex, 3);
    EXPECT_EQ(settings->exportOptions.findCustomPlatform().loudness, -20);
    EXPECT_EQ(settings->exportOptions.findCustomPlatform().format, ExportOptions::formatWav);

    // With the key removed, a new instance falls back to the built-in options.
    settings->getUserSettings()->removeValue(SettingsKeys::exportOptions);
    settings->getUserSettings()->saveIfNeeded();
    Settings::deleteInstance();
    EXPECT_EQ(Settings::getInstance()->exportOptions.currentPlatformIndex, 0) << "absent: the built-in defaults";
    EXPECT_EQ(Settings::getInstance()->exportOptions.findCustomPlatform().format, ExportOptions::formatMp3);
}

// A quiet tone with dense loud bursts: the gain to the target drives the
// bursts far past the ceiling, so the limiter takes back several dB of what
// the gain promised. The "after" figure is what the written mix measures.
TEST(Loudness, AfterFigureIsTheWrittenMixMeasured)
{
    const auto folder = TestSupport::makeTempFolder("loud-after");
    CardFixture::Recording bursts;
    bursts.frames = 10 * 48000;
    bursts.samples = [](int, std::uint32_t frame)
    {
        // 48 frames in every 2400 are at 0.9 and the rest at 0.01.
        const double level = frame % 2400 < 48 ? 0.9 : 0.01; // 1 ms in every 50 ms
        return level * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * frame / 48000.0);
    };
    const auto source = CardFixture::podcastFolder(folder).getChildFile("REC0001A.WAV");
    ASSERT_TRUE(CardFixture::writeRecording(source, bursts));
    RecordingInfo recording;
    ASSERT_TRUE(RecordingReader::readRecordingInfo(source.getFullPathName(), recording));

    struct Case
    {
        const char* platform;
        bool singleCardPass;
        const char* file;
    };
    // Spotify is run once with one card pass and once with two passes, and Himalaya once. Each run
    // writes into a fresh folder of its own, so outputs never meet.
    for (const auto& c : { Case { "Spotify", true, "A.wav" }, Case { "Spotify", false, "A.wav" }, Case { "Himalaya", true, "A.mp3" } })
    {
        SCOPED_TRACE(juce::String(c.platform) + (c.singleCardPass ? ", one card pass" : ", two passes"));
        const auto out = folder.getChildFile("out").getNonexistentChildFile("run", "");
        ASSERT_TRUE(out.createDirectory());
        auto settings = presetSettings(c.platform);
        settings.singleCardPass = c.singleCardPass;
        ExportResult result;
        ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "A", settings, {}, result));
        const auto& loudness = result.loudness;
        ASSERT_TRUE(loudness.limiterUsed);
        // The loudness actually written must fall more than 1 LU short of the measured loudness
        // plus the gain.
        EXPECT_LT(loudness.outputLoudness, loudness.integratedLoudness + loudness.gain - 1.0)
            << "the limiter took more than 1 LU of the gain";
        if (haveProgram("ffmpeg"))
        {
            EXPECT_NEAR(ffmpegLoudness(out.getChildFile(c.file)), loudness.outputLoudness, 0.5);
        }
    }
}
