// Files a user keeps are replaced whole or not at all.

#include "storage/FileReplacement.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add(f.getFileName());
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        if (f.isHidden())
            names.add(f.getFileName());
    names.sort(true);
    return names;
}
} // namespace

TEST(FileReplacement, TheTargetIsReplacedOnlyWhenEverythingReachedTheDisk)
{
    const juce::String big = juce::String::repeatedString("0123456789", 20000); // 200 kB
    struct Case
    {
        const char* what;
        bool hadFile;
        std::function<bool(juce::OutputStream&)> writer;
        bool fullDisk;
        bool replaced;
    };
    const std::vector<Case> cases {
        { "all written", true, [&big](juce::OutputStream& out) { return out.writeString(big); }, false, true },
        { "a new file", false, [](juce::OutputStream& out) { return out.writeText("new", false, false, nullptr); }, false, true },
        { "the writer gives up", true, [](juce::OutputStream& out) { out.writeText("half", false, false, nullptr); return false; }, false, false },
        { "a full disk", true, [&big](juce::OutputStream& out) { return out.writeString(big); }, true, false },
        { "a full disk, no file before", false, [&big](juce::OutputStream& out) { return out.writeString(big); }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto folder = TestSupport::makeTempFolder("replacement");
        const auto target = folder.getChildFile("kept.mvxFX");
        if (c.hadFile)
        {
            ASSERT_TRUE(target.replaceWithText("the user's older file"));
        }

        bool ok = false;
        {
            std::unique_ptr<TestSupport::ScopedFullDisk> full;
            if (c.fullDisk)
                full = std::make_unique<TestSupport::ScopedFullDisk>(64 * 1024);
            ok = FileReplacement::replace(target, c.writer);
        }
        EXPECT_EQ(ok, c.replaced);
        if (c.replaced)
        {
            EXPECT_NE(target.loadFileAsString(), "the user's older file");
        }
        else if (c.hadFile)
        {
            EXPECT_EQ(target.loadFileAsString(), "the user's older file");
        }
        else
        {
            EXPECT_FALSE(target.exists());
        }
        EXPECT_EQ(namesIn(folder), c.replaced || c.hadFile ? juce::StringArray("kept.mvxFX") : juce::StringArray())
            << "nothing is left beside the target";
    }

    // A temporary file the writer opens by its path carries the target's name.
    const auto folder = TestSupport::makeTempFolder("replacement");
    FileReplacement replacement(folder.getChildFile("Intro.wav"));
    ASSERT_TRUE(replacement.isReady());
    EXPECT_EQ(replacement.getFile().getFileName(), "Intro.wav");
    EXPECT_NE(replacement.getFile(), folder.getChildFile("Intro.wav"));
    EXPECT_TRUE(replacement.getFile().isAChildOf(folder));
}
