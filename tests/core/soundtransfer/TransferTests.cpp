// Sounds to and from the pads through the hub, the real device stack and the
// virtual console.

#include "storage/FileNames.h"
#include "firmware/bellhaven.h"
#include "utils/ConsoleSoundSource.h"
#include "utils/SoundTransfer.h"

#include "support/FullDisk.h"
#include "support/SoundboardFixture.h"

#include <gtest/gtest.h>

namespace
{
using TestSupport::writeWav;

class TransferListener : public PodcastComms::Listener
{
public:
    // Appends each reported file's name and pad in the order the hub reports them. The
    // consecutive-pads test compares this list with an exact expected vector, so a file that is
    // skipped must not appear here.
    void soundFileTransferred(juce::File file, int pad) override { transferred.push_back({ file.getFileName(), pad }); }
    std::vector<std::pair<juce::String, int>> transferred;
};

class SoundTransferTest : public TestSupport::SoundboardTest
{
protected:
    // Writes a WAV file holding a sine wave at 440 Hz times the channel number plus one. Channel 0
    // gets 440 Hz and channel 1 gets 880 Hz, so the two channels of a stereo file differ.
    juce::File tone(const juce::String& name, double rate, int channels, juce::int64 frames)
    {
        return writeWav(folder.getChildFile(name), rate, channels, frames,
                        [rate](int ch, juce::int64 f) { return TestSupport::sine(440.0 * (ch + 1), rate, f); });
    }

    bool send(const juce::File& file, int pad)
    {
        // The trailing 8 is the slot limit. In the consecutive-pads test, three files starting at
        // pad 6 land only on pads 6 and 7, so the limit keeps a transfer inside one bank of eight
        // pads.
        return commands().transferSoundFiles({ file.getFullPathName() }, pad, 8);
    }

    // Runs an external program; true when it exits with 0.
    static bool run(const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        process.readAllProcessOutput();
        // The process output is read to the end before waiting. Then a timeout after 60000 ms and
        // a non-zero exit code both give false.
        return process.waitForProcessToFinish(60000) && process.getExitCode() == 0;
    }
};
} // namespace

// One second at 44.1 kHz is resampled to 48000 frames. Two channels of two bytes each give 48000 ×
// 4 = 192000 bytes. With 2048-byte blocks (1024 mono frames), 192000 / 2048 = 93.75, which rounds
// up to 94 blocks.
TEST_F(SoundTransferTest, StereoSecondAt44k1Becomes94BlocksOf48000Frames)
{
    const auto file = tone("Stereo tone long name.wav", 44100.0, 2, 44100);
    ASSERT_TRUE(send(file, 9));

    const auto pad = console->getPad(9);
    EXPECT_EQ(pad.channels, 2);
    EXPECT_EQ(pad.frames, 48000u);
    EXPECT_EQ(pad.samples.size(), 192000u);
    EXPECT_EQ(pad.blocksReceived, 94);
    EXPECT_EQ(pad.tag, "Stereo tone ") << "the tag is the file's stem cut to 12 characters";
    // An empty message list is how a clean transfer shows itself. Errors reach the user only
    // through these messages, not through the return value of send.
    EXPECT_TRUE(behaviour.getMessages().isEmpty());

    // The model takes the key the console now reports.
    hub().waitForPendingJobs();
    // The key is built from the console's CRC and the byte count, 192000. The pending jobs must
    // finish first, or the model may still hold the pad's old key.
    EXPECT_EQ(hub().soundboard.getPad(9).soundKey, makeSoundKey(console->soundCrc(9), 192000));
}

TEST_F(SoundTransferTest, MonoSendsWholeBlocksOf1024Frames)
{
    const auto file = tone("mono.wav", 48000.0, 1, 3000);
    ASSERT_TRUE(send(file, 2));
    const auto pad = console->getPad(2);
    EXPECT_EQ(pad.channels, 1);
    EXPECT_EQ(pad.frames, 3000u);
    EXPECT_EQ(pad.blocksReceived, 3) << "1024 + 1024 + 952 frames";

    // Sent unchanged: the same rate needs no resampling.
    auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(file);
    juce::AudioBuffer<float> original(1, 3000);
    reader->read(&original, 0, 3000, 0, true, true);
    const auto samples = TestSupport::padSamples(pad);
    // Frames 0, 1, 500 and 2999 cover the start, the middle and the last frame of the partial
    // third block.
    for (int f : { 0, 1, 500, 2999 })
        EXPECT_EQ(samples[size_t(f)], SoundSource::toConsoleSample(original.getSample(0, f))) << "frame " << f;
}

TEST_F(SoundTransferTest, SixChannelFileArrivesAsItsFirstTwo)
{
    // Each channel holds a constant: 0.125 × (channel + 1). Channel 0 is 0.125, channel 1 is 0.25,
    // and channels 2 to 5 hold 0.375 up to 0.75. Those four must never reach the pad.
    const auto file = writeWav(folder.getChildFile("six.wav"), 48000.0, 6, 1500,
                               [](int ch, juce::int64) { return 0.125f * float(ch + 1); });
    ASSERT_TRUE(send(file, 3));
    const auto pad = console->getPad(3);
    ASSERT_EQ(pad.channels, 2);
    const auto samples = TestSupport::padSamples(pad);
    // The samples are interleaved 16-bit. 0.125 × 32768 = 4096 and 0.25 × 32768 = 8192. Index 2998
    // and index 2999 are the last frame's two channels (1500 frames × 2 = 3000 samples).
    EXPECT_EQ(samples[0], 4096);
    EXPECT_EQ(samples[1], 8192);
    EXPECT_EQ(samples[2998], 4096);
    EXPECT_EQ(samples[2999], 8192);
}

TEST_F(SoundTransferTest, ExactlyFittingSoundIsAcceptedAndOneByteMoreRefused)
{
    const auto file = tone("fit.wav", 48000.0, 1, 1000); // 2000 bytes on the console
    // The space already used by other pads is measured first. Then each capacity below is an exact
    // margin over it.
    const auto used = VirtualConsole::kStoreBytes - console->getFreeMemory();

    // This leaves exactly 2000 free bytes, the size of this sound.
    console->setStoreCapacity(used + 2000);
    ASSERT_TRUE(send(file, 0));
    EXPECT_EQ(console->getPad(0).frames, 1000u);
    EXPECT_TRUE(behaviour.getMessages().isEmpty());

    // The pad's own sound counts as free: sending again to the same pad fits.
    ASSERT_TRUE(send(file, 0));
    EXPECT_TRUE(behaviour.getMessages().isEmpty());

    console->setStoreCapacity(used + 2000 - 1);
    // The request log is cleared here, so countWrites below sees only the refused transfer.
    console->clearRequests();
    ASSERT_TRUE(send(file, 1));
    // The send still returns true. A lack of memory is reported as a message, not as a failed
    // call.
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Not enough memory to transfer the file"));
    EXPECT_EQ(console->getPad(1).channels, 0);
    EXPECT_EQ(countWrites(ConsoleProtocol::itemPadSound), 0) << "nothing declared";
}

TEST_F(SoundTransferTest, NoMemoryStopsTheRestOfAMultiFileTransfer)
{
    // The big file is 48000 stereo frames, which is 192000 bytes, and it cannot fit in 1000 free
    // bytes. The small file is 100 mono frames, only 200 bytes.
    const auto big = tone("big.wav", 48000.0, 2, 48000);
    const auto small = tone("small.wav", 48000.0, 1, 100);
    const auto used = VirtualConsole::kStoreBytes - console->getFreeMemory();
    console->setStoreCapacity(used + 1000);
    ASSERT_TRUE(commands().transferSoundFiles({ big.getFullPathName(), small.getFullPathName() }, 0, 8));
    EXPECT_EQ(behaviour.getMessages().size(), 1);
    EXPECT_EQ(console->getPad(1).channels, 0) << "the small file would have fitted but is not sent";
}

TEST_F(SoundTransferTest, FilesGoToConsecutivePadsOfOneBankUpToTheSlotLimit)
{
    TransferListener listener;
    hub().addListener(&listener);
    juce::StringArray paths;
    for (int i = 0; i < 3; ++i)
        paths.add(tone("drop" + juce::String(i) + ".wav", 48000.0, 1, 200 + i).getFullPathName());
    ASSERT_TRUE(commands().transferSoundFiles(paths, 6, 8));
    hub().removeListener(&listener);

    EXPECT_EQ(console->getPad(6).frames, 200u);
    EXPECT_EQ(console->getPad(7).frames, 201u);
    EXPECT_EQ(console->getPad(8).channels, 0) << "the next bank is never touched";
    const std::vector<std::pair<juce::String, int>> expected { { "drop0.wav", 6 }, { "drop1.wav", 7 } };
    EXPECT_EQ(listener.transferred, expected);

    // "Not Found" and a vanished file use up their slot; a relative path is never opened.
    ASSERT_TRUE(commands().transferSoundFiles({ "Not Found", folder.getChildFile("gone.wav").getFullPathName(), "drop2.wav", paths[2] },
                                         16, 8));
    EXPECT_EQ(console->getPad(16).channels, 0);
    EXPECT_EQ(console->getPad(17).channels, 0);
    EXPECT_EQ(console->getPad(18).channels, 0);
    EXPECT_EQ(console->getPad(19).frames, 202u);
    // Skipped entries produce no message at all, unlike unreadable audio.
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
}

TEST_F(SoundTransferTest, UnreadableFileIsCorruptAudio)
{
    const auto file = folder.getChildFile("noise.wav");
    // The file has a .wav name but holds text, so no reader can decode it.
    file.replaceWithText("this is not audio");
    ASSERT_TRUE(send(file, 4));
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Corrupt audio file"));
    EXPECT_EQ(console->getPad(4).channels, 0);
}

TEST_F(SoundTransferTest, RejectedBlockIsAnErrorTransferringAudio)
{
    const auto file = tone("reject.wav", 48000.0, 2, 5000);
    console->failWrites(1, 5); // two reads, the declaration's header and block, one sound block; then the second fails
    ASSERT_TRUE(send(file, 5));
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Error transferring audio"));

    // The console had taken the sound's full length: the pad must not play a cut sound.
    ASSERT_TRUE(hub().waitForPendingJobs());
    EXPECT_EQ(console->getPad(5).channels, 0);
    EXPECT_TRUE(console->getPad(5).samples.empty());
    EXPECT_TRUE(hub().soundboard.getPad(5).soundKey.isEmpty());
}

TEST_F(SoundTransferTest, AMultiFileTransferTellsEveryFailureInOneMessageAtTheEnd)
{
    const auto bad1 = folder.getChildFile("first noise.wav");
    const auto bad2 = folder.getChildFile("second noise.wav");
    bad1.replaceWithText("this is not audio");
    bad2.replaceWithText("nor is this");
    const auto good = tone("good.wav", 48000.0, 1, 300);

    ASSERT_TRUE(commands().transferSoundFiles({ bad1.getFullPathName(), good.getFullPathName(), bad2.getFullPathName() }, 40, 8));
    // All failures are collected into one message: a heading line, then one "file name: reason"
    // line per failed file, in the order the files were given.
    EXPECT_EQ(behaviour.getMessages(),
              juce::StringArray("These files could not be sent to the console:\nfirst noise.wav: Corrupt audio file"
                                "\nsecond noise.wav: Corrupt audio file"));
    // The good file was second in the list, so it took pad 41 (start pad 40 plus one). A failure
    // does not stop the files after it.
    EXPECT_EQ(console->getPad(41).frames, 300u) << "the good file still went";
}

TEST_F(SoundTransferTest, EveryFormatOfTheManagerReachesThePadWithItsFrameCount)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // The frequency is 330 Hz plus 110 Hz per channel, at amplitude 0.3. A lower amplitude leaves
    // headroom for the lossy coders to work without clipping.
    const auto fill = [](int ch, juce::int64 f) { return TestSupport::sine(330.0 + 110.0 * ch, 44100.0, f, 0.3f); };
    juce::Array<juce::File> files {
        writeWav(folder.getChildFile("w.wav"), 44100.0, 2, 22050, fill),
        TestSupport::writeAudioFile(folder.getChildFile("a.aiff"), aiff, 44100.0, 2, 22050, fill),
        TestSupport::writeAudioFile(folder.getChildFile("f.flac"), flac, 44100.0, 1, 22050, fill),
        TestSupport::writeAudioFile(folder.getChildFile("o.ogg"), ogg, 44100.0, 2, 22050, fill),
    };
    const auto mp3 = folder.getChildFile("m.mp3");
    // The MP3 is made from the WAV by the external lame program. If lame is missing or fails, the
    // test fails here.
    ASSERT_TRUE(run({ "lame", "--quiet", "-b", "128", files[0].getFullPathName(), mp3.getFullPathName() }));
    files.add(mp3);

    int pad = 24;
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(file);
        ASSERT_NE(reader, nullptr);
        // Lossy formats may carry their coder's padding; the console gets what the reader reports.
        const auto expected = ConsoleSoundSource::outputFramesFor(reader->lengthInSamples, reader->sampleRate);
        if (! file.hasFileExtension("mp3;ogg"))
            EXPECT_EQ(expected, 24000);
        else
            EXPECT_NEAR(double(expected), 24000.0, 2500.0);

        ASSERT_TRUE(send(file, pad));
        EXPECT_EQ(console->getPad(pad).frames, juce::uint32(expected));
        // Files with more than two channels are cut to two, while mono stays mono. That is why the
        // FLAC file, written with one channel, is expected to arrive as one channel.
        EXPECT_EQ(console->getPad(pad).channels, int(juce::jmin(reader->numChannels, 2u)));
        ++pad;
    }
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
}

TEST_F(SoundTransferTest, DownloadWritesTheConsoleSoundAsA48kWav)
{
    // The sound is sent at 44.1 kHz, so the console holds a resampled 48 kHz copy. The download
    // must report 48 kHz, not the source rate.
    ASSERT_TRUE(send(tone("down.wav", 44100.0, 2, 10000), 12));
    const auto target = folder.getChildFile("received.wav");
    ASSERT_TRUE(target.create());
    ASSERT_TRUE(commands().downloadPadSound(12, target));
    EXPECT_TRUE(behaviour.getMessages().isEmpty()) << behaviour.getMessages().joinIntoString(" | ");

    auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(target);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    const auto pad = console->getPad(12);
    EXPECT_EQ(reader->lengthInSamples, juce::int64(pad.frames));

    // The data chunk holds the console's bytes exactly.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    // The file is a 44-byte WAV header followed by the raw console bytes, with nothing added after
    // them.
    ASSERT_EQ(bytes.getSize(), 44 + pad.samples.size());
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 44, pad.samples.data(), pad.samples.size()), 0);

    // An independent reader agrees.
    juce::ChildProcess probe;
    // This needs ffprobe on the PATH. If the process cannot start, the assertion fails.
    // duration_ts for PCM counts samples per channel, so it must equal the pad's frame count.
    ASSERT_TRUE(probe.start({ "ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,codec_name,duration_ts",
                              "-of", "csv=p=0", target.getFullPathName() }));
    EXPECT_EQ(probe.readAllProcessOutput().trim(), "pcm_s16le,48000,2," + juce::String(pad.frames));
}

TEST_F(SoundTransferTest, FlaggedSoundIsNormalisedAndASilentOneKeptAsItCame)
{
    auto pad = console->getPad(20);
    pad.channels = 1;
    pad.frames = 3000;
    // A flag of 1 marks the pad's sound for normalisation on download.
    pad.flag = 1;
    pad.samples.assign(6000, 0);
    for (size_t f = 0; f < 3000; ++f)
    {
        // The ramp repeats 0, 10, …, 990, except frame 1234, which is −8192. That makes 8192 the
        // peak magnitude. Each value is stored little-endian, low byte first.
        const auto v = juce::uint16(juce::int16(f == 1234 ? -8192 : int(f % 100) * 10));
        pad.samples[2 * f] = juce::uint8(v & 0xff);
        pad.samples[2 * f + 1] = juce::uint8((v >> 8) & 0xff);
    }
    console->setPad(20, pad);
    auto silent = pad;
    silent.samples.assign(6000, 0);
    console->setPad(21, silent);
    // The pads were set directly on the console, so the model is refreshed to learn about them.
    refreshModel();

    const auto loud = folder.getChildFile("loud.wav");
    const auto quiet = folder.getChildFile("quiet.wav");
    ASSERT_TRUE(loud.create() && quiet.create());
    ASSERT_TRUE(commands().downloadPadSound(20, loud));
    ASSERT_TRUE(commands().downloadPadSound(21, quiet));
    EXPECT_TRUE(behaviour.getMessages().isEmpty());

    auto reader = TarvikAudioFormatManager::getInstance()->createReaderFor(loud);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> buffer(1, 3000);
    reader->read(&buffer, 0, 3000, 0, true, true);
    // The peak of 8192 is scaled to 0.99 full scale. Frame 50 holds 500, so it becomes 500 / 8192
    // × 0.99 ≈ 0.0604. The tolerance is two 16-bit steps.
    EXPECT_NEAR(buffer.getSample(0, 1234), -0.99f, 1.0f / 32768.0f * 2.0f);
    EXPECT_NEAR(buffer.getSample(0, 50), 500.0f / 8192.0f * 0.99f, 1.0f / 32768.0f * 2.0f);

    juce::MemoryBlock bytes;
    ASSERT_TRUE(quiet.loadFileAsData(bytes));
    // A silent sound has no peak to scale by, so the file stays as received: a 44-byte header plus
    // 6000 bytes.
    EXPECT_EQ(bytes.getSize(), 44u + 6000u) << "the received file stays unchanged";
}

// The disk fills between the received sound and its normalised copy: the
// user hears of it, and keeps the sound as it came.
TEST_F(SoundTransferTest, ANormalisationThatCannotBeWrittenIsReportedAndTheSoundKeptAsReceived)
{
    auto pad = console->getPad(22);
    pad.channels = 1;
    pad.frames = 3000;
    pad.flag = 1;
    pad.samples.assign(6000, 0);
    // Byte 101 is the high byte of frame 50, so that frame holds 0x1000. This gives the sound a
    // non-zero peak, so normalisation is attempted.
    pad.samples[101] = 0x10;
    console->setPad(22, pad);
    refreshModel();

    const auto target = folder.getChildFile("kept.wav");
    ASSERT_TRUE(target.create());
    {
        // Room for the received file, not for the normalised one with its longer header.
        if (! TestSupport::ScopedFullDisk::supported())
            GTEST_SKIP() << "this system cannot fill a disk for a test";
        // The disk fills after 6052 bytes. That leaves room for the received file plus 8 bytes.
        TestSupport::ScopedFullDisk full(44 + 6000 + 8);
        ASSERT_TRUE(commands().downloadPadSound(22, target));
    }
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("The sound was saved as received: its level could not be normalised."));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    ASSERT_EQ(bytes.getSize(), 44u + 6000u);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 44, pad.samples.data(), pad.samples.size()), 0);
}

TEST_F(SoundTransferTest, FailedDownloadsSayErrorDownloadingSound)
{
    // A size without a channel count: the console cannot say what the bytes are.
    auto pad = console->getPad(30);
    // The pad claims 4096 bytes of sound but zero channels.
    pad.channels = 0;
    pad.samples.assign(4096, 1);
    console->setPad(30, pad);

    const auto target = folder.getChildFile("zero.wav");
    ASSERT_TRUE(target.create());
    ASSERT_TRUE(commands().downloadPadSound(30, target));
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Error downloading sound"));

    // A missing block.
    behaviour.clearMessages();
    ASSERT_TRUE(send(tone("blocks.wav", 48000.0, 2, 4000), 31));
    // The target is created again, because the download only acts on a file that already exists,
    // as the never.wav case below shows.
    ASSERT_TRUE(target.create());
    // Block reports from the console are dropped, so one block of the readout never arrives.
    console->dropReports(ConsoleProtocol::reportConsoleBlock, 1, 2);
    ASSERT_TRUE(commands().downloadPadSound(31, target));
    EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Error downloading sound"));
    // The faults are cleared, so the dropped reports do not carry over into the last case.
    console->clearFaults();

    // No target file: nothing happens.
    behaviour.clearMessages();
    console->clearRequests();
    // With no file to write to, the download returns true and sends no request to the console.
    EXPECT_TRUE(commands().downloadPadSound(31, folder.getChildFile("never.wav")));
    EXPECT_TRUE(console->getRequests().empty());
}

TEST_F(SoundTransferTest, CancelledDownloadDeletesTheFileAndEndsTheReadout)
{
    // Twenty seconds of stereo is 960000 frames, 3840000 bytes. With 1 ms of latency per exchange,
    // the readout runs long enough for the cancel to catch it midway.
    ASSERT_TRUE(send(tone("long.wav", 48000.0, 2, 48000 * 20), 40));
    console->setLatencyMicroseconds(1000);
    std::atomic<double> progress { 0.0 };
    behaviour.progressSink = [&progress](double value) { progress = value; };
    // The cancel fires once progress passes 0.2. The atomic lets the progress callback and the
    // cancel check share the value safely across threads.
    behaviour.shouldCancel = [&progress] { return progress.load() > 0.2; };

    const auto target = folder.getChildFile("cancelled.wav");
    ASSERT_TRUE(target.create());
    console->clearRequests();
    EXPECT_FALSE(commands().downloadPadSound(40, target));
    behaviour.shouldCancel = nullptr;
    behaviour.progressSink = nullptr;
    console->setLatencyMicroseconds(0);

    EXPECT_FALSE(target.exists());
    // The readout is ended with exactly one end-of-readout write, even though it was cancelled.
    EXPECT_EQ(countWrites(ConsoleProtocol::itemEndSoundReadout), 1);
    // A cancel made by the user produces no message.
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
}

TEST_F(SoundTransferTest, CancelledUploadStopsTheMultiFileTransfer)
{
    // Four seconds of stereo gives the first file enough blocks, at 300 µs latency, for the 0.2
    // cancel to land during its upload.
    const auto first = tone("first.wav", 48000.0, 2, 48000 * 4);
    const auto second = tone("second.wav", 48000.0, 1, 100);
    console->setLatencyMicroseconds(300);
    std::atomic<double> progress { 0.0 };
    behaviour.progressSink = [&progress](double value) { progress = value; };
    behaviour.shouldCancel = [&progress] { return progress.load() > 0.2; };
    // The call returns false when cancelled, and the second file is never started.
    EXPECT_FALSE(commands().transferSoundFiles({ first.getFullPathName(), second.getFullPathName() }, 48, 8));
    behaviour.shouldCancel = nullptr;
    behaviour.progressSink = nullptr;
    console->setLatencyMicroseconds(0);
    EXPECT_EQ(console->getPad(49).channels, 0);
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
    ASSERT_TRUE(hub().waitForPendingJobs());
    EXPECT_EQ(console->getPad(48).channels, 0) << "the cancelled sound is not left cut short on its pad";
}

TEST_F(SoundTransferTest, SavePadSoundProposesASafeNameAndDownloads)
{
    ASSERT_TRUE(send(tone("x.wav", 48000.0, 1, 500), 10));
    // The pad name "a/b:c" is used to derive the proposed file name. Each character not allowed in
    // a file name becomes an underscore.
    hub().setPadName(10, "a/b:c");
    refreshModel();

    const auto chosen = folder.getChildFile("chosen.wav");
    // The chosen file already has content. The final size check shows it is overwritten by the
    // download.
    chosen.replaceWithText("old contents");
    behaviour.fileToSave = chosen;
    commands().savePadSoundToComputer(10);
    behaviour.fileToSave = juce::File();

    ASSERT_EQ(behaviour.proposedFiles.size(), 1);
    EXPECT_EQ(behaviour.proposedFiles[0].getFileName(), "a_b_c.wav");
    EXPECT_EQ(behaviour.patterns[0], "*.wav");
    // 500 mono frames of two bytes each, after the 44-byte header.
    EXPECT_EQ(chosen.getSize(), 44 + 1000);
    EXPECT_TRUE(owner.active) << "polling resumes";
    // Each of the nine special characters is replaced by one underscore, and "x" is kept.
    EXPECT_EQ(FileNames::sanitise("\\/:*?|<>\"x"), "_________x");
}

TEST_F(SoundTransferTest, SavingASoundOverAnOlderFileKeepsItUntilTheWholeSoundIsOnDisk)
{
    // 100,000 bytes of sound; the disk fills up after 64 kB.
    ASSERT_TRUE(send(tone("x.wav", 48000.0, 1, 50000), 10));
    refreshModel();
    const auto chosen = folder.getChildFile("kept.wav");
    // Each case names a fault: a setup function to run before the save, and whether the disk must
    // be filled while saving.
    struct Case
    {
        const char* what;
        std::function<void()> fault;
        bool fullDisk;
    };
    const Case cases[] = {
        { "a block that never comes", [] { console->dropReports(ConsoleProtocol::reportConsoleBlock, 1, 5); }, false },
        { "a full disk", [] {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(chosen.replaceWithText("the user's older sound"));
        behaviour.clearMessages();
        c.fault();
        behaviour.fileToSave = chosen;
        {
            std::unique_ptr<TestSupport::ScopedFullDisk> full;
            // On systems that cannot fill a disk, the full-disk case is skipped, while the
            // dropped-block case still runs.
            if (c.fullDisk && ! TestSupport::ScopedFullDisk::supported())
                continue;
            if (c.fullDisk)
                full = std::make_unique<TestSupport::ScopedFullDisk>(64 * 1024);
            commands().savePadSoundToComputer(10);
        }
        behaviour.fileToSave = juce::File();
        console->clearFaults();

        // The older file must survive both faults unchanged. If it does not, the size shows how
        // much was written over it.
        EXPECT_EQ(chosen.loadFileAsString(), "the user's older sound") << chosen.getSize();
        EXPECT_EQ(behaviour.getMessages(), juce::StringArray("Error downloading sound"));
        // Exactly one file matches "*kept*", so no partial or temporary copy is left next to the
        // older file.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*kept*"), 1) << "nothing left beside it";
        EXPECT_TRUE(owner.active);
    }

    // With room on the disk the older file is replaced by the sound.
    behaviour.clearMessages();
    behaviour.fileToSave = chosen;
    commands().savePadSoundToComputer(10);
    behaviour.fileToSave = juce::File();
    // 50000 mono frames is 100000 bytes, plus the 44-byte header.
    EXPECT_EQ(chosen.getSize(), 44 + 100000);
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
}

TEST_F(SoundTransferTest, LoadSoundsIntoPadSendsTheChosenFiles)
{
    // The two chosen files go to pad 33 and the next pad, 34, in the order given.
    behaviour.filesToOpen = { tone("one.wav", 48000.0, 1, 300), tone("two.wav", 48000.0, 1, 301) };
    commands().loadSoundsIntoPad(33);
    behaviour.filesToOpen.clear();
    EXPECT_EQ(console->getPad(33).frames, 300u);
    EXPECT_EQ(console->getPad(34).frames, 301u);
    EXPECT_TRUE(owner.active);
}

TEST_F(SoundTransferTest, FactorySoundsFillBankZeroAndClearingTakesOnlyOneBank)
{
    ASSERT_TRUE(send(tone("keep.wav", 48000.0, 1, 400), 20));
    // Restoring the factory sounds clears every bank, then fills pads 0–7 with the eight named
    // sounds. The pending jobs must finish before the pads and the model are read.
    commands().restoreFactorySounds();
    hub().waitForPendingJobs();

    const char* names[] = { "Intro Outro", "Laughter", "Applause", "Sad Trombone", "Rim Shot", "Scary", "Crickets", "Harp" };
    for (int i = 0; i < 8; ++i)
    {
        const auto pad = console->getPad(i);
        EXPECT_EQ(pad.name, names[i]);
        EXPECT_GT(pad.frames, 0u) << names[i];
        EXPECT_EQ(hub().soundboard.getPad(i).name, names[i]);
    }
    EXPECT_EQ(console->getPad(20).channels, 0) << "every bank was cleared first";
    EXPECT_EQ(hub().soundboard.getCurrentBank(), 0);
    EXPECT_TRUE(behaviour.getMessages().isEmpty());

    ASSERT_TRUE(send(tone("bank3.wav", 48000.0, 1, 400), 27));
    // Bank 3 covers pads 24–31, so pad 27 is cleared while the factory sounds on pads 0–7 stay.
    commands().clearCurrentBank(3);
    hub().waitForPendingJobs();
    EXPECT_EQ(console->getPad(27).channels, 0);
    EXPECT_EQ(console->getPad(0).name, "Intro Outro");
    EXPECT_GT(console->getPad(7).frames, 0u);
}
