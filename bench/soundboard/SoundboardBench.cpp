// Measures the soundboard's heavy paths against the virtual console with no
// latency, one measurement per process so the peak memory is its own:
//
//   moravox_soundboard_bench upload FILE   one file to a pad through the hub
//   moravox_soundboard_bench show PADS SECONDS
//                                          a show of PADS stereo sounds saved and loaded
//
// Prints wall and CPU time (every thread of the process, the console model's
// own CPU taken out) and the peak resident memory less what the virtual
// console holds as sound data.

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "files/ShowFile.h"
#include "firmware/HidTransport.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/SoundboardCommands.h"
#include "utils/SoundCache.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <sys/resource.h>

namespace
{
// Shorthands for the two singletons that the measurements drive.
PodcastComms& hub() { return *PodcastComms::getInstance(); }
SoundboardCommands& commands() { return *SoundboardCommands::getInstance(); }

// User plus system time for every thread in the process, read through getrusage on RUSAGE_SELF.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is in KiB on Linux, hence the division. It is a high-water mark for the whole process,
// so a later reading is never below an earlier one.
double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The current resident size, from the VmRSS line of /proc, given in kB. Returns 0 when the line is
// not found.
double residentMiB()
{
    juce::StringArray lines;
    juce::File("/proc/self/status").readLines(lines);
    for (const auto& line : lines)
        if (line.startsWith("VmRSS:"))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue() / 1024.0;
    return 0.0;
}

// Bytes of raw sample data over all kPads pads; empty pads add nothing.
double consoleSoundMiB(const VirtualConsole& console)
{
    double bytes = 0.0;
    for (int i = 0; i < VirtualConsole::kPads; ++i)
        bytes += double(console.getPad(i).samples.size());
    return bytes / (1024.0 * 1024.0);
}

// done is checked before each slice of at most 5 ms and once more at the end, so a condition met
// at the deadline still counts.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
}

// Starts on construction. report prints the time since then without resetting, so it can be called
// more than once. The console is held by reference and must outlive the stopwatch.
struct Stopwatch
{
    double wall = juce::Time::getMillisecondCounterHiRes();
    double cpu = processCpuSeconds();
    juce::int64 modelNs;
    const VirtualConsole& console;

    // wall and cpu take their default initialisers; the model's CPU counter is read from the
    // console here.
    explicit Stopwatch(const VirtualConsole& c) : modelNs(c.getModelCpuNanoseconds()), console(c) {}

    void report(const char* what) const
    {
        const double model = double(console.getModelCpuNanoseconds() - modelNs) / 1e9;
        std::printf("%-28s wall %7.3f s   cpu %7.3f s (console model %.3f s taken out)\n", what,
                    (juce::Time::getMillisecondCounterHiRes() - wall) / 1000.0, processCpuSeconds() - cpu - model, model);
    }
};

// Two channels of 16-bit samples make 4 bytes per frame. A 10 s pad holds 480000 frames, or
// 1920000 bytes.
VirtualConsole::Pad stereoPad(int seed, juce::uint32 frames)
{
    VirtualConsole::Pad pad;
    pad.name = "Pad " + juce::String(seed);
    pad.channels = 2;
    pad.frames = frames;
    pad.samples.resize(size_t(frames) * 4);
    // Seeded with the pad's number, so each pad differs yet every run produces the same data.
    juce::Random random(seed);
    for (size_t i = 0; i < pad.samples.size(); i += 2)
    {
        // A quiet signal, so the archive's deflate has real work like with music.
        const auto v = juce::int16(random.nextInt(2000) - 1000);
        // The low byte comes first: -3 is 0xFFFD, stored as 0xFD then 0xFF.
        pad.samples[i] = juce::uint8(v & 0xff);
        pad.samples[i + 1] = juce::uint8((v >> 8) & 0xff);
    }
    return pad;
}

int upload(VirtualConsole& console, const juce::File& file)
{
    // Read before the stopwatch starts, so reading /proc is not part of the timed work.
    const double before = residentMiB();
    const Stopwatch watch(console);
    const bool sent = commands().transferSoundFiles({ file.getFullPathName() }, 0, 8);
    watch.report("upload (decode+resample+send)");
    // Taken before anything copies the console's sound out of it.
    const double peak = peakResidentMiB();
    const auto pad = console.getPad(0);
    if (! sent || pad.channels == 0)
    {
        std::fprintf(stderr, "upload failed\n");
        return 1;
    }
    // Example: 2880000 bytes of sound come to about 2.7 MiB.
    const double consoleMiB = double(pad.samples.size()) / 1048576.0;
    std::printf("  %u frames at 48 kHz; resident before %.1f MiB, peak %.1f MiB, of which the console's sound data %.1f MiB\n",
                pad.frames, before, peak, consoleMiB);
    std::printf("  peak less the console's sound data: %.1f MiB\n", peak - consoleMiB);
    return 0;
}

int show(VirtualConsole& console, int pads, double seconds)
{
    // Each pad gets seconds × 48000 frames. Eight pads of 10 s make about 14.6 MiB of console
    // data.
    for (int i = 0; i < pads; ++i)
        console.setPad(i, stereoPad(i + 1, juce::uint32(seconds * 48000.0)));
    // The hub picks up the new pads and finishes its jobs, then the sounds cache is emptied, so
    // the first save must download every sound.
    hub().refreshSoundboard();
    hub().waitForPendingJobs();
    deleteSoundsCache();

    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("moravox-bench.mvxshow");
    {
        ShowFile::queueFullRead();
        const Stopwatch watch(console);
        if (ShowFile::save(file) != ShowFile::Outcome::done)
            return 1;
        watch.report("show save (downloads all)");
    }
    const double peakAfterSave = peakResidentMiB();
    std::printf("  archive %.1f MiB, peak resident %.1f MiB, of which the console's sound data %.1f MiB\n",
                double(file.getSize()) / 1048576.0, peakAfterSave, consoleSoundMiB(console));
    {
        // The same save again, now with the sounds the first save fetched, to time the cached
        // path.
        ShowFile::queueFullRead();
        const Stopwatch watch(console);
        if (ShowFile::save(file) != ShowFile::Outcome::done)
            return 1;
        watch.report("show save (all cached)");
    }
    // Every pad is emptied and the hub brought up to date, so the load must send every sound back.
    for (int i = 0; i < VirtualConsole::kPads; ++i)
        console.setPad(i, {});
    hub().refreshSoundboard();
    hub().waitForPendingJobs();
    {
        ShowFile::queueFullRead();
        hub().waitForPendingJobs();
        const Stopwatch watch(console);
        if (ShowFile::load(file) != ShowFile::Outcome::done)
            return 1;
        watch.report("show load");
    }
    // Since this is a process high-water mark, it can still be the peak reached during the saves.
    const double peakAfterLoad = peakResidentMiB();
    std::printf("  peak resident %.1f MiB, of which the console's sound data %.1f MiB\n", peakAfterLoad, consoleSoundMiB(console));
    // The archive and the sounds cache are removed, so the next run starts from the same state.
    file.deleteFile();
    deleteSoundsCache();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    if (args.isEmpty())
    {
        std::fprintf(stderr, "usage: moravox_soundboard_bench upload FILE | show PADS SECONDS\n");
        return 2;
    }

    // Created first on this thread, which pumpUntil then drives as the message thread.
    juce::MessageManager::getInstance();
    auto console = std::make_shared<VirtualConsole>();
    console->plugIn(VirtualConsole::Identity::firstProduct);
    HidTransport::setBackend(console);
    DeviceManager::getInstance()->startMonitoring();
    // Gives the device monitor up to 5 s to find the console and connect the hub; otherwise exits
    // with 1.
    if (! pumpUntil([] { return hub().isConnected(); }, 5000))
        return 1;
    hub().setConnected(true);
    hub().waitForPendingJobs();

    // Stays 2 when the command or its number of arguments does not match.
    int result = 2;
    if (args[0] == "upload" && args.size() == 2)
        result = upload(*console, juce::File::getCurrentWorkingDirectory().getChildFile(args[1]));
    else if (args[0] == "show" && args.size() == 3)
        result = show(*console, args[1].getIntValue(), args[2].getDoubleValue());

    // Teardown runs in reverse of setup: the hub and device manager, then the backend, then the
    // remaining shutdown objects, and the message manager last.
    PodcastComms::deleteInstance();
    DeviceManager::deleteInstance();
    HidTransport::setBackend(nullptr);
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
