// Files a user keeps are replaced whole or not at all.

#include "storage/FileReplacement.h"

#include "platform/PlatformFiles.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Checks FileReplacement, which writes to another file and replaces the target only when the whole
// write reached the disk. A table of cases covers a complete write, a new file, a writer that
// returns false and a full disk, checking the target's content and that the folder holds nothing
// else afterwards. Further tests check that a symbolic link keeps pointing at its file and the
// file keeps its permissions, that a dangling link is replaced by a plain file, and that targets
// whose names take up to 255 UTF-8 bytes can be replaced and staged.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    // The first listing skips hidden entries and the second adds only the hidden ones, so a
    // leftover hidden temporary file also shows up; the result is sorted for comparison.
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
    // 20000 copies of ten characters make 200,000 bytes, enough that a full disk cannot take it
    // all.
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
            // Without full-disk support the case is skipped, although its folder and older file
            // were already made.
            if (c.fullDisk && ! TestSupport::ScopedFullDisk::supported())
                continue;
            // The full disk lasts only to the end of these braces, so the checks below read files
            // with space free again.
            if (c.fullDisk)
                full = std::make_unique<TestSupport::ScopedFullDisk>(64 * 1024);
            ok = FileReplacement::replace(target, c.writer);
        }
        EXPECT_EQ(ok, c.replaced);
        // Replaced means new content; not replaced means the older text stays, or no target at all
        // when there was none before.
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
        // Whatever the outcome, the folder holds only the target or nothing, never a temporary
        // file.
        EXPECT_EQ(namesIn(folder), c.replaced || c.hadFile ? juce::StringArray("kept.mvxFX") : juce::StringArray())
            << "nothing is left beside the target";
    }

    // A temporary file the writer opens by its path carries the target's name.
    const auto folder = TestSupport::makeTempFolder("replacement");
    // getFile is the file a writer would open: same name as the target, a different path, inside
    // the same folder.
    FileReplacement replacement(folder.getChildFile("Intro.wav"));
    ASSERT_TRUE(replacement.isReady());
    EXPECT_EQ(replacement.getFile().getFileName(), "Intro.wav");
    EXPECT_NE(replacement.getFile(), folder.getChildFile("Intro.wav"));
    EXPECT_TRUE(replacement.getFile().isAChildOf(folder));
}

// Replacing keeps what the user set up around the file: a link stays a link
// (the file it leads to gets the new content) and the file keeps its
// permissions. A link to nothing is replaced itself, never followed.
TEST(FileReplacement, ALinkStaysALinkAndTheFileKeepsItsPermissions)
{
    const auto folder = TestSupport::makeTempFolder("replacement-link");
    const auto real = folder.getChildFile("store/show.mvxshow");
    ASSERT_TRUE(real.getParentDirectory().createDirectory());
    ASSERT_TRUE(real.replaceWithText("old"));
    ASSERT_TRUE(PlatformFiles::setMode(real, 0640));
    const auto firstMode = PlatformFiles::statusOf(real).mode; // 0640, or what Windows keeps of it
    const auto link = folder.getChildFile("show.mvxshow");
    ASSERT_TRUE(real.createSymbolicLink(link, true));

    // Writing through the link leaves the link in place, puts the text in the linked file and
    // keeps that file's mode.
    ASSERT_TRUE(FileReplacement::replaceWithText(link, "new"));
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(link.getLinkedTarget(), real);
    EXPECT_EQ(real.loadFileAsString(), "new");
    EXPECT_EQ(PlatformFiles::statusOf(real).mode, firstMode);

    // Staged like an export's files: the same.
    ASSERT_TRUE(PlatformFiles::setMode(real, 0604));
    const auto secondMode = PlatformFiles::statusOf(real).mode;
    {
        // The staged form writes first and commits separately, with the same outcome for the link
        // and the mode.
        FileReplacement staged(link, FileReplacement::Placement::hiddenFile);
        ASSERT_TRUE(staged.write([](juce::OutputStream& out) { return out.writeText("staged", false, false, nullptr); }));
        ASSERT_TRUE(staged.commit());
    }
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(real.loadFileAsString(), "staged");
    EXPECT_EQ(PlatformFiles::statusOf(real).mode, secondMode);

    // The link points into a folder that does not exist; the replacement turns the link into a
    // plain file and creates nothing where it pointed.
    const auto dangling = folder.getChildFile("gone.mvxshow");
    const auto nowhere = folder.getChildFile("nowhere/file");
    ASSERT_TRUE(nowhere.createSymbolicLink(dangling, true));
    ASSERT_TRUE(FileReplacement::replaceWithText(dangling, "here"));
    EXPECT_FALSE(dangling.isSymbolicLink());
    EXPECT_EQ(dangling.loadFileAsString(), "here");
    EXPECT_FALSE(nowhere.exists());
}

// The longest names file systems take are saved again: the temporary
// folder's and file's names are cut to fit, the target keeps its own.
TEST(FileReplacement, TargetsWithNamesUpTo255BytesAreReplaced)
{
    const auto folder = TestSupport::makeTempFolder("replacement-long");
    for (int bytes : { 238, 239, 247, 255 })
        for (const auto* character : { "a", "\xc3\xa9" })
        {
            const auto width = static_cast<int>(std::strlen(character));
            // Fills bytes - 4 with whole characters, pads with "b", then adds ".wav"; for 255
            // bytes of the two-byte character: 251 / 2 = 125 characters (250 bytes), one "b", then
            // 4 bytes of ".wav".
            auto name = juce::String::repeatedString(juce::String::fromUTF8(character), (bytes - 4) / width);
            name += juce::String::repeatedString("b", bytes - 4 - static_cast<int>(name.getNumBytesAsUTF8())) + ".wav";
            SCOPED_TRACE(juce::String(bytes) + " bytes of " + character);
            ASSERT_EQ(static_cast<int>(name.getNumBytesAsUTF8()), bytes);
            const auto target = folder.getChildFile(name);
            // JUCE's own replaceWithText cannot write these names.
            ASSERT_TRUE(target.create() && target.appendText("first"));
            EXPECT_TRUE(FileReplacement::replaceWithText(target, "again"));
            EXPECT_EQ(target.loadFileAsString(), "again");
            // The staged file's name must also fit in 255 bytes, even though it is built from a
            // name that already uses all of them.
            FileReplacement staged(target, FileReplacement::Placement::hiddenFile);
            EXPECT_TRUE(staged.isReady());
            EXPECT_LE(staged.getFile().getFileName().getNumBytesAsUTF8(), 255u);
            // Deleted after each round, so the final check finds the folder empty.
            target.deleteFile();
        }
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0) << "nothing left beside";
}
