/*
 * Tests moving sounds and the settings image between host and console. RampSource computes each
 * sample from its position, so expectedBytes can rebuild the exact little-endian bytes the console
 * should hold. padWithSound fills a console pad with a byte pattern that downloads are checked
 * against. Uploads are checked for block counts, channel limiting, rate conversion, memory refusal
 * and each failure outcome; downloads become WAV files, and failed or cancelled ones leave no
 * file. Settings images must round-trip byte for byte, and a bad header or mismatched size is
 * refused before any write request goes out.
 */
#include "DeviceTestFixture.h"

#include "firmware/SoundSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace
{
// Frames numbered so that every sample that reaches the console can be checked.
class RampSource : public SoundSource
{
public:
    // Passing false for readableToUse makes open fail, which drives the unreadable-source outcome.
    RampSource(int channelsToUse, double rateToUse, juce::int64 lengthToUse, bool readableToUse = true)
        : channels(channelsToUse), rate(rateToUse), length(lengthToUse), readable(readableToUse)
    {
    }

    bool open() override { return readable; }
    int getNumChannels() const override { return channels; }
    double getSampleRate() const override { return rate; }
    juce::int64 getLengthInFrames() const override { return length; }

    bool readFrames(juce::int64 startFrame, int numFrames, int channelsWanted, juce::int16* destination) override
    {
        // Writes interleaved frames, channelsWanted samples per frame.
        for (int f = 0; f < numFrames; ++f)
            for (int c = 0; c < channelsWanted; ++c)
                destination[f * channelsWanted + c] = sampleAt(startFrame + f, c, channelsWanted);
        return true;
    }

    // Depends on the interleaved sample index, so every channel and frame differs. Frame 1,
    // channel 0 of 2: (2 * 37) % 30000 - 15000 = -14926. Results stay within -15000 to 14999.
    static juce::int16 sampleAt(juce::int64 frame, int channel, int channelCount)
    {
        return juce::int16(((frame * channelCount + channel) * 37) % 30000 - 15000);
    }

private:
    int channels;
    double rate;
    juce::int64 length;
    bool readable;
};

// A juce::Thread, so that sendSound and fetchSound can be asked to stop.
class JobThread : public juce::Thread
{
public:
    explicit JobThread(std::function<void()> jobToRun) : juce::Thread("Transfer job"), job(std::move(jobToRun)) {}
    void run() override { job(); }

private:
    std::function<void()> job;
};

std::vector<juce::uint8> expectedBytes(juce::int64 frames, int channels)
{
    std::vector<juce::uint8> bytes;
    for (juce::int64 f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            // Stored low byte first, matching the byte order of the console's pad samples.
            const auto v = juce::uint16(RampSource::sampleAt(f, c, channels));
            bytes.push_back(juce::uint8(v & 0xFF));
            bytes.push_back(juce::uint8(v >> 8));
        }
    return bytes;
}

VirtualConsole::Pad padWithSound(const VirtualConsole::Pad& base, int channels, juce::uint32 bytes)
{
    auto pad = base;
    pad.channels = channels;
    // Frames from bytes: 6000 bytes mono give 3000 frames, 5000 bytes stereo give 1250.
    pad.frames = bytes / juce::uint32(2 * channels);
    pad.samples.resize(bytes);
    for (juce::uint32 i = 0; i < bytes; ++i)
        pad.samples[i] = juce::uint8(i * 13 + 1);
    return pad;
}
} // namespace

TEST_F(DeviceTest, SoundsAreSentInWholeBlocksAfterTheirDeclaration)
{
    connectConsole();
    struct Case
    {
        int channels;
        double rate;
        juce::int64 length;
        juce::uint32 frames;
        int blocks;
    };
    // Block counts follow from 2048-byte blocks: 1000 stereo frames are 4000 bytes, two blocks;
    // 48000 mono frames are 96000 bytes, 46.875 rounded up to 47; 300 frames cut to two channels
    // are 1200 bytes, one block.
    const Case cases[] = {
        { 2, 48000.0, 1000, 1000, 2 },       // 512 frames, then 488 padded
        { 1, 44100.0, 44100, 48000, 47 },    // converted to 48 kHz
        { 6, 48000.0, 300, 300, 1 },         // no more than two channels
    };

    for (const auto& c : cases)
    {
        console->clearRequests();
        RampSource source(c.channels, c.rate, c.length);
        ConsoleProtocol::SentSound sent;
        std::vector<int> progress;
        int outcome = -1;
        onWorker([&] { outcome = protocol().sendSound(source, 12, "Applause.wav", [&](int p) { progress.push_back(p); }, sent); });

        const int channels = std::min(c.channels, 2);
        EXPECT_EQ(outcome, ConsoleProtocol::sendDone);
        const auto pad = console->getPad(12);
        EXPECT_EQ(pad.channels, channels);
        EXPECT_EQ(pad.frames, c.frames);
        EXPECT_EQ(pad.tag, "Applause.wav");
        EXPECT_EQ(pad.blocksReceived, c.blocks);
        // One progress call per block, ending at 100.
        EXPECT_EQ(int(progress.size()), c.blocks);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(pad.samples, expectedBytes(c.frames, channels));
        EXPECT_EQ(sent.crc, console->soundCrc(12));
        EXPECT_EQ(sent.size, c.frames * juce::uint32(channels) * 2);

        const auto requests = console->getRequests();
        const auto declaration = std::find_if(requests.begin(), requests.end(),
                                              [](const auto& r) { return r.parameters[0] == ConsoleProtocol::itemPadSound; });
        ASSERT_NE(declaration, requests.end());
        EXPECT_EQ(declaration->parameters[1], 12);
        EXPECT_EQ(declaration->parameters[2], channels);
        EXPECT_EQ(juce::ByteOrder::littleEndianInt(declaration->data.data()), c.frames);
    }
}

TEST_F(DeviceTest, SoundIsRefusedWhenTheConsoleLacksMemory)
{
    connectConsole();
    console->setStoreCapacity(16000);
    console->setPad(3, padWithSound(console->getPad(3), 1, 6000)); // 10,000 bytes stay free

    ConsoleProtocol::SentSound sent;
    // Accepted although only 10,000 bytes are free, so the check counts the 6,000 bytes pad 3
    // already holds: 10,000 + 6,000 = 16,000.
    RampSource fits(1, 48000.0, 7500); // 15,000 bytes
    int outcome = -1;
    onWorker([&] { outcome = protocol().sendSound(fits, 3, "fits", {}, sent); });
    EXPECT_EQ(outcome, ConsoleProtocol::sendDone);
    EXPECT_EQ(console->getPad(3).samples.size(), 15000u);

    console->clearRequests();
    // 17,000 bytes exceed even the whole 16,000-byte store, so the send is refused.
    RampSource tooLong(1, 48000.0, 8500); // 17,000 bytes
    onWorker([&] { outcome = protocol().sendSound(tooLong, 3, "too long", {}, sent); });
    EXPECT_EQ(outcome, ConsoleProtocol::sendNoMemory);
    EXPECT_EQ(console->getRequests().size(), 2u) << "only the two memory reads";
    EXPECT_EQ(console->getPad(3).tag, "fits");
}

TEST_F(DeviceTest, SendSoundFailuresHaveTheirOwnOutcomes)
{
    connectConsole();
    DiagnosticCapture diagnostics;
    ConsoleProtocol::SentSound sent;
    int outcome = -1;

    RampSource unreadable(1, 48000.0, 1000, false);
    onWorker([&] { outcome = protocol().sendSound(unreadable, 0, "x", {}, sent); });
    EXPECT_EQ(outcome, ConsoleProtocol::sendSourceUnreadable);
    // No host writes at all: an unreadable source fails before anything is sent.
    EXPECT_EQ(console->getHostWriteCount(), 0);

    // Two reads and the declaration's two writes go first.
    console->failWrites(1, 4);
    RampSource source(1, 48000.0, 5000);
    onWorker([&] { outcome = protocol().sendSound(source, 0, "x", {}, sent); });
    EXPECT_EQ(outcome, ConsoleProtocol::sendWriteFailed);
    EXPECT_TRUE(diagnostics.get().contains("Write failed"));

    // The progress callback asks the job thread to exit after the first block, which sendSound
    // reports as a cancel.
    JobThread job([&]
                  {
                      outcome = protocol().sendSound(source, 0, "x",
                                                     [](int) { juce::Thread::getCurrentThread()->signalThreadShouldExit(); },
                                                     sent);
                  });
    job.startThread();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.isThreadRunning(); }, 5000));
    EXPECT_EQ(outcome, ConsoleProtocol::sendCancelled);
    // Exactly one block arrived before the cancel took effect.
    EXPECT_EQ(console->getPad(0).blocksReceived, 1);
}

TEST_F(DeviceTest, FetchedSoundBecomesAWavFileOfTheConsolesSamples)
{
    connectConsole();
    const auto pad = padWithSound(console->getPad(30), 1, 5000);
    console->setPad(30, pad);
    const auto file = TestSupport::makeTempFolder("fetch").getChildFile("pad30.wav");

    std::vector<int> progress;
    bool ok = false;
    onWorker([&] { ok = protocol().fetchSound(30, file, [&](int p) { progress.push_back(p); }); });
    ASSERT_TRUE(ok);
    // 5000 bytes are three 2048-byte blocks, with progress reported before each as block * 100 /
    // 3: 0, 33, 66.
    EXPECT_EQ(progress, std::vector<int>({ 0, 33, 66 }));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    // 2500 frames: 5000 bytes of 16-bit mono.
    EXPECT_EQ(reader->lengthInSamples, 2500);

    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    // A 44-byte WAV header followed by the pad's bytes unchanged.
    ASSERT_EQ(bytes.getSize(), 44u + 5000u);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 44, pad.samples.data(), 5000), 0);
}

TEST_F(DeviceTest, FetchFailsForAnEmptyPadAZeroSizeAndAMissingBlock)
{
    connectConsole();
    const auto folder = TestSupport::makeTempFolder("fetch-fail");
    bool ok = true;

    auto empty = console->getPad(1);
    empty.channels = 0;
    console->setPad(1, empty);
    auto zero = console->getPad(2);
    zero.channels = 1;
    zero.frames = 0;
    console->setPad(2, zero);
    // The || runs the second fetch only if the first fails, so ok stays false only when both fail.
    onWorker([&] { ok = protocol().fetchSound(1, folder.getChildFile("1.wav"), {}) || protocol().fetchSound(2, folder.getChildFile("2.wav"), {}); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(folder.getChildFile("1.wav").exists());

    console->setPad(3, padWithSound(console->getPad(3), 2, 5000));
    // 5000 stereo bytes need three blocks; one of them is dropped, so the fetch fails partway
    // through.
    console->dropReports(ConsoleProtocol::reportConsoleBlock, 1, 1);
    DiagnosticCapture diagnostics;
    onWorker([&] { ok = protocol().fetchSound(3, folder.getChildFile("3.wav"), {}); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(diagnostics.get().contains("AwaitHidReport3 failed"));
    EXPECT_FALSE(folder.getChildFile("3.wav").exists()) << "no half-written file is left";
}

TEST_F(DeviceTest, SettingsImageTravelsByteExactBothWays)
{
    connectConsole();
    const auto folder = TestSupport::makeTempFolder("settings");
    const auto saved = folder.getChildFile("console.mvxsettings");
    bool ok = false;
    onWorker([&] { ok = protocol().readSettingsImage(saved); });
    ASSERT_TRUE(ok);

    juce::MemoryBlock bytes;
    saved.loadFileAsData(bytes);
    // A 16-byte file header followed by the 1024-byte image.
    ASSERT_EQ(bytes.getSize(), 16u + 1024u);
    // Read as a C string, so the header text must end at a zero byte within its 16 bytes.
    EXPECT_EQ(juce::String(static_cast<const char*>(bytes.getData())), "MVX_SET[v1.0.0]");
    const auto original = console->getSettingsImage();
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 16, original.data(), 1024), 0);

    // Back again with every byte changed.
    auto* image = static_cast<juce::uint8*>(bytes.getData()) + 16;
    for (int i = 0; i < 1024; ++i)
        image[i] = juce::uint8(255 - image[i]);
    const auto edited = folder.getChildFile("edited.mvxsettings");
    edited.replaceWithData(bytes.getData(), bytes.getSize());
    onWorker([&] { ok = protocol().writeSettingsImage(edited); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(console->getSettingsImage(), std::vector<juce::uint8>(image, image + 1024));
}

TEST_F(DeviceTest, SettingsWriteIsNotStartedForAnOddSizeOrABadFile)
{
    connectConsole();
    const auto folder = TestSupport::makeTempFolder("settings-refused");
    const auto good = folder.getChildFile("good.mvxsettings");
    bool ok = false;
    onWorker([&] { ok = protocol().readSettingsImage(good); });
    ASSERT_TRUE(ok);
    const auto badHeader = folder.getChildFile("bad.mvxsettings");
    badHeader.replaceWithText("MVX_SET[v9.9.9]" + juce::String::repeatedString("x", 1024));
    const auto tooShort = folder.getChildFile("short.mvxsettings");
    // Only the header and no image, so the size check must refuse it.
    tooShort.replaceWithData(ConsoleProtocol::settingsFileHeader(), 16);

    auto startedWrites = [this]
    {
        const auto requests = console->getRequests();
        // Only settings-transfer requests with direction 0 are counted, so other requests made
        // while checking do not count.
        return std::count_if(requests.begin(), requests.end(), [](const auto& r)
                             { return r.parameters[0] == ConsoleProtocol::itemSettingsTransfer && r.direction == 0; });
    };

    console->clearRequests();
    // Both files must be refused for ok to end up false.
    onWorker([&] { ok = protocol().writeSettingsImage(badHeader) || protocol().writeSettingsImage(tooShort); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(startedWrites(), 0);

    // The console now reports 512 bytes while the file holds 1024, so even a good file is refused
    // before writing.
    console->setReportedSettingsSize(512);
    onWorker([&] { ok = protocol().writeSettingsImage(good); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(startedWrites(), 0);
}

TEST_F(DeviceTest, CancelledFetchFollowedByEndSoundReadoutLeavesTheNextFetchClean)
{
    connectConsole();
    const auto pad = padWithSound(console->getPad(40), 2, 20000);
    console->setPad(40, pad);
    const auto folder = TestSupport::makeTempFolder("fetch-cancel");
    bool ok = true;

    JobThread job([&]
                  {
                      // Asks the job thread to exit at the first progress call, cancelling the
                      // fetch partway through 20,000 bytes.
                      ok = protocol().fetchSound(40, folder.getChildFile("cancelled.wav"),
                                                 [](int) { juce::Thread::getCurrentThread()->signalThreadShouldExit(); });
                  });
    job.startThread();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ! job.isThreadRunning(); }, 5000));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(folder.getChildFile("cancelled.wav").exists());

    // The hub's clean-up after a cancel, then a whole download.
    const auto file = folder.getChildFile("again.wav");
    // The && fetches only once the readout has been ended, and the full download must then match
    // the pad.
    onWorker([&] { ok = protocol().endSoundReadout() && protocol().fetchSound(40, file, {}); });
    ASSERT_TRUE(ok);
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    ASSERT_EQ(bytes.getSize(), 44u + 20000u);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 44, pad.samples.data(), 20000), 0);
}
