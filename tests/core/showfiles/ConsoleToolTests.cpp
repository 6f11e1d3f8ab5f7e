// moravox-console against virtual consoles whose state lives in folders.

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "effects/EffectsModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool(const juce::StringArray& args)
{
    const juce::File tool(juce::String(MORAVOX_BINARY_DIR) + "/tools/moravox-console/moravox-console");
    juce::StringArray command { tool.getFullPathName() };
    command.addArray(args);
    juce::ChildProcess process;
    ToolRun run;
    if (! process.start(command, juce::ChildProcess::wantStdOut))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    run.exitCode = int(process.getExitCode());
    return run;
}

VirtualConsole::Pad padWithSound(int seed, int channels, juce::uint32 frames)
{
    VirtualConsole::Pad pad;
    pad.name = "Tool " + juce::String(seed);
    pad.red = juce::uint8(seed);
    pad.green = juce::uint8(seed * 2);
    pad.blue = juce::uint8(seed * 3);
    pad.playMode = seed % 5;
    pad.looped = seed % 2 == 0;
    pad.channels = channels;
    pad.frames = frames;
    pad.samples.resize(size_t(frames) * size_t(channels) * 2);
    juce::Random random(seed);
    for (auto& b : pad.samples)
        b = juce::uint8(random.nextInt(256));
    return pad;
}
} // namespace

TEST(ConsoleToolTest, ShowSavedFromOneVirtualConsoleRestoresAnotherByteForByte)
{
    const auto root = TestSupport::makeTempFolder("tool");
    const auto stateA = root.getChildFile("a"), stateB = root.getChildFile("b");
    {
        VirtualConsole a;
        a.setPad(1, padWithSound(1, 2, 12000));
        a.setPad(12, padWithSound(2, 1, 5000));
        a.setPad(60, padWithSound(3, 2, 700));
        a.setBankName(1, "Second");
        a.setBankName(7, "Last");
        std::vector<juce::uint8> image(1024);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = juce::uint8(i * 5);
        a.setSettingsImage(image);
        ASSERT_TRUE(VirtualConsoleState::save(a, stateA));
    }

    const auto show = root.getChildFile("backup.mvxshow");
    auto saved = runTool({ "--virtual", stateA.getFullPathName(), "save-show", show.getFullPathName() });
    ASSERT_EQ(saved.exitCode, 0);
    ASSERT_TRUE(show.existsAsFile());

    auto loaded = runTool({ "--virtual", stateB.getFullPathName(), "load-show", show.getFullPathName() });
    ASSERT_EQ(loaded.exitCode, 0);

    VirtualConsole a, b;
    ASSERT_TRUE(VirtualConsoleState::load(a, stateA));
    ASSERT_TRUE(VirtualConsoleState::load(b, stateB));
    for (int i = 0; i < VirtualConsole::kPads; ++i)
    {
        SCOPED_TRACE("pad " + std::to_string(i));
        const auto x = a.getPad(i), y = b.getPad(i);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(std::make_tuple(x.red, x.green, x.blue, x.playMode, x.looped), std::make_tuple(y.red, y.green, y.blue, y.playMode, y.looped));
        EXPECT_EQ(x.channels, y.channels);
        EXPECT_TRUE(x.samples == y.samples);
    }
    for (int bank = 0; bank < VirtualConsole::kBanks; ++bank)
        EXPECT_EQ(a.getBankName(bank), b.getBankName(bank));
    EXPECT_TRUE(a.getSettingsImage() == b.getSettingsImage());

    // The loaded console lists the pads as JSON.
    const auto listed = runTool({ "--virtual", stateB.getFullPathName(), "pads", "1", "--json" });
    ASSERT_EQ(listed.exitCode, 0);
    const auto json = juce::JSON::parse(listed.output);
    ASSERT_TRUE(json.isArray());
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0]["name"].toString(), "Second");
    EXPECT_EQ(json[0]["pads"][4]["name"].toString(), "Tool 2");
    EXPECT_EQ(int(json[0]["pads"][4]["soundBytes"]), 10000);
    EXPECT_TRUE(json[0]["pads"][4]["soundKey"].toString().startsWith("_"));
}

TEST(ConsoleToolTest, SettingsStatusClockAndExitCodes)
{
    const auto root = TestSupport::makeTempFolder("tool");
    const auto state = root.getChildFile("state");
    const auto settings = root.getChildFile("console.mvxsettings");
    {
        const VirtualConsole empty; // no factory sounds: all of the memory free
        ASSERT_TRUE(VirtualConsoleState::save(empty, state));
    }

    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-settings", settings.getFullPathName() }).exitCode, 0);
    EXPECT_EQ(settings.getSize(), 1040);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-settings", settings.getFullPathName() }).exitCode, 0);

    const auto status = runTool({ "--virtual", state.getFullPathName(), "status" });
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.output.contains("firmware: 2.1.2")) << status.output;
    EXPECT_TRUE(status.output.contains("free memory: 536870912")) << status.output;
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "sync-clock" }).exitCode, 0);

    const auto bad = root.getChildFile("bad.mvxsettings");
    bad.replaceWithText("MVX_SET[v1.0.1]");
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-settings", bad.getFullPathName() }).exitCode, 1);
    const auto notAShow = root.getChildFile("bad.mvxshow");
    notAShow.replaceWithText("not a zip");
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-show", notAShow.getFullPathName() }).exitCode, 1);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-show", root.getChildFile("missing").getFullPathName() }).exitCode, 1);

    EXPECT_EQ(runTool({}).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "explode" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "pads", "9" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-show" }).exitCode, 2);
}

// A fresh folder is a console as it leaves the factory: the effects at their
// defaults (master included), the factory sounds on bank 0, every other pad empty.
TEST(ConsoleToolTest, AFreshVirtualConsoleIsAFactoryConsole)
{
    {
        VirtualConsole console;
        juce::CriticalSection lock;
        const EffectsModel defaults(lock);
        for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
            EXPECT_EQ(console.getEffectsBlock(EffectsChannels::toWire(channel)), defaults.makeInitialRecord(channel).block)
                << "channel " << channel;
        for (int pad = 0; pad < VirtualConsole::kPads; ++pad)
        {
            EXPECT_TRUE(console.getPad(pad).name.isEmpty()) << pad;
            EXPECT_EQ(console.getPad(pad).channels, 0) << pad;
        }
    }

    const auto state = TestSupport::makeTempFolder("tool-factory");
    const auto run = runTool({ "--virtual", state.getFullPathName(), "pads", "--json" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto banks = juce::JSON::parse(run.output);
    ASSERT_EQ(banks.size(), 8) << run.output;
    const juce::StringArray factoryNames { "Intro Outro", "Laughter", "Applause", "Sad Trombone",
                                           "Rim Shot", "Scary", "Crickets", "Harp" };
    for (int b = 0; b < 8; ++b)
        for (int p = 0; p < 8; ++p)
        {
            const auto pad = banks[b]["pads"][p];
            if (b == 0)
            {
                EXPECT_EQ(pad["name"].toString(), factoryNames[p]);
                EXPECT_GT(int(pad["soundBytes"]), 0) << factoryNames[p];
            }
            else
            {
                EXPECT_EQ(pad["name"].toString(), "") << "bank " << b << " pad " << p;
                EXPECT_EQ(int(pad["soundBytes"]), 0) << "bank " << b << " pad " << p;
            }
        }
}
