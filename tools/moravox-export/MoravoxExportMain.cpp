// moravox-export: the podcast export engine on the command line.
//
//   moravox-export list CARD_ROOT [--json]
//   moravox-export export CARD_ROOT INDEX|NAME OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]
//                 [--two-pass] [--read-bytes] [--force] [--json] [--session rpp]
//   moravox-export batch CARD_ROOT OUT_FOLDER INDEX|NAME... | --all | --new [--platform NAME] [--64bit]
//                 [--two-pass] [--force] [--session rpp]
//   moravox-export overview CARD_ROOT INDEX|NAME --png FILE [--size WIDTHxHEIGHT]
//   moravox-export --help | --version
//
// list prints one line per recording: index, name, date, channels, seconds,
// frames, markers, and "cut-short" for a recording whose files end early;
// with --json the same as an array of objects. export takes a recording's
// index or its name, and shows its progress on stderr when that is a terminal.
// batch exports several, each under its own name; one that fails does not
// stop the others, and one summary line ends it. --new takes those never
// exported from this card. --session rpp writes an editor's project beside a
// multitrack WAV export. Exit status: 0 done, 1 failed (in a batch: any
// recording), 2 bad usage (an option the command does not know included).
// --two-pass reads the card twice for a normalised export (the older way);
// --read-bytes prints the bytes the export read (rchar of /proc/self/io) and
// the audio bytes it read from the card. Files already in OUT_FOLDER under
// the export's names are replaced only with --force, as the window asks first.
// --json prints what an export did as one object, with the mix's short-term
// loudness (one value a second) before and after the gain. overview draws the
// recording's waveform overview, read in one pass, into a PNG file.
//
// CARD_ROOT is any folder holding TARVIK/PODCASTS. The settings file is the
// application's own: names, colours and the stored export preset.

#include "podcasts/BatchExport.h"
#include "podcasts/ExportedRecordings.h"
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
#include <set>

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

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int fail(const juce::String& message)
{
    std::cerr << "moravox-export: " << message << std::endl;
    return kExitFailed;
}

constexpr const char* kUsage =
    "usage: moravox-export list CARD_ROOT [--json]\n"
    "       moravox-export export CARD_ROOT INDEX|NAME OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]\n"
    "                      [--two-pass] [--read-bytes] [--force] [--json] [--session rpp]\n"
    "       moravox-export batch CARD_ROOT OUT_FOLDER INDEX|NAME... | --all | --new\n"
    "                      [--platform NAME] [--64bit] [--two-pass] [--force] [--session rpp]\n"
    "       moravox-export overview CARD_ROOT INDEX|NAME --png FILE [--size WIDTHxHEIGHT]\n"
    "       moravox-export --help | --version\n";

int usage(const juce::String& why = {})
{
    if (why.isNotEmpty())
        std::cerr << "moravox-export: " << why << "\n";
    std::cerr << kUsage;
    return kExitUsage;
}

// One command's words: what it was given by position, and its options.
struct Arguments
{
    juce::StringArray positional;
    juce::StringArray flags;
    juce::StringPairArray values;
    juce::String error; // set when the words are not this command's
};

struct OptionRule
{
    const char* name;
    bool takesValue;
};

const OptionRule kListOptions[] = { { "--json", false } };
const OptionRule kExportOptions[] = { { "--platform", true }, { "--64bit", false }, { "--two-pass", false },
                                      { "--read-bytes", false }, { "--force", false }, { "--json", false },
                                      { "--session", true } };
const OptionRule kBatchOptions[] = { { "--platform", true }, { "--64bit", false }, { "--two-pass", false },
                                     { "--force", false }, { "--session", true }, { "--all", false },
                                     { "--new", false } };
const OptionRule kOverviewOptions[] = { { "--png", true }, { "--size", true } };

// Anything that looks like an option and is not one of the command's is
// refused: an ignored typo would export with options the user did not ask
// for. After "--" every word is a name, so a recording called "-1" is reachable.
template <size_t N>
Arguments parseArguments(const juce::StringArray& words, const OptionRule (&known)[N])
{
    Arguments parsed;
    bool onlyNames = false;
    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        if (onlyNames || ! word.startsWith("-") || word == "-")
        {
            parsed.positional.add(word);
            continue;
        }
        if (word == "--")
        {
            onlyNames = true;
            continue;
        }
        const OptionRule* rule = nullptr;
        for (const auto& option : known)
            if (word == option.name)
                rule = &option;
        if (rule == nullptr)
        {
            parsed.error = "unknown option " + word;
            return parsed;
        }
        if (! rule->takesValue)
        {
            parsed.flags.addIfNotAlreadyThere(word);
            continue;
        }
        if (i + 1 >= words.size())
        {
            parsed.error = word + " needs a value";
            return parsed;
        }
        parsed.values.set(word, words[++i]);
    }
    return parsed;
}

int help()
{
    std::cout << kUsage
              << "\n"
                 "  list      the recordings on the card under CARD_ROOT (a folder holding TARVIK/PODCASTS)\n"
                 "  export    one recording, by its index in the list or its name, into OUT_FOLDER\n"
                 "  batch     several recordings into OUT_FOLDER, each under its own name\n"
                 "  overview  one recording's waveform overview as a PNG picture (default 1200x360)\n"
                 "  --platform NAME   a loudness preset (Spotify, iTunes, ...); the stored one otherwise\n"
                 "  --64bit           RF64 files for the tracks\n"
                 "  --two-pass        read the card twice for a normalised export\n"
                 "  --read-bytes      print the bytes the export read\n"
                 "  --force           replace files of the same names already in OUT_FOLDER\n"
                 "  --json            print what the export did as JSON, with the short-term loudness\n"
                 "  --session rpp     a REAPER project beside a multitrack WAV export\n"
                 "  --all             every recording on the card\n"
                 "  --new             the recordings never exported from this card\n"
                 "\nExit status: 0 done, 1 failed (any recording of a batch), 2 bad usage.\n"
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

ExportedRecordings exportedRecordings()
{
    return ExportedRecordings(*Settings::getInstance()->getUserSettings());
}

int listJson(const std::vector<RecordingInfo>& recordings)
{
    const auto exported = exportedRecordings();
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
        o->setProperty("exported", exported.wasExported(r));
        list.add(juce::var(o));
    }
    std::cout << juce::JSON::toString(juce::var(list)) << std::endl;
    return kExitDone;
}

int listRecordings(const juce::File& root, const Arguments& args)
{
    if (args.positional.size() != 2)
        return usage();
    const auto recordings = findRecordings(root);
    if (args.flags.contains("--json"))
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
    return kExitDone;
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

// The recording a command names; false (after saying why) when there is not exactly one.
bool pickRecording(const std::vector<RecordingInfo>& recordings, const juce::String& wanted, size_t& index, int& status)
{
    const auto found = findRecording(recordings, wanted);
    if (found == kNoRecording)
        status = fail("no recording " + wanted + " (" + juce::String(recordings.size()) + " found)");
    else if (found == kSeveralRecordings)
        status = fail("several recordings are named " + wanted + "; give its index");
    else
        index = static_cast<size_t>(found);
    return found >= 0;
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
    return kExitDone;
}

int overviewPicture(const juce::File& root, const Arguments& args)
{
    if (args.positional.size() != 3 || ! args.values.containsKey("--png"))
        return usage();
    int width = 1200, height = 360;
    if (args.values.containsKey("--size"))
    {
        const auto size = args.values["--size"];
        if (! size.containsChar('x'))
            return usage("--size takes WIDTHxHEIGHT");
        width = size.upToFirstOccurrenceOf("x", false, false).getIntValue();
        height = size.fromFirstOccurrenceOf("x", false, false).getIntValue();
    }
    const auto recordings = findRecordings(root);
    size_t index = 0;
    int status = kExitDone;
    if (! pickRecording(recordings, args.positional[2], index, status))
        return status;
    const auto& recording = recordings[index];

    OverviewComputation computation(recording, width);
    if (computation.run({}) != OverviewComputation::Result::complete)
        return fail("cannot read " + recording.name);
    const auto pixels = OverviewPicture::render(computation.getOverview(), width, height);
    if (pixels.empty())
        return fail("no picture of " + juce::String(width) + "x" + juce::String(height) + " pixels");
    const auto png = OverviewPicture::encodePng(pixels, width, height);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args.values["--png"]);
    if (! file.replaceWithData(png.getData(), png.getSize()))
        return fail("cannot write " + file.getFullPathName());
    return kExitDone;
}

// The stored options with the ones given; false (after saying why) when one cannot be used.
bool exportSettingsFrom(const Arguments& args, ExportSettings& settings, int& status)
{
    settings = Settings::getInstance()->getExportSettings();
    // The application's advanced choice is for its own exports; here the project is asked for by name.
    settings.editorSession = false;
    if (args.values.containsKey("--platform"))
    {
        const auto platform = args.values["--platform"];
        auto options = Settings::getInstance()->exportOptions; // a copy: the stored choice stays
        const int preset = options.findPlatformIndex(platform);
        if (preset < 0)
        {
            status = fail("unknown platform " + platform);
            return false;
        }
        options.currentPlatformIndex = preset;
        settings.format = options.getFormat();
        settings.loudnessTarget = options.getLoudnessTarget();
        settings.mp3Bitrate = options.getMp3Settings().first;
        settings.mp3SampleRate = options.getMp3Settings().second;
    }
    if (args.values.containsKey("--session"))
    {
        if (args.values["--session"] != "rpp")
        {
            status = usage("unknown session format " + args.values["--session"] + " (rpp is the one there is)");
            return false;
        }
        settings.editorSession = true;
    }
    settings.save64Bit = settings.save64Bit || args.flags.contains("--64bit");
    if (args.flags.contains("--two-pass"))
        settings.singleCardPass = false;
    return true;
}

bool openOutputFolder(const juce::String& path, juce::File& folder)
{
    folder = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    return folder.createDirectory().wasOk();
}

// Files the export would replace, refused without --force; kExitDone when there are none.
int refuseReplacing(const juce::File& folder, const juce::Array<juce::File>& existing)
{
    if (existing.isEmpty())
        return kExitDone;
    juce::StringArray names;
    for (const auto& file : existing)
        names.add(file.getFileName());
    return fail("would replace " + names.joinIntoString(", ") + " in " + folder.getFullPathName()
                + "; use --force to replace them");
}

ExportControl stoppableControl()
{
    ExportControl control;
    control.shouldStop = [] { return stopSignal.load() != 0; };
    return control;
}

int exportRecording(const juce::File& root, const Arguments& args)
{
    if (args.positional.size() != 5 || args.positional[2].isEmpty())
        return usage();
    ExportSettings settings;
    int status = kExitDone;
    if (! exportSettingsFrom(args, settings, status))
        return status;
    const auto recordings = findRecordings(root);
    size_t index = 0;
    if (! pickRecording(recordings, args.positional[2], index, status))
        return status;

    juce::File folder;
    if (! openOutputFolder(args.positional[3], folder))
        return fail("cannot create " + folder.getFullPathName());

    // The window asks before an export replaces anything; a script says so with --force.
    const auto check = PodcastExport::checkTargets(folder, recordings[index], args.positional[4], settings);
    if (check.problem == TargetCheck::Problem::none && ! args.flags.contains("--force"))
        if (const auto refused = refuseReplacing(folder, check.existing); refused != kExitDone)
            return refused;

    ExportResult result;
    auto control = stoppableControl();
    ProgressLine progressLine;
    if (isatty(STDERR_FILENO) != 0)
        control.progress = [&progressLine](float percent) { progressLine.update(percent); };
    const auto readBefore = bytesReadSoFar();
    const bool ok = PodcastExport::exportRecording(folder, recordings[index], args.positional[4], settings, control, result);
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
    exportedRecordings().markExported(recordings[index], folder);
    if (args.flags.contains("--json"))
        return exportJson(recordings[index], result, settings);

    const auto& loudness = result.loudness;
    if (result.cutShort)
        std::cout << "cut short: exported the " << result.framesExported << " whole frames present" << std::endl;
    if (args.flags.contains("--read-bytes"))
        std::cout << "read_bytes=" << readBytes << "\ncard_read_bytes=" << result.cardBytesRead << std::endl;
    if (loudness.measured)
    {
        char line[200];
        std::snprintf(line, sizeof(line), "integrated=%.2f peak=%.2f range=%.2f gain=%.2f output=%.2f",
                      loudness.integratedLoudness, loudness.peak, loudness.loudnessRange, loudness.gain,
                      loudness.outputLoudness);
        std::cout << line << std::endl;
    }
    return kExitDone;
}

// The recordings a batch names, in list order, each once; false (after saying why) when one is not there.
bool chooseBatch(const std::vector<RecordingInfo>& recordings, const Arguments& args, std::vector<RecordingInfo>& chosen,
                 int& status)
{
    const bool all = args.flags.contains("--all");
    const bool fresh = args.flags.contains("--new");
    const auto names = juce::StringArray(args.positional.begin() + 3, args.positional.size() - 3);
    if (int(all) + int(fresh) + int(! names.isEmpty()) != 1)
    {
        status = usage("give the recordings by name or index, or --all, or --new");
        return false;
    }
    std::set<size_t> indices;
    if (all)
        for (size_t i = 0; i < recordings.size(); ++i)
            indices.insert(i);
    if (fresh)
        for (auto i : exportedRecordings().findNew(recordings))
            indices.insert(i);
    for (const auto& name : names)
        if (size_t index = 0; pickRecording(recordings, name, index, status))
            indices.insert(index);
    if (status != kExitDone)
        return false;
    for (auto i : indices)
        chosen.push_back(recordings[i]);
    return true;
}

int exportBatch(const juce::File& root, const Arguments& args)
{
    if (args.positional.size() < 3)
        return usage();
    ExportSettings settings;
    int status = kExitDone;
    if (! exportSettingsFrom(args, settings, status))
        return status;
    const auto recordings = findRecordings(root);
    std::vector<RecordingInfo> chosen;
    if (! chooseBatch(recordings, args, chosen, status))
        return status;
    juce::File folder;
    if (! openOutputFolder(args.positional[2], folder))
        return fail("cannot create " + folder.getFullPathName());
    if (! args.flags.contains("--force"))
        if (const auto refused = refuseReplacing(folder, BatchExport::existingTargets(folder, chosen, settings));
            refused != kExitDone)
            return refused;

    auto control = stoppableControl();
    ProgressLine progressLine;
    if (isatty(STDERR_FILENO) != 0)
        control.progress = [&progressLine](float percent) { progressLine.update(percent); };
    auto exported = exportedRecordings();
    const auto outcome = BatchExport::run(folder, chosen, settings, control,
                                          [&exported, &folder](const RecordingInfo& recording, const ExportResult&)
                                          { exported.markExported(recording, folder); });
    progressLine.finish();
    for (const auto& failure : outcome.failures)
        std::cerr << "moravox-export: " << failure.name << " failed: " << failure.message << std::endl;

    juce::String summary;
    summary << "exported " << outcome.exported << " of " << static_cast<int>(chosen.size()) << " recordings into "
            << folder.getFullPathName();
    if (! outcome.failures.empty())
    {
        juce::StringArray failed;
        for (const auto& failure : outcome.failures)
            failed.add(failure.name);
        summary << "; failed: " << failed.joinIntoString(", ");
    }
    if (outcome.stopped)
        summary << "; interrupted";
    std::cout << summary << std::endl;
    if (const int signalNumber = stopSignal.load(); outcome.stopped && signalNumber != 0)
        return 128 + signalNumber;
    return outcome.failures.empty() ? kExitDone : kExitFailed;
}

int runCommand(const juce::StringArray& words)
{
    const auto& command = words[0];
    Arguments args;
    if (command == "list")
        args = parseArguments(words, kListOptions);
    else if (command == "export")
        args = parseArguments(words, kExportOptions);
    else if (command == "overview")
        args = parseArguments(words, kOverviewOptions);
    else
        args = parseArguments(words, kBatchOptions);
    if (args.error.isNotEmpty())
        return usage(args.error);
    if (args.positional.size() < 2)
        return usage();
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile(args.positional[1]);
    if (! root.isDirectory())
        return fail("no folder " + root.getFullPathName());
    if (command == "list")
        return listRecordings(root, args);
    if (command == "export")
        return exportRecording(root, args);
    if (command == "overview")
        return overviewPicture(root, args);
    return exportBatch(root, args);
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

    int result = kExitUsage;
    if (args.contains("--help") || args.contains("-h"))
        result = help();
    else if (args.contains("--version"))
        result = version();
    else if (args.isEmpty() || ! juce::StringArray { "list", "export", "batch", "overview" }.contains(args[0]))
        result = usage();
    else
        result = runCommand(args);
    juce::Logger::setCurrentLogger(nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
