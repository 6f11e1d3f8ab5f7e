// moravox-export: the podcast export engine on the command line.
//
//   moravox-export list CARD_ROOT [--json]
//   moravox-export export CARD_ROOT INDEX|NAME OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]
//                 [--two-pass] [--read-bytes] [--force] [--json]
//   moravox-export overview CARD_ROOT INDEX|NAME --png FILE [--size WIDTHxHEIGHT]
//   moravox-export --help | --version
//
// list prints one line per recording: index, name, date, channels, seconds,
// frames, markers, and "cut-short" for a recording whose files end early;
// with --json the same as an array of objects. export takes a recording's
// index or its name, and shows its progress on stderr when that is a terminal.
// --two-pass reads the card twice for a normalised export (the older way);
// --read-bytes prints the bytes the export read (rchar of /proc/self/io) and
// the audio bytes it read from the card. Files already in OUT_FOLDER under
// the export's names are replaced only with --force, as the window asks first.
// --json prints what the export did as one object, with the mix's short-term
// loudness (one value a second) before and after the gain. overview draws the
// recording's waveform overview, read in one pass, into a PNG file.
//
// CARD_ROOT is any folder holding TARVIK/PODCASTS. The settings file is the
// application's own: names, colours and the stored export preset.

#include "podcasts/OverviewPicture.h"
#include "podcasts/PodcastExport.h"
#include "podcasts/RecordingsCatalogue.h"
#include "settings/Settings.h"
#include "versions/BuildTag.h"
#include "common/AppInfo.h"
#include "common/TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace
{
// SIGINT or SIGTERM stops an export as Cancel does: the staged files go, and
// the exit status is the shell's 128 + the signal's number.
std::atomic<int> stopSignal { 0 };

// The engine's progress log lines are for the application's log, not this tool's output.
class SilentLogger : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};

int fail(const juce::String& message)
{
    std::cerr << "moravox-export: " << message << std::endl;
    return 1;
}

constexpr const char* kUsage =
    "usage: moravox-export list CARD_ROOT [--json]\n"
    "       moravox-export export CARD_ROOT INDEX|NAME OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]\n"
    "                      [--two-pass] [--read-bytes] [--force] [--json]\n"
    "       moravox-export overview CARD_ROOT INDEX|NAME --png FILE [--size WIDTHxHEIGHT]\n"
    "       moravox-export --help | --version\n";

int usage()
{
    std::cerr << kUsage;
    return 1;
}

int help()
{
    std::cout << kUsage
              << "\n"
                 "  list      the recordings on the card under CARD_ROOT (a folder holding TARVIK/PODCASTS)\n"
                 "  export    one recording, by its index in the list or its name, into OUT_FOLDER\n"
                 "  overview  one recording's waveform overview as a PNG picture (default 1200x360)\n"
                 "  --platform NAME   a loudness preset (Spotify, iTunes, ...); the stored one otherwise\n"
                 "  --64bit           RF64 files for the tracks\n"
                 "  --two-pass        read the card twice for a normalised export\n"
                 "  --read-bytes      print the bytes the export read\n"
                 "  --force           replace files of the same names already in OUT_FOLDER\n"
                 "  --json            print what the export did as JSON, with the short-term loudness\n"
                 "\nSee moravox-export(1).\n";
    std::cout.flush();
    return 0;
}

int version()
{
    std::cout << "moravox-export " << AppInfo::version() << " (build " << BuildTag::tag() << ")" << std::endl;
    return 0;
}

juce::String clockText(double seconds)
{
    const auto whole = juce::jmax(0, juce::roundToInt(seconds));
    return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
}

// "\r 42%  1:23 left" on stderr, redrawn when the percentage or the estimate changes.
class ProgressLine
{
public:
    void update(float percent)
    {
        const int shownPercent = juce::jlimit(0, 100, int(percent));
        const double elapsed = juce::Time::getMillisecondCounterHiRes() / 1000.0 - started;
        // An estimate from the first percent or second is noise.
        const bool canEstimate = percent >= 1.0f && elapsed >= 1.0;
        const auto left = canEstimate ? clockText(elapsed * (100.0 - percent) / percent) + " left" : juce::String("estimating");
        const auto line = juce::String(shownPercent).paddedLeft(' ', 3) + "%  " + left;
        if (line == shown)
            return;
        std::cerr << "\r" << line.paddedRight(' ', shown.length()) << std::flush;
        shown = line;
    }

    void finish()
    {
        if (shown.isNotEmpty())
            std::cerr << std::endl;
    }

private:
    double started = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    juce::String shown;
};

// The bytes this process has read so far, by any read call (rchar).
juce::int64 bytesReadSoFar()
{
    const auto text = juce::File("/proc/self/io").loadFileAsString();
    return text.fromFirstOccurrenceOf("rchar:", false, false).trim().getLargeIntValue();
}

std::vector<RecordingInfo> findRecordings(const juce::File& root)
{
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }),
                                  *Settings::getInstance());
    catalogue.refresh();
    return catalogue.getRecordings();
}

int listJson(const std::vector<RecordingInfo>& recordings)
{
    juce::Array<juce::var> list;
    for (size_t i = 0; i < recordings.size(); ++i)
    {
        const auto& r = recordings[i];
        auto* o = new juce::DynamicObject();
        o->setProperty("index", int(i));
        o->setProperty("name", r.name);
        o->setProperty("date", r.displayDate);
        o->setProperty("channels", r.channels);
        o->setProperty("seconds", int(r.durationSeconds));
        o->setProperty("frames", juce::int64(r.totalFrames));
        o->setProperty("markers", r.getTotalMarkers());
        o->setProperty("cutShort", r.cutShort);
        list.add(juce::var(o));
    }
    std::cout << juce::JSON::toString(juce::var(list)) << std::endl;
    return 0;
}

int listRecordings(const juce::File& root, const juce::StringArray& args)
{
    const auto recordings = findRecordings(root);
    if (args.contains("--json"))
        return listJson(recordings);
    for (size_t i = 0; i < recordings.size(); ++i)
    {
        const auto& r = recordings[i];
        // A user's name could hold a tab or a line break; either would break the columns.
        std::cout << i << '\t' << r.name.replaceCharacters("\t\r\n", "   ") << '\t' << r.displayDate << '\t' << r.channels << '\t'
                  << r.durationSeconds << '\t' << r.totalFrames << '\t' << r.getTotalMarkers()
                  << (r.cutShort ? "\tcut-short" : "") << '\n';
    }
    std::cout.flush();
    return 0;
}

constexpr int kNoRecording = -1;
constexpr int kSeveralRecordings = -2;

// A name matches first, so a recording named "2" is still found by its name;
// otherwise a number is the index in the list.
int findRecording(const std::vector<RecordingInfo>& recordings, const juce::String& wanted)
{
    int match = kNoRecording;
    for (size_t i = 0; i < recordings.size(); ++i)
        if (recordings[i].name == wanted)
            match = match == kNoRecording ? int(i) : kSeveralRecordings;
    if (match != kNoRecording)
        return match;
    if (wanted.containsOnly("0123456789") && wanted.length() < 9 && wanted.getIntValue() < int(recordings.size()))
        return wanted.getIntValue();
    return kNoRecording;
}

// Minus infinity (silence) has no JSON number: null stands for it.
juce::var loudnessValue(double value)
{
    return std::isfinite(value) ? juce::var(value) : juce::var();
}

juce::var seriesJson(const std::vector<float>& values)
{
    juce::Array<juce::var> list;
    for (auto v : values)
        list.add(loudnessValue(v));
    return list;
}

int exportJson(const RecordingInfo& recording, const ExportResult& result, const ExportSettings& settings)
{
    const auto& loudness = result.loudness;
    auto* o = new juce::DynamicObject();
    o->setProperty("name", recording.name);
    o->setProperty("frames", juce::int64(result.framesExported));
    o->setProperty("cutShort", result.cutShort);
    o->setProperty("cardReadBytes", juce::int64(result.cardBytesRead));
    o->setProperty("measured", loudness.measured);
    if (loudness.measured)
    {
        o->setProperty("target", settings.loudnessTarget);
        o->setProperty("integrated", loudnessValue(loudness.integratedLoudness));
        o->setProperty("peak", loudnessValue(loudness.peak));
        o->setProperty("range", loudness.loudnessRange);
        o->setProperty("gain", loudness.gain);
        o->setProperty("limited", loudness.limiterUsed);
        o->setProperty("output", loudnessValue(loudness.outputLoudness));
        o->setProperty("shortTermBefore", seriesJson(loudness.shortTermBefore));
        o->setProperty("shortTermAfter", seriesJson(loudness.shortTermAfter));
    }
    std::cout << juce::JSON::toString(juce::var(o)) << std::endl;
    return 0;
}

int overviewPicture(const juce::File& root, const juce::StringArray& args)
{
    const int pngAt = args.indexOf("--png");
    if (args.size() < 3 || pngAt < 0 || pngAt + 1 >= args.size())
        return usage();
    int width = 1200, height = 360;
    const int sizeAt = args.indexOf("--size");
    if (sizeAt >= 0)
    {
        if (sizeAt + 1 >= args.size() || ! args[sizeAt + 1].containsChar('x'))
            return usage();
        width = args[sizeAt + 1].upToFirstOccurrenceOf("x", false, false).getIntValue();
        height = args[sizeAt + 1].fromFirstOccurrenceOf("x", false, false).getIntValue();
    }
    const auto recordings = findRecordings(root);
    const auto found = findRecording(recordings, args[2]);
    if (found == kNoRecording)
        return fail("no recording " + args[2] + " (" + juce::String(recordings.size()) + " found)");
    if (found == kSeveralRecordings)
        return fail("several recordings are named " + args[2] + "; give its index");
    const auto& recording = recordings[static_cast<size_t>(found)];

    OverviewComputation computation(recording, width);
    if (computation.run({}) != OverviewComputation::Result::complete)
        return fail("cannot read " + recording.name);
    const auto pixels = OverviewPicture::render(computation.getOverview(), width, height);
    if (pixels.empty())
        return fail("no picture of " + juce::String(width) + "x" + juce::String(height) + " pixels");
    const auto png = OverviewPicture::encodePng(pixels, width, height);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args[pngAt + 1]);
    if (! file.replaceWithData(png.getData(), png.getSize()))
        return fail("cannot write " + file.getFullPathName());
    return 0;
}

int exportRecording(const juce::File& root, const juce::StringArray& args)
{
    if (args.size() < 5 || args[2].isEmpty())
        return usage();
    const auto recordings = findRecordings(root);
    const auto found = findRecording(recordings, args[2]);
    if (found == kNoRecording)
        return fail("no recording " + args[2] + " (" + juce::String(recordings.size()) + " found)");
    if (found == kSeveralRecordings)
        return fail("several recordings are named " + args[2] + "; give its index");
    const auto index = static_cast<size_t>(found);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(args[3]);
    if (! folder.createDirectory())
        return fail("cannot create " + folder.getFullPathName());

    auto settings = Settings::getInstance()->getExportSettings();
    const int platformAt = args.indexOf("--platform");
    if (platformAt >= 0)
    {
        if (platformAt + 1 >= args.size())
            return usage();
        auto options = Settings::getInstance()->exportOptions; // a copy: the stored choice stays
        const int preset = options.findPlatformIndex(args[platformAt + 1]);
        if (preset < 0)
            return fail("unknown platform " + args[platformAt + 1]);
        options.currentPlatformIndex = preset;
        settings.format = options.getFormat();
        settings.loudnessTarget = options.getLoudnessTarget();
        settings.mp3Bitrate = options.getMp3Settings().first;
        settings.mp3SampleRate = options.getMp3Settings().second;
    }
    if (args.contains("--64bit"))
        settings.save64Bit = true;

    if (args.contains("--two-pass"))
        settings.singleCardPass = false;

    // The window asks before an export replaces anything; a script says so with --force.
    const auto check = PodcastExport::checkTargets(folder, recordings[index], args[4], settings);
    if (check.problem == TargetCheck::Problem::none && ! check.existing.isEmpty() && ! args.contains("--force"))
    {
        juce::StringArray names;
        for (const auto& file : check.existing)
            names.add(file.getFileName());
        return fail("would replace " + names.joinIntoString(", ") + " in " + folder.getFullPathName()
                    + "; use --force to replace them");
    }

    ExportResult result;
    ExportControl control;
    ProgressLine progressLine;
    control.shouldStop = [] { return stopSignal.load() != 0; };
    if (isatty(STDERR_FILENO) != 0)
        control.progress = [&progressLine](float percent) { progressLine.update(percent); };
    const auto readBefore = bytesReadSoFar();
    const bool ok = PodcastExport::exportRecording(folder, recordings[index], args[4], settings, control, result);
    const auto readBytes = bytesReadSoFar() - readBefore;
    progressLine.finish();
    // A signal after the last file was in place stops nothing: the export stands.
    if (const int signalNumber = stopSignal.load(); ! ok && signalNumber != 0)
    {
        std::cerr << "moravox-export: interrupted; nothing of the export was kept" << std::endl;
        return 128 + signalNumber;
    }
    if (! ok)
        return fail("export of " + recordings[index].name + " failed: " + result.message);
    if (args.contains("--json"))
        return exportJson(recordings[index], result, settings);

    const auto& loudness = result.loudness;
    if (result.cutShort)
        std::cout << "cut short: exported the " << result.framesExported << " whole frames present" << std::endl;
    if (args.contains("--read-bytes"))
        std::cout << "read_bytes=" << readBytes << "\ncard_read_bytes=" << result.cardBytesRead << std::endl;
    if (loudness.measured)
    {
        char line[200];
        std::snprintf(line, sizeof(line), "integrated=%.2f peak=%.2f range=%.2f gain=%.2f output=%.2f",
                      loudness.integratedLoudness, loudness.peak, loudness.loudnessRange, loudness.gain,
                      loudness.outputLoudness);
        std::cout << line << std::endl;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // message manager for the settings singleton's shutdown
    SilentLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    TerminationSignals signals([](int number) { stopSignal = number; }, TerminationSignals::Delivery::onWatcherThread);

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    int result = 1;
    if (args.contains("--help") || args.contains("-h"))
        result = help();
    else if (args.contains("--version"))
        result = version();
    else if (args.size() < 2 || (args[0] != "list" && args[0] != "export" && args[0] != "overview"))
    {
        result = usage();
    }
    else
    {
        const auto root = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
        if (! root.isDirectory())
            result = fail("no folder " + root.getFullPathName());
        else if (args[0] == "list")
            result = listRecordings(root, args);
        else if (args[0] == "export")
            result = exportRecording(root, args);
        else if (args[0] == "overview")
            result = overviewPicture(root, args);
    }
    juce::Logger::setCurrentLogger(nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
