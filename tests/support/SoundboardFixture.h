#pragma once

// The hub against a virtual console through the real device stack, with the
// headless front end for its soundboard operations, and helpers that make
// audio files of every format the application reads.

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/SoundboardCommands.h"
#include "utils/TarvikAudioFormatManager.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace TestSupport
{
class PausedPollingOwner : public DevicePollingOwner
{
public:
    void setDevicePolling(bool on) override
    {
        active = on;
        if (! on && onPause)
            onPause();
    }
    bool isDevicePollingActive() const override { return active; }
    bool active = false;
    std::function<void()> onPause; // what the main component does besides stopping its timers
};

// Records what the hub's front end was asked.
class RecordingBehaviour : public HeadlessSoundboardBehaviour
{
public:
    juce::File chooseFileToSave(const juce::File& proposed, const juce::String& pattern) override
    {
        proposedFiles.add(proposed);
        patterns.add(pattern);
        return HeadlessSoundboardBehaviour::chooseFileToSave(proposed, pattern);
    }

    juce::Array<juce::File> proposedFiles;
    juce::StringArray patterns;
};

// A sound file written by JUCE's own writers; channel c of frame f is fill(c, f).
inline juce::File writeAudioFile(const juce::File& file, juce::AudioFormat& format, double rate, int channels,
                                 juce::int64 frames, const std::function<float(int, juce::int64)>& fill, int bits = 16)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, unsigned(channels), bits, {}, format.getQualityOptions().isEmpty() ? 0 : 5));
    if (writer == nullptr)
        return {};
    stream.release();
    constexpr int kChunk = 4096;
    juce::AudioBuffer<float> buffer(channels, kChunk);
    for (juce::int64 start = 0; start < frames; start += kChunk)
    {
        const int n = int(juce::jmin(juce::int64(kChunk), frames - start));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, fill(c, start + i));
        writer->writeFromAudioSampleBuffer(buffer, 0, n);
    }
    return file;
}

inline juce::File writeWav(const juce::File& file, double rate, int channels, juce::int64 frames,
                           const std::function<float(int, juce::int64)>& fill, int bits = 16)
{
    juce::WavAudioFormat wav;
    return writeAudioFile(file, wav, rate, channels, frames, fill, bits);
}

inline float sine(double frequency, double rate, juce::int64 frame, float amplitude = 0.5f)
{
    return amplitude * float(std::sin(2.0 * juce::MathConstants<double>::pi * frequency * double(frame) / rate));
}

// The 16-bit samples of one channel of a console pad.
inline std::vector<juce::int16> padSamples(const VirtualConsole::Pad& pad)
{
    std::vector<juce::int16> samples(pad.samples.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = juce::int16(pad.samples[2 * i] | pad.samples[2 * i + 1] << 8);
    return samples;
}

// One fresh console on the cable per test suite; each test starts from a
// known console state and a connected hub with paused polling.
class SoundboardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        console = connectVirtualConsole();
        console->plugIn(VirtualConsole::Identity::firstProduct);
        DeviceManager::getInstance()->startMonitoring();
    }

    static void TearDownTestSuite() { releaseConsoleStack(console); }

    void SetUp() override
    {
        console->clearFaults();
        console->setStoreCapacity(VirtualConsole::kStoreBytes);
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            console->setPad(i, {});
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            console->setBankName(b, {});
        ASSERT_TRUE(pumpUntil([] { return hub().isConnected(); }));
        hub().setPollingOwner(&owner);
        commands().setBehaviour(&behaviour);
        hub().setConnected(true);
        ASSERT_TRUE(hub().waitForPendingJobs());
        pumpFor(20);
        console->clearRequests();
        folder = makeTempFolder("sounds");
    }

    void TearDown() override
    {
        hub().waitForPendingJobs();
        pumpFor(20);
        commands().setBehaviour(nullptr);
        hub().setPollingOwner(nullptr);
    }

    static PodcastComms& hub() { return *PodcastComms::getInstance(); }
    static SoundboardCommands& commands() { return *SoundboardCommands::getInstance(); }

    // Reads the whole soundboard into the model and waits for it.
    static void refreshModel()
    {
        hub().refreshSoundboard();
        hub().readFreeMemory(false);
        ASSERT_TRUE(hub().waitForPendingJobs());
        pumpFor(20);
    }

    static int countWrites(juce::uint8 item)
    {
        int n = 0;
        for (const auto& r : console->getRequests())
            n += (r.direction == 0 && r.category == 3 && r.parameters[0] == item) ? 1 : 0;
        return n;
    }

    static std::shared_ptr<VirtualConsole> console;
    PausedPollingOwner owner;
    RecordingBehaviour behaviour;
    juce::File folder;
};

inline std::shared_ptr<VirtualConsole> SoundboardTest::console;
} // namespace TestSupport
