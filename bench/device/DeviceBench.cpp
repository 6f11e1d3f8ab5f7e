// Measures our side of the device link: a full soundboard read in the hub's
// order and a 1 MB sound upload, against the virtual console with no latency.
// The console model runs in the caller's thread; its own CPU time is taken
// out of the figures so they show our stack alone.

#include "VirtualConsole.h"

#include "firmware/HidTransport.h"
#include "firmware/SoundSource.h"
#include "firmware/bellhaven.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
// Thirty soundboard runs and five upload runs; report takes the run at index size / 2 after
// sorting by wall time, which is index 15 of 30 and index 2 of 5.
constexpr int kSoundboardRuns = 30;
constexpr int kUploadRuns = 5;
constexpr juce::int64 kUploadFrames = 524288; // mono: 1 MiB of samples

// Only the calling thread's CPU time is read, and the console model runs on that same thread, so
// its share can be subtracted. Example: 2 s and 500000 ns give 2000500 us.
double threadCpuMicroseconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// A mono 48 kHz source of kUploadFrames frames, so the upload run reads no file while it is timed.
class SilenceSource : public SoundSource
{
public:
    bool open() override { return true; }
    int getNumChannels() const override { return 1; }
    double getSampleRate() const override { return 48000.0; }
    juce::int64 getLengthInFrames() const override { return kUploadFrames; }
    // Each value is the position counted from start and masked to 0..16383, so the output depends
    // only on where the read begins.
    bool readFrames(juce::int64 start, int frames, int channels, juce::int16* out) override
    {
        for (int i = 0; i < frames * channels; ++i)
            out[i] = juce::int16((start + i) & 0x3FFF);
        return true;
    }
};

// One timed run: its wall milliseconds, this thread's CPU less the console model's, and the
// console's host write count.
struct Run
{
    double wallMs = 0;
    double stackCpuUs = 0;
    int exchanges = 0;
};

// clearRequests runs first, and the three readings are taken just before and after the work, so
// the figures cover only the work. Example: 9000 us of thread CPU with 3000 us of model CPU leaves
// stackCpuUs at 6000.
template <typename Work>
Run measure(VirtualConsole& console, Work&& work)
{
    console.clearRequests();
    const auto modelBefore = console.getModelCpuNanoseconds();
    const auto cpuBefore = threadCpuMicroseconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    work();
    Run run;
    run.wallMs = juce::Time::getMillisecondCounterHiRes() - wallBefore;
    const double modelUs = double(console.getModelCpuNanoseconds() - modelBefore) / 1e3;
    run.stackCpuUs = threadCpuMicroseconds() - cpuBefore - modelUs;
    run.exchanges = console.getHostWriteCount();
    return run;
}

// Reads 64 pads, eight per bank, then each bank's name: 8 × (8 × 8 + 1) = 520 requests per pass.
// Bank 2, position 5 is pad 21. Failures are folded in with &=, so the remaining reads still run
// and each pass makes the same requests.
bool readSoundboard(ConsoleProtocol& protocol)
{
    bool ok = true;
    for (int bank = 0; bank < 8; ++bank)
    {
        for (int position = 0; position < 8; ++position)
        {
            const int pad = bank * 8 + position;
            juce::uint8 r, g, b;
            int mode, channels, flag;
            juce::String name;
            juce::uint32 size, crc;
            bool looped;
            ok &= protocol.readPadColour(pad, r, g, b);
            ok &= protocol.readPadPlayMode(pad, mode);
            ok &= protocol.readPadName(pad, name);
            ok &= protocol.readPadSoundSize(pad, size);
            ok &= protocol.readPadSoundCrc(pad, crc);
            ok &= protocol.readPadSoundSize(pad, size);
            ok &= protocol.readPadSoundInfo(pad, channels, flag);
            ok &= protocol.readPadLooped(pad, looped);
        }
        juce::String bankName;
        ok &= protocol.readBankName(bank, bankName);
    }
    return ok;
}

// runs is taken by value, so the caller's order is kept. Example: a median run of 520 exchanges in
// 13 ms gives 40000 exchanges/s.
void report(const char* what, std::vector<Run> runs, const char* unit)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wallMs < b.wallMs; });
    const auto& median = runs[runs.size() / 2];
    const double perSecond = median.exchanges / (median.wallMs / 1000.0);
    std::printf("%-22s %6d %-9s  wall %8.2f ms (best %8.2f)  %9.0f exchanges/s  %6.2f us CPU/exchange\n", what,
                median.exchanges, unit, median.wallMs, runs.front().wallMs, perSecond,
                median.stackCpuUs / median.exchanges);
}
} // namespace

int main()
{

    // The console is plugged in and installed as the transport backend before connect, so the
    // protocol opens the virtual console.
    auto console = std::make_shared<VirtualConsole>();
    console->plugIn();
    HidTransport::setBackend(console);

    ConsoleProtocol protocol;
    if (! protocol.connect(true))
    {
        std::fprintf(stderr, "could not open the virtual console\n");
        return 1;
    }

    // Warm up caches and allocations before measuring.
    readSoundboard(protocol);

    std::vector<Run> soundboard;
    for (int i = 0; i < kSoundboardRuns; ++i)
        soundboard.push_back(measure(*console, [&] { readSoundboard(protocol); }));

    std::vector<Run> upload;
    for (int i = 0; i < kUploadRuns; ++i)
    {
        upload.push_back(measure(*console, [&]
                                 {
                                     SilenceSource source;
                                     ConsoleProtocol::SentSound sent;
                                     // Pad 7, named "bench". Any result other than sendDone is
                                     // reported, but the run is still kept in the figures.
                                     if (protocol.sendSound(source, 7, "bench", {}, sent) != ConsoleProtocol::sendDone)
                                         std::fprintf(stderr, "upload failed\n");
                                 }));
    }

    // With the cable pulled, before the monitor has noticed: every exchange must fail at once.
    console->unplug();
    // The figure is averaged over 100 reads so that one exchange's time stands clear of the
    // timer's resolution.
    constexpr int kUnpluggedExchanges = 100;
    const auto unpluggedStart = juce::Time::getMillisecondCounterHiRes();
    int failed = 0;
    for (int i = 0; i < kUnpluggedExchanges; ++i)
    {
        juce::uint8 status = 0;
        failed += protocol.readStatus(status) ? 0 : 1;
    }
    const double unpluggedMs = (juce::Time::getMillisecondCounterHiRes() - unpluggedStart) / kUnpluggedExchanges;

    std::printf("Device link against the virtual console, zero latency (median of %d and %d runs)\n",
                kSoundboardRuns, kUploadRuns);
    report("full soundboard read", soundboard, "exchanges");
    report("1 MB sound upload", upload, "writes");
    std::printf("%-22s %6d failed     %.4f ms each\n", "unplugged exchange", failed, unpluggedMs);
    return 0;
}
