#include "ExportTestSupport.h"

using namespace ExportTest;

namespace
{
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
    if (! fixtureTool.existsAsFile() || ! exporter.existsAsFile())
        GTEST_SKIP() << "build the card-fixture and moravox-export targets first";

    forgetUserData();
    const auto root = TestSupport::makeTempFolder("cli-card");
    ASSERT_EQ(run({ fixtureTool.getFullPathName(), "standard", root.getFullPathName(), "--seconds", "3" }), 0);

    juce::String listing;
    ASSERT_EQ(runStdOut(exportTool({ "list", root.getFullPathName() }), listing), 0);
    const auto lines = juce::StringArray::fromLines(listing.trim());
    ASSERT_EQ(lines.size(), 3);
    const auto first = juce::StringArray::fromTokens(lines[0], "\t", {});
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], "0");
    EXPECT_EQ(first[1], "Podcast 3");
    EXPECT_EQ(first[3], "14");
    EXPECT_EQ(first[5], "144000");
    EXPECT_EQ(first[6], "3");

    const auto out = root.getChildFile("out");
    juce::String printed;
    ASSERT_EQ(runStdOut(exportTool({ "export", root.getFullPathName(), "2", out.getFullPathName(), "Ep", "--platform", "Spotify" }),
                        printed), 0);
    EXPECT_TRUE(printed.startsWith("integrated=")) << printed;
    EXPECT_TRUE(printed.contains(" peak=") && printed.contains(" range=") && printed.contains(" gain=")) << printed;
    EXPECT_TRUE(out.getChildFile("Ep.wav").existsAsFile());

    ASSERT_EQ(runStdOut(exportTool({ "export", root.getFullPathName(), "0", out.getFullPathName(), "Multi", "--platform",
                                     "Custom", "--64bit" }),
                        printed), 0);
    EXPECT_TRUE(out.getChildFile("Multi - Sounds.mp3").existsAsFile());

    juce::String errors;
    EXPECT_EQ(run(exportTool({ "export", root.getFullPathName(), "7", out.getFullPathName(), "X" }), &errors), 1);
    EXPECT_TRUE(errors.contains("moravox-export:")) << errors;
    EXPECT_EQ(run(exportTool({ "export", root.getFullPathName(), "0", out.getFullPathName(), "X", "--platform", "Nope" })), 1);
    EXPECT_EQ(run(exportTool({ "list", root.getChildFile("missing").getFullPathName() })), 1);
}
