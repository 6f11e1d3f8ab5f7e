// overview-bench: the waveform overview and the player on a card's first recording.
//
//   overview-bench overview CARD_ROOT
//       one pass over the recording; prints wall and CPU seconds and the bytes read
//   overview-bench play CARD_ROOT [--seconds N]
//       plays N seconds (default 20) in real time through the read-ahead buffer,
//       480 frames every 10 ms as a device would ask; prints the CPU used as a
//       share of one core, then renders the rest of the recording as fast as
//       it can and prints the resident memory every tenth of the way

#include "podcasts/CardFixtureWriter.h"
#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingOverview.h"
#include "podcasts/RecordingPlayerSource.h"
#include "podcasts/RecordingsCatalogue.h"
#include "settings/Settings.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <iostream>

namespace
{
constexpr int kBlock = 480;

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double wallSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

juce::int64 residentKiB()
{
    const auto status = juce::File("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf("VmRSS:", false, false).trim().getLargeIntValue();
}

int overview(const RecordingInfo& recording)
{
    std::uint64_t bytes = 0;
    OverviewComputation::Control control;
    control.sourceRead = [&bytes](std::uint64_t b) { bytes += b; };
    OverviewComputation computation(recording, RecordingOverview::kDefaultColumns);
    const double wall = wallSeconds(), cpu = cpuSeconds();
    if (computation.run(control) != OverviewComputation::Result::complete)
        return 1;
    std::cout << "overview_wall_s=" << wallSeconds() - wall << " overview_cpu_s=" << cpuSeconds() - cpu
              << " bytes=" << bytes << std::endl;
    return 0;
}

int play(const RecordingInfo& recording, double seconds)
{
    RecordingPlayerSource player(recording);
    juce::TimeSliceThread readAhead("Playback Read-Ahead");
    readAhead.startThread();
    juce::BufferingAudioSource buffered(&player, readAhead, false, 48000, 2);
    buffered.prepareToPlay(kBlock, 48000.0);
    juce::AudioBuffer<float> block(2, kBlock);

    const auto blocks = static_cast<int>(seconds * 48000 / kBlock);
    const double wall = wallSeconds(), cpu = cpuSeconds();
    double next = wall;
    for (int i = 0; i < blocks; ++i)
    {
        buffered.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, kBlock));
        next += static_cast<double>(kBlock) / 48000.0;
        const auto wait = static_cast<int>((next - wallSeconds()) * 1000.0);
        if (wait > 0)
            juce::Thread::sleep(wait);
    }
    const double used = cpuSeconds() - cpu, elapsed = wallSeconds() - wall;
    std::cout << "play_seconds=" << elapsed << " cpu_share_of_core_percent=" << 100.0 * used / elapsed << std::endl;

    // The whole recording, straight through the source: memory must stay flat.
    const auto total = player.getTotalLength();
    player.setNextReadPosition(0);
    juce::AudioBuffer<float> big(2, 4096);
    std::cout << "rss_kib_by_tenth=";
    juce::int64 nextTenth = 0;
    for (juce::int64 at = 0; at < total; at += 4096)
    {
        if (at >= nextTenth)
        {
            std::cout << residentKiB() << (nextTenth + total / 10 < total ? "," : "");
            nextTenth += total / 10;
        }
        player.getNextAudioBlock(juce::AudioSourceChannelInfo(&big, 0, 4096));
    }
    std::cout << std::endl;
    buffered.releaseResources();
    return player.hasFailed() ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    if (args.size() < 2 || (args[0] != "overview" && args[0] != "play"))
    {
        std::cerr << "usage: overview-bench overview|play CARD_ROOT [--seconds N]" << std::endl;
        return 1;
    }
    int result = 1;
    {
        RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { juce::File(args[1]) }),
                                      *Settings::getInstance());
        catalogue.refresh();
        if (catalogue.getRecordings().empty())
            std::cerr << "no recording under " << args[1] << std::endl;
        else if (args[0] == "overview")
            result = overview(catalogue.getRecordings()[0]);
        else
        {
            const int at = args.indexOf("--seconds");
            result = play(catalogue.getRecordings()[0], at >= 0 && at + 1 < args.size() ? args[at + 1].getDoubleValue() : 20.0);
        }
    }
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
