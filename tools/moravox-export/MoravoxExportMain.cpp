// moravox-export: the podcast export engine on the command line.
//
//   moravox-export list CARD_ROOT
//   moravox-export export CARD_ROOT INDEX OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]
//                 [--two-pass] [--read-bytes]
//
// list prints one line per recording: index, name, date, channels, seconds,
// frames, markers, and "cut-short" for a recording whose files end early.
// --two-pass reads the card twice for a normalised export (the older way);
// --read-bytes prints the bytes the export read (rchar of /proc/self/io).
//
// CARD_ROOT is any folder holding TARVIK/PODCASTS. The settings file is the
// application's own: names, colours and the stored export preset.

#include "podcasts/PodcastExport.h"
#include "podcasts/RecordingsCatalogue.h"
#include "settings/Settings.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace
{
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

int usage()
{
    std::cerr << "usage: moravox-export list CARD_ROOT\n"
                 "       moravox-export export CARD_ROOT INDEX OUT_FOLDER BASE_NAME [--platform NAME] [--64bit]\n"
                 "                      [--two-pass] [--read-bytes]\n";
    return 1;
}

// The bytes this process has read so far, by any read call (rchar).
juce::int64 bytesReadSoFar()
{
    const auto text = juce::File("/proc/self/io").loadFileAsString();
    return text.fromFirstOccurrenceOf("rchar:", false, false).trim().getLargeIntValue();
}

std::vector<RecordingInfo> findRecordings(const juce::File& root)
{
    RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { root }));
    catalogue.refresh();
    return catalogue.getRecordings();
}

int listRecordings(const juce::File& root)
{
    const auto recordings = findRecordings(root);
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

int exportRecording(const juce::File& root, const juce::StringArray& args)
{
    if (args.size() < 5 || ! args[2].containsOnly("0123456789"))
        return usage();
    const auto recordings = findRecordings(root);
    const auto index = static_cast<size_t>(args[2].getLargeIntValue());
    if (index >= recordings.size())
        return fail("no recording " + args[2] + " (" + juce::String(recordings.size()) + " found)");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(args[3]);
    if (! folder.createDirectory())
        return fail("cannot create " + folder.getFullPathName());

    auto settings = ExportSettings::fromSettings();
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

    ExportResult result;
    ExportControl control;
    const auto readBefore = bytesReadSoFar();
    const bool ok = PodcastExport::exportRecording(folder, recordings[index], args[4], settings, control, result);
    const auto readBytes = bytesReadSoFar() - readBefore;
    if (! ok)
        return fail("export of " + recordings[index].name + " failed: " + result.message);

    const auto& loudness = result.loudness;
    if (result.cutShort)
        std::cout << "cut short: exported the " << result.framesExported << " whole frames present" << std::endl;
    if (args.contains("--read-bytes"))
        std::cout << "read_bytes=" << readBytes << std::endl;
    if (loudness.measured)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "integrated=%.2f peak=%.2f range=%.2f gain=%.2f",
                      loudness.integratedLoudness, loudness.peak, loudness.loudnessRange, loudness.gain);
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

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    int result = 1;
    if (args.size() < 2 || (args[0] != "list" && args[0] != "export"))
    {
        result = usage();
    }
    else
    {
        const auto root = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
        if (! root.isDirectory())
            result = fail("no folder " + root.getFullPathName());
        else if (args[0] == "list")
            result = listRecordings(root);
        else if (args[0] == "export")
            result = exportRecording(root, args);
    }
    juce::Logger::setCurrentLogger(nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
