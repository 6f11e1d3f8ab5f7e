// moravox-console's effects presets and firmware update, against virtual
// consoles whose state lives in folders, the way a shell script would use it.

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "effects/EffectsModel.h"
#include "effects/EffectsRecord.h"
#include "files/EffectsPresetFile.h"

#include "support/TestPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// exitCode stays -1 when the program cannot be started. milliseconds covers the time from start to
// exit.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
    juce::uint32 milliseconds = 0;
};

// Runs moravox-console with args and collects its standard output, its exit code and the time it
// took. It reads all the output before it waits, waiting at most 120 s.
ToolRun runTool(const juce::StringArray& args)
{
    const auto tool = TestPlatform::program(juce::File(juce::String(MORAVOX_BINARY_DIR) + "/tools/moravox-console/moravox-console"));
    juce::StringArray command { tool.getFullPathName() };
    command.addArray(args);
    juce::ChildProcess process;
    ToolRun run;
    const auto start = juce::Time::getMillisecondCounter();
    if (! process.start(command, juce::ChildProcess::wantStdOut))
        return run;
    // A Windows console program ends its lines with CR LF.
    run.output = process.readAllProcessOutput().replace("\r\n", "\n");
    // readAllProcessOutput returns only once the program has closed its output, so this wait
    // covers just the program's exit.
    process.waitForProcessToFinish(120000);
    run.exitCode = int(process.getExitCode());
    run.milliseconds = juce::Time::getMillisecondCounter() - start;
    return run;
}

// Loads a state folder into a fresh VirtualConsole and returns one channel's 48-byte effects
// block. A failed load is recorded as a test failure, and the block is returned all the same.
std::array<juce::uint8, 48> blockOf(const juce::File& state, int wireChannel)
{
    VirtualConsole console;
    EXPECT_TRUE(VirtualConsoleState::load(console, state));
    return console.getEffectsBlock(wireChannel);
}
// A block that is zero everywhere except the reverb switch, which is set to 1.
EffectsBlock reverbOnBlock()
{
    EffectsBlock block {};
    setParameterValue(block, EffectsParameters::reverbEnable, 1);
    return block;
}
} // namespace

TEST(ConsoleToolPresets, PresetSavedFromOneConsoleSetsAnotherAndLeavesTheMasterAlone)
{
    const auto root = TestSupport::makeTempFolder("tool-presets");
    const auto stateA = root.getChildFile("a"), stateB = root.getChildFile("b");
    {
        // Values a preset can carry: each inside its parameter's range, different per channel.
        juce::CriticalSection lock;
        const EffectsModel model(lock);
        VirtualConsole a;
        // Each preset channel gets distinct values, for example channel 3 gets eqCutoff 83 and
        // compThreshold -130. A mix-up between channels would then show in the saved file.
        for (int channel = 0; channel < EffectsPresetFile::kNumPresetChannels; ++channel)
        {
            auto block = model.makeInitialRecord(channel).block;
            setParameterValue(block, EffectsParameters::eqCutoff, 80 + channel);
            setParameterValue(block, EffectsParameters::compThreshold, -100 - 10 * channel);
            a.setEffectsBlock(channel, block);
        }
        ASSERT_TRUE(VirtualConsoleState::save(a, stateA));
    }
    {
        VirtualConsole b; // a console whose effects are all zero but channel 2's reverb switch
        for (int channel : { 0, 1, 2, 3, 8 })
            b.setEffectsBlock(channel, {});
        b.setEffectsBlock(2, reverbOnBlock());
        ASSERT_TRUE(VirtualConsoleState::save(b, stateB));
    }

    const auto preset = root.getChildFile("voices.mvxFX");
    const auto saved = runTool({ "--virtual", stateA.getFullPathName(), "save-preset", preset.getFullPathName() });
    ASSERT_EQ(saved.exitCode, 0);
    const auto xml = juce::parseXML(preset);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "FXPreset_1_0");
    EXPECT_EQ(xml->getNumChildElements(), 4);
    EXPECT_EQ(xml->getChildElement(3)->getTagName(), "Channel_3");
    EXPECT_EQ(xml->getChildElement(0)->getNumAttributes(), 36);

    // Saving B again and getting identical text shows B now holds every value the preset carried.
    ASSERT_EQ(runTool({ "--virtual", stateB.getFullPathName(), "load-preset", preset.getFullPathName() }).exitCode, 0);
    // What B now holds gives back the same preset, and B's master is untouched.
    const auto again = root.getChildFile("again.mvxFX");
    ASSERT_EQ(runTool({ "--virtual", stateB.getFullPathName(), "save-preset", again.getFullPathName() }).exitCode, 0);
    EXPECT_EQ(again.loadFileAsString(), preset.loadFileAsString());
    EXPECT_EQ(blockOf(stateB, 8), (std::array<juce::uint8, 48> {}));
    // The block has to differ from reverbOnBlock, so the preset's values were applied, yet the
    // reverb switch must still be 1.
    EXPECT_NE(blockOf(stateB, 2), reverbOnBlock());
    EXPECT_EQ(getParameterValue(blockOf(stateB, 2), EffectsParameters::reverbEnable), 1)
        << "a preset has no reverb switch: the console's stays";
}

TEST(ConsoleToolPresets, RefusedFilesAndBadUsage)
{
    const auto root = TestSupport::makeTempFolder("tool-presets");
    const auto state = root.getChildFile("state");
    const auto notXml = root.getChildFile("noise.mvxFX");
    notXml.replaceWithText("not xml at all");
    const auto otherRoot = root.getChildFile("other.mvxFX");
    otherRoot.replaceWithText("<?xml version=\"1.0\"?><FXPreset_2_0/>");

    // The test never saves this state itself, so blockOf reads whatever the status run leaves in
    // the folder.
    const auto before = runTool({ "--virtual", state.getFullPathName(), "status" });
    ASSERT_EQ(before.exitCode, 0);
    const auto blockBefore = blockOf(state, 1);
    // Text that is not XML, a different root tag and a missing file each give exit code 1.
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-preset", notXml.getFullPathName() }).exitCode, 1);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-preset", otherRoot.getFullPathName() }).exitCode, 1);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-preset", root.getChildFile("none.mvxFX").getFullPathName() }).exitCode, 1);
    EXPECT_EQ(blockOf(state, 1), blockBefore) << "a refused preset changes nothing";
    // Too few or too many arguments give exit code 2, unlike a refused file, which gives 1.
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-preset" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-preset", "a", "b" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-preset", notXml.getChildFile("x.mvxFX").getFullPathName() }).exitCode, 1)
        << "a file cannot hold a folder";
}

TEST(ConsoleToolFirmware, UpdateInstallsTheCarriedFirmwareAndTheStateKeepsIt)
{
    const auto root = TestSupport::makeTempFolder("tool-firmware");
    const auto state = root.getChildFile("state");
    {
        VirtualConsole console;
        console.setFirmwareRelease(0x0211);
        VirtualConsole::Pad pad;
        pad.name = "Survives";
        console.setPad(3, pad);
        ASSERT_TRUE(VirtualConsoleState::save(console, state));
    }

    const auto update = runTool({ "--virtual", state.getFullPathName(), "update-firmware" });
    ASSERT_EQ(update.exitCode, 0) << update.output;
    EXPECT_TRUE(update.output.contains("firmware: 2.1.2")) << update.output;
    // The whole update has to finish within 60 s, well inside runTool's 120 s wait.
    EXPECT_LT(update.milliseconds, 60000u);

    VirtualConsole after;
    ASSERT_TRUE(VirtualConsoleState::load(after, state));
    EXPECT_EQ(after.getFirmwareRelease(), 0xC212) << "2.1.2 with extra 12, the carried image";
    EXPECT_EQ(after.getPad(3).name, "Survives");
    const auto status = runTool({ "--virtual", state.getFullPathName(), "status" });
    EXPECT_TRUE(status.output.contains("firmware: 2.1.2")) << status.output;

    // An extra argument after update-firmware is bad usage, exit code 2.
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "update-firmware", "now" }).exitCode, 2);
}

TEST(ConsoleToolFirmware, VersionsReadAsTheApplicationShowsThem)
{
    const auto root = TestSupport::makeTempFolder("tool-firmware");
    const auto state = root.getChildFile("state");
    {
        VirtualConsole console;
        console.setFirmwareRelease(0x021A);
        ASSERT_TRUE(VirtualConsoleState::save(console, state));
    }
    const auto status = runTool({ "--virtual", state.getFullPathName(), "status" });
    // The trailing newline makes the check match the whole version text, not just a prefix of a
    // longer one.
    EXPECT_TRUE(status.output.contains("firmware: 2.1.A\n")) << status.output;

    const auto update = runTool({ "--virtual", state.getFullPathName(), "update-firmware" });
    ASSERT_EQ(update.exitCode, 0) << update.output;
    EXPECT_TRUE(update.output.contains("firmware: 2.1.2 beta c\n")) << "the carried image, 2.1.2 with extra 12: " << update.output;
}
