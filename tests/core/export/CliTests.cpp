/*
 * Runs the built moravox-export and moravox-console programs as child processes against cards
 * written by the card-fixture program, and checks their exit statuses, what they print and which
 * files they leave in the output folder. Each test first looks for the executables and skips if
 * they are missing. It then calls forgetUserData and makes a fresh temporary folder before running
 * any tool. Statuses follow one pattern: 0 for success, 1 for a command that was understood but
 * failed, and 2 for a command line that was refused. The last test also kills a child mid-export
 * and then runs PodcastExport in-process to check what that export removes.
 */
#include "ExportTestSupport.h"
#include "support/TestPlatform.h"

#include "storage/FileReplacement.h"

#include <cstdlib>
#include <optional>

using namespace ExportTest;

namespace
{
// Builds an argument list with the moravox-export executable's full path first and the caller's
// words after it, ready for run or runStdOut.
juce::StringArray exportTool(const juce::StringArray& args)
{
    juce::StringArray command { tool("moravox-export", "moravox-export").getFullPathName() };
    command.addArray(args);
    return command;
}
} // namespace

TEST(ExportCli, ListsAndExportsWithThePlatformPreset)
{
    const auto fixtureTool = tool("card-fixture", "card-fixture");
    const auto exporter = tool("moravox-export", "moravox-export");
    // Skipping instead of failing lets the rest of the suite run when the command-line targets
    // have not been built.
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile())
        GTEST_SKIP() << "build the card-fixture and moravox-export targets first";

    // This runs before the fixture and every tool run, so whatever it resets is already reset when
    // the listing below is taken.
    forgetUserData();
    const auto root = TestSupport::makeTempFolder("cli-card");
    // A three-second "standard" card. The field checks below depend on that length.
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", root.getFullPathName(), "--seconds", "3" }), 0);

    juce::String listing;
    ASSERT_EQ(runStdOut(exportTool({ "list", root.getFullPathName() }), listing), 0);
    const auto lines = juce::StringArray::fromLines(listing.trim());
    // The listing prints one line per recording, so four lines means four entries, including the
    // one that is cut short.
    ASSERT_EQ(lines.size(), 4) << "three recordings and the part whose first file is missing";
    // Fields are tab-separated and seven are expected. Field 5 is 144000, which is 3 seconds at
    // 48000 frames per second. The JSON test below gets 96000 for 2 seconds the same way.
    const auto first = juce::StringArray::fromTokens(lines[0], "\t", {});
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], "0");
    EXPECT_EQ(first[1], "Podcast 4");
    EXPECT_EQ(first[3], "14");
    EXPECT_EQ(first[5], "144000");
    EXPECT_EQ(first[6], "3");

    const auto out = root.getChildFile("out");
    juce::String printed;
    // Exports recording 2 under the base name "Ep" with the Spotify preset. The loudness summary
    // goes to standard output as space-separated key=value pairs.
    ASSERT_EQ(runStdOut(exportTool({ "export", root.getFullPathName(), "2", out.getFullPathName(), "Ep", "--platform", "Spotify" }),
                        printed), 0);
    EXPECT_TRUE(printed.startsWith("integrated=")) << printed;
    EXPECT_TRUE(printed.contains(" peak=") && printed.contains(" range=") && printed.contains(" gain=")) << printed;
    EXPECT_TRUE(out.getChildFile("Ep.wav").existsAsFile());

    // Recording 0 with the Custom preset and --64bit writes several outputs, each named from the
    // base name "Multi" plus a suffix, and a chapters file beside them.
    ASSERT_EQ(runStdOut(exportTool({ "export", root.getFullPathName(), "0", out.getFullPathName(), "Multi", "--platform",
                                     "Custom", "--64bit" }),
                        printed), 0);
    EXPECT_TRUE(out.getChildFile("Multi - Sounds.mp3").existsAsFile());
    EXPECT_TRUE(out.getChildFile("Multi.chapters.json").existsAsFile()) << "the engine's chapters file, from the tool too";

    // Exporting again under the same names replaces nothing without --force.
    const auto earlier = out.getChildFile("Ep.wav");
    // A small text file stands where the export wants to write, so any overwrite shows up both in
    // its content and in its size.
    ASSERT_TRUE(earlier.replaceWithText("the user's own file"));
    const juce::StringArray again { "export", root.getFullPathName(), "2", out.getFullPathName(), "Ep", "--platform", "Spotify" };
    juce::String refused;
    // Without --force the name clash is a failure (status 1), not a usage error. The message names
    // both the file and the option that would allow the overwrite.
    EXPECT_EQ(run(exportTool(again), &refused), 1);
    EXPECT_TRUE(refused.contains("Ep.wav") && refused.contains("--force")) << refused;
    EXPECT_EQ(earlier.loadFileAsString(), "the user's own file");
    // The same command line with --force appended; only that flag differs from the refused run.
    auto forced = again;
    forced.add("--force");
    ASSERT_EQ(runStdOut(exportTool(forced), printed), 0);
    // A real WAV file is far larger than the 19 characters written above, so a size over 1000
    // bytes shows the text was replaced.
    EXPECT_GT(earlier.getSize(), 1000) << "replaced with --force";

    juce::String errors;
    // The card holds four recordings (indexes 0 to 3), so index 7 does not exist. Errors carry the
    // program's name as a prefix.
    EXPECT_EQ(run(exportTool({ "export", root.getFullPathName(), "7", out.getFullPathName(), "X" }), &errors), 1);
    EXPECT_TRUE(errors.contains("moravox-export:")) << errors;
    // An unknown preset name and a card folder that does not exist both fail with status 1, not
    // the usage status 2 used in the next test.
    EXPECT_EQ(run(exportTool({ "export", root.getFullPathName(), "0", out.getFullPathName(), "X", "--platform", "Nope" })), 1);
    EXPECT_EQ(run(exportTool({ "list", root.getChildFile("missing").getFullPathName() })), 1);
}

// What a Linux user tries first: help and version on standard output with exit
// 0, a listing a script can parse, a recording picked by its name, and the
// manual pages that come with the tools.
TEST(ExportCli, BothToolsAnswerAsLinuxToolsDo)
{
    const auto fixtureTool = tool("card-fixture", "card-fixture");
    const auto exporter = tool("moravox-export", "moravox-export");
    const auto consoleTool = tool("moravox-console", "moravox-console");
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile() || ! consoleTool.existsAsFile())
        GTEST_SKIP() << "build the card-fixture, moravox-export and moravox-console targets first";

    // Both programs must give the same answers to --help, -h and --version, and each must ship a
    // manual page that renders cleanly.
    for (const auto& program : { exporter, consoleTool })
    {
        const auto name = program.getFileNameWithoutExtension();
        for (const juce::String flag : { "--help", "-h" })
        {
            juce::String printed;
            EXPECT_EQ(runStdOut({ program.getFullPathName(), flag }, printed), 0) << name << ' ' << flag;
            EXPECT_TRUE(printed.startsWith("usage: " + name)) << name << ' ' << flag << " printed: " << printed;
        }
        juce::String printed;
        EXPECT_EQ(runStdOut({ program.getFullPathName(), "--version" }, printed), 0) << name;
        // The version line starts with the program name and a major version of 2, and it includes
        // a build identifier in parentheses.
        EXPECT_TRUE(printed.startsWith(name + " 2.") && printed.contains("(build ")) << printed;

        // The page as a user reads it, with groff's warnings on.
        const auto page = juce::File(MORAVOX_SOURCE_DIR).getChildFile("resources/man/" + name + ".1");
        juce::String shown;
        // "-l" reads the page from the source tree instead of the installed pages, "-P cat" avoids
        // an interactive pager, and "--warnings" makes groff print its warnings where the check
        // below can see them.
        EXPECT_EQ(run({ "man", "--warnings", "-P", "cat", "-l", page.getFullPathName() }, &shown), 0) << name;
        EXPECT_TRUE(shown.contains("NAME") && shown.contains("SYNOPSIS") && shown.contains(name)) << shown;
        EXPECT_FALSE(shown.containsIgnoreCase("warning")) << shown;
    }

    forgetUserData();
    const auto root = TestSupport::makeTempFolder("cli-names");
    // A shorter card than in the first test: 2 seconds gives 96000 frames per recording.
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", root.getFullPathName(), "--seconds", "2" }), 0);
    juce::String listing;
    ASSERT_EQ(runStdOut(exportTool({ "list", root.getFullPathName(), "--json" }), listing), 0);
    const auto parsed = juce::JSON::parse(listing);
    ASSERT_TRUE(parsed.isArray()) << listing;
    // The JSON listing holds the same four recordings as the text listing, as an array of objects.
    ASSERT_EQ(parsed.size(), 4) << listing;
    const auto stereo = parsed[2];
    EXPECT_EQ(int(stereo["index"]), 2);
    EXPECT_EQ(int(stereo["channels"]), 2);
    // 2 seconds at 48000 frames per second gives 96000 frames.
    EXPECT_EQ(juce::int64(stereo["frames"]), 96000);
    EXPECT_FALSE(bool(stereo["cutShort"]));
    // The name comes from the listing itself, so selecting by name is tested without the test
    // assuming how names are formed.
    const auto name = stereo["name"].toString();
    ASSERT_TRUE(name.isNotEmpty()) << listing;

    const auto out = root.getChildFile("out");
    juce::String printed;
    // The recording's name stands where an index would go, and it picks out the same stereo
    // recording.
    ASSERT_EQ(runStdOut(exportTool({ "export", root.getFullPathName(), name, out.getFullPathName(), "ByName", "--platform", "Spotify" }),
                        printed), 0) << printed;
    const auto written = out.getChildFile("ByName.wav");
    ASSERT_TRUE(written.existsAsFile());
    // probe reports the channel count as a string; "2" confirms the stereo recording was the one
    // chosen.
    EXPECT_EQ(probe(written)["channels"], "2");
    juce::String errors;
    // A name that matches nothing is a failure (status 1), and the message quotes the name.
    EXPECT_EQ(run(exportTool({ "export", root.getFullPathName(), "No Such Show", out.getFullPathName(), "X" }), &errors), 1);
    EXPECT_TRUE(errors.contains("no recording No Such Show")) << errors;
}

// An option a command does not know is a typo the user should hear about:
// the usage, exit status 2, and nothing exported.
TEST(ExportCli, BothToolsRefuseOptionsTheyDoNotKnow)
{
    const auto fixtureTool = tool("card-fixture", "card-fixture");
    const auto exporter = tool("moravox-export", "moravox-export");
    const auto consoleTool = tool("moravox-console", "moravox-console");
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile() || ! consoleTool.existsAsFile())
        GTEST_SKIP() << "build the card-fixture, moravox-export and moravox-console targets first";

    forgetUserData();
    const auto root = TestSupport::makeTempFolder("cli-options");
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", root.getFullPathName(), "--seconds", "1" }), 0);
    const auto card = root.getFullPathName();
    const auto out = root.getChildFile("out");
    const auto outPath = out.getFullPathName();
    // Every entry must be refused with status 2. The list covers: an unknown flag after or among
    // the positional words, a --session value not accepted, --platform with no value, --all used
    // with list, batch with no selection or with two selections, an unknown command, and console
    // subcommands given an unknown flag.
    const juce::StringArray cases[] = {
        { exporter.getFullPathName(), "export", card, "0", outPath, "X", "--bogus-flag" },
        { exporter.getFullPathName(), "export", card, "--bogus-flag", "0", outPath, "X" },
        { exporter.getFullPathName(), "export", card, "2", outPath, "X", "--session", "ardour" },
        { exporter.getFullPathName(), "export", card, "2", outPath, "X", "--platform" },
        { exporter.getFullPathName(), "list", card, "--all" },
        { exporter.getFullPathName(), "batch", card, outPath, "--all", "--bogus-flag" },
        { exporter.getFullPathName(), "batch", card, outPath, "--read-bytes", "--all" },
        { exporter.getFullPathName(), "batch", card, outPath },
        { exporter.getFullPathName(), "batch", card, outPath, "--all", "--new" },
        { exporter.getFullPathName(), "batch", card, outPath, "--all", "2" },
        { exporter.getFullPathName(), "frobnicate", card },
        { consoleTool.getFullPathName(), "status", "--bogus-flag" },
        { consoleTool.getFullPathName(), "save-show", "--bogus-flag" },
        { consoleTool.getFullPathName(), "pads", "--bogus-flag" },
    };
    for (const auto& command : cases)
    {
        // Only the part after "/tools/" is kept, so a failure message stays short.
        const auto shown = command.joinIntoString(" ").fromFirstOccurrenceOf("/tools/", false, false);
        juce::String errors;
        EXPECT_EQ(run(command, &errors), 2) << shown << "\n" << errors;
        // The usage text names the program by its file name without extension, the same name the
        // --help test expects.
        EXPECT_TRUE(errors.contains("usage: " + juce::File(command[0]).getFileNameWithoutExtension())) << shown << "\n" << errors;
        // Only the bogus-flag cases have a fixed message to check. The others need just the usage
        // text and status 2.
        if (command.contains("--bogus-flag"))
        {
            EXPECT_TRUE(errors.contains("unknown option --bogus-flag")) << shown << "\n" << errors;
        }
    }
    // The output folder may be missing or empty, but nothing may have been written into it by any
    // refused command.
    EXPECT_FALSE(out.exists() && out.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0)
        << "a refused command exports nothing";
    EXPECT_FALSE(root.getChildFile("--bogus-flag").exists()) << "an option is never taken for a file's name";

    // After "--" a word is a name, whatever it starts with.
    juce::String errors;
    // After "--", "-7" is taken as a recording name. The lookup fails with status 1, not the usage
    // status 2.
    EXPECT_EQ(run({ exporter.getFullPathName(), "export", card, "--", "-7", outPath, "X" }, &errors), 1) << errors;
    EXPECT_TRUE(errors.contains("no recording -7")) << errors;
    // The batch command treats words after "--" the same way, so the same message is expected.
    EXPECT_EQ(run({ exporter.getFullPathName(), "batch", card, outPath, "--", "-7" }, &errors), 1) << errors;
    EXPECT_TRUE(errors.contains("no recording -7")) << errors;
}

// Several recordings in one run: by name or index, --all, --new; one that
// fails does not stop the others, the summary names it and the status says so.
TEST(ExportCli, BatchExportsSeveralAndRemembersWhatWasExported)
{
    const auto fixtureTool = tool("card-fixture", "card-fixture");
    const auto exporter = tool("moravox-export", "moravox-export");
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile())
        GTEST_SKIP() << "build the card-fixture and moravox-export targets first";

    forgetUserData();
    // Cleared as well as user data, so the "exported" flags and --new start from nothing on this
    // card.
    forgetExportedRecordings();
    const auto root = TestSupport::makeTempFolder("cli-batch");
    const auto card = root.getChildFile("card");
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", card.getFullPathName(), "--seconds", "1" }), 0);
    const auto out = root.getChildFile("out");

    // The exit status is ignored here. Output that does not parse gives a var whose size is 0,
    // which fails the count checks that follow.
    const auto listed = [&exporter](const juce::File& where)
    {
        juce::String listing;
        runStdOut({ exporter.getFullPathName(), "list", where.getFullPathName(), "--json" }, listing);
        return juce::JSON::parse(listing);
    };
    auto recordings = listed(card);
    ASSERT_EQ(recordings.size(), 4);
    juce::StringArray names;
    // names[i] is the name of the recording at index i in the listing.
    for (int i = 0; i < recordings.size(); ++i)
        names.add(recordings[i]["name"].toString());

    const auto batch = [&exporter, &card, &out](juce::StringArray words, juce::String& printed, juce::String& errors)
    {
        juce::StringArray command { exporter.getFullPathName(), "batch", card.getFullPathName(), out.getFullPathName() };
        command.addArray(words);
        // Standard output alone holds the summary; the failures go to standard error.
        const auto errorsFile = out.getSiblingFile("errors.txt");
        // With sh -c, "$0" is the first word after the script and "$@" holds the rest, so the tool
        // runs unchanged while only its standard error goes to a file. That file sits beside out,
        // not inside it.
        juce::StringArray shell { "sh", "-c", "\"$0\" \"$@\" 2>\"" + errorsFile.getFullPathName() + "\"" };
        shell.addArray(command);
        const int status = runStdOut(shell, printed);
        errors = errorsFile.loadFileAsString();
        return status;
    };

    juce::String printed, errors;
    // A name and an index are mixed in one selection. Both are exported, and only they become
    // marked as exported.
    ASSERT_EQ(batch({ names[2], "1", "--platform", "Spotify" }, printed, errors), 0) << errors;
    EXPECT_EQ(printed.trim(), "exported 2 of 2 recordings into " + out.getFullPathName());
    EXPECT_TRUE(out.getChildFile(names[2] + ".wav").existsAsFile());
    EXPECT_TRUE(out.getChildFile(names[1] + ".wav").existsAsFile());
    recordings = listed(card);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bool(recordings[i]["exported"]), i == 1 || i == 2) << i;

    // The first new one cannot be written: a folder holding a file stands where
    // its mix goes (--force, or the batch would refuse to start over it).
    const auto blocker = out.getChildFile(names[0] + " - Stereo Mix.wav");
    ASSERT_TRUE(blocker.getChildFile("keep").create().wasOk());
    juce::String refusal;
    // Without --force, the name clash stops the batch before any export starts (status 1).
    EXPECT_EQ(batch({ "--new", "--platform", "Spotify" }, printed, refusal), 1);
    EXPECT_TRUE(refusal.contains("use --force")) << refusal;
    // --new selects recordings 0 and 3, the two not yet exported. Recording 0 fails at the blocker
    // and recording 3 still goes through, so the status is 1 and the summary lists the failure.
    ASSERT_EQ(batch({ "--new", "--force", "--session", "rpp", "--platform", "Spotify" }, printed, errors), 1);
    EXPECT_EQ(printed.trim(), "exported 1 of 2 recordings into " + out.getFullPathName() + "; failed: " + names[0]);
    EXPECT_TRUE(errors.contains(names[0] + " failed: ")) << errors;
    EXPECT_TRUE(out.getChildFile(names[3] + ".wav").existsAsFile()) << "the one after the failure is exported";
    EXPECT_FALSE(out.getChildFile(names[0] + ".rpp").exists()) << "nothing of the failed export is left";
    // The failed export cleans up its own outputs but leaves the user's folder and its contents
    // alone.
    EXPECT_TRUE(blocker.getChildFile("keep").existsAsFile());

    // Still new: the failed one. Once it is written nothing is new, on this card wherever it is mounted.
    ASSERT_TRUE(blocker.deleteRecursively());
    // With the blocker gone, only recording 0 is still unexported, so the summary reads 1 of 1.
    ASSERT_EQ(batch({ "--new", "--session", "rpp", "--platform", "Spotify" }, printed, errors), 0) << errors;
    EXPECT_EQ(printed.trim(), "exported 1 of 1 recordings into " + out.getFullPathName());
    EXPECT_TRUE(out.getChildFile(names[0] + ".rpp").existsAsFile()) << "the multitrack one brings its project";
    const auto moved = root.getChildFile("mounted elsewhere");
    // The card is moved to a different path. A later --new finding nothing shows that the record
    // of exports does not depend on the card's path.
    ASSERT_TRUE(card.moveFileTo(moved));
    juce::String listing;
    ASSERT_EQ(runStdOut({ exporter.getFullPathName(), "batch", moved.getFullPathName(), out.getFullPathName(), "--new" }, listing), 0);
    EXPECT_EQ(listing.trim(), "exported 0 of 0 recordings into " + out.getFullPathName());
}

// A run killed in the middle (SIGKILL: nothing of its own runs) leaves its
// staged outputs and its mix copy. The next export into that folder removes
// them, and nothing of the user's that merely looks like them.
TEST(ExportCli, WhatAKilledExportLeftGoesWithTheNextExportIntoTheFolder)
{
    const auto fixtureTool = tool("card-fixture", "card-fixture");
    const auto exporter = tool("moravox-export", "moravox-export");
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile())
        GTEST_SKIP() << "build the card-fixture and moravox-export targets first";

    forgetUserData();
    const auto root = TestSupport::makeTempFolder("cli-killed");
    // Twenty seconds makes the export take long enough to be caught while it writes.
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", root.getFullPathName(), "--seconds", "20" }), 0);
    const auto out = root.getChildFile("out");
    ASSERT_TRUE(out.createDirectory());
    // Named like a staged output but written by the user. The ours filter must reject it, and the
    // cleanup must leave it.
    const auto lookalike = out.getChildFile(".Ep - Stereo Mix.wav.0123456789abcdef.partial");
    ASSERT_TRUE(lookalike.replaceWithText("the user's"));
    const auto cache = root.getChildFile("cache");
    // Held in an optional so the variable can be restored right after the in-process export,
    // before an assertion could return early. The mix-copy folder is read while the variable
    // points at the test's cache.
    std::optional<TestPlatform::ScopedVariable> cacheHome(std::in_place, TestPlatform::kCacheHomeVariable, cache.getFullPathName());
    const auto copies = PodcastExport::mixCopyFolder();

    // Counts only .partial files for which FileReplacement::temporaryFileOwner returns a non-empty
    // owner. The lookalike has to fail this check for the test to hold.
    const auto ours = [](const juce::File& folder) {
        juce::Array<juce::File> found;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.partial"))
            if (FileReplacement::temporaryFileOwner(file.getFileName()).isNotEmpty())
                found.add(file);
        return found;
    };
    juce::ChildProcess killed;
    // Stream flags of 0: the child's output is not read back.
    ASSERT_TRUE(killed.start(exportTool({ "export", root.getFullPathName(), "0", out.getFullPathName(), "Ep", "--platform",
                                          "Spotify" }),
                             0));
    // Stops as soon as a staged file appears or the child exits, with a limit of 20 seconds.
    const bool caught = TestSupport::pumpUntil([&] { return ! ours(out).isEmpty() || ! killed.isRunning(); }, 20000);
    // The kill and the wait happen before the assertion, so a failed check never leaves the child
    // running.
    killed.kill();
    killed.waitForProcessToFinish(5000);
    ASSERT_TRUE(caught);
    const auto left = ours(out);
    const auto leftCopies = ours(copies);
    ASSERT_FALSE(left.isEmpty()) << "the export was killed while it wrote";
    ASSERT_FALSE(leftCopies.isEmpty()) << "its mix copy was in the cache";

    const auto recordings = discover(root);
    ASSERT_EQ(recordings.size(), 4u);
    ExportResult result;
    // A different recording under a different name goes into the same folder. This export is
    // expected to remove what the killed run left, both in the folder and in the mix-copy cache.
    const bool exported = PodcastExport::exportRecording(out, recordings[2], "Other", wavSettings(), {}, result);
    cacheHome.reset();
    ASSERT_TRUE(exported) << result.message;
    for (const auto& file : left)
        EXPECT_FALSE(file.exists()) << file.getFileName() << " is left from the killed run";
    for (const auto& file : leftCopies)
        EXPECT_FALSE(file.exists()) << file.getFileName() << " is left in the cache";
    EXPECT_EQ(lookalike.loadFileAsString(), "the user's");
    EXPECT_TRUE(out.getChildFile("Other.wav").existsAsFile());
}
