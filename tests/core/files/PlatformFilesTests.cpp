// The platform layer's file calls keep bytes, names and identities exactly,
// on every system: the calls each system offers differ in what they do
// silently (text-mode writes, renames that refuse to replace, files that all
// look like one, names read in the wrong code page).

#include "platform/PlatformFiles.h"
#include "podcasts/FileIdentity.h"
#include "storage/FileReplacement.h"
#include "storage/OutputFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The size is passed explicitly so that embedded zero bytes are kept; a C-string length would stop
// at the first zero.
juce::MemoryBlock bytesOf(const char* text, size_t size)
{
    return juce::MemoryBlock(text, size);
}

// This reads the whole file as raw bytes with no text conversion. If the load fails, the block
// stays empty and the comparison with the expected bytes fails.
juce::MemoryBlock contentsOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}
} // namespace

TEST(PlatformFiles, WritesKeepEveryByteWithNoLineEndingsAdded)
{
    const auto folder = TestSupport::makeTempFolder("platform-bytes");
    // Line feeds, a carriage return alone, a zero and the byte a text mode ends files at.
    const char raw[] = "R\nI\nF\rF\0\x1a\n";
    // Subtracting one drops only the terminator the literal adds, leaving ten bytes: seven letters
    // and control characters, then the zero, 0x1A and a final line feed.
    const auto expected = bytesOf(raw, sizeof(raw) - 1);

    const auto direct = folder.getChildFile("direct.bin");
    // The entry is created empty first and only then opened for writing, so the write goes to a
    // file that already exists.
    ASSERT_EQ(PlatformFiles::createExclusive(direct, false), PlatformFiles::CreateResult::created);
    const auto opened = PlatformFiles::openToWrite(direct);
    ASSERT_GE(opened.handle, 0);
    EXPECT_EQ(PlatformFiles::writeAt(opened.handle, 0, expected.getData(), expected.getSize()), 0);
    EXPECT_EQ(PlatformFiles::flushToDisk(opened.handle), 0);
    EXPECT_EQ(PlatformFiles::closeFile(opened.handle), 0);
    // The read-back and the size on disk check the same thing from two sides. A line feed turned
    // into two bytes, or a write cut short at the zero or 0x1A, changes the contents or the size
    // of ten.
    EXPECT_EQ(contentsOf(direct), expected);
    std::int64_t size = 0;
    EXPECT_EQ(PlatformFiles::sizeOnDisk(direct, size), 0);
    EXPECT_EQ(size, 4 + 6);

    // The writers' own buffered file, and the replacement every saved file goes through.
    const auto buffered = folder.getChildFile("buffered.bin");
    ASSERT_TRUE(buffered.create());
    {
        // The inner scope ends the `OutputFile` before the file is read back below.
        OutputFile out(buffered);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(out.write(expected.getData(), expected.getSize()));
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(contentsOf(buffered), expected);
    const auto saved = folder.getChildFile("saved.bin");
    // The target does not exist yet, so this covers a first save. The lambda's return value is the
    // writer's success.
    EXPECT_TRUE(FileReplacement::replace(saved, [&](juce::OutputStream& out) {
        return out.write(expected.getData(), expected.getSize());
    }));
    EXPECT_EQ(contentsOf(saved), expected);
}

TEST(PlatformFiles, ARenameReplacesAnExistingFileAndAStagedNameStopsBeingHidden)
{
    const auto folder = TestSupport::makeTempFolder("platform-rename");
    const auto target = folder.getChildFile("Show.mvxshow");
    ASSERT_TRUE(target.replaceWithText("old show"));
    // The staged name starts with a dot. The check below expects it hidden straight after
    // `createExclusive`, before anything is written to it.
    const auto staged = folder.getChildFile(".Show.mvxshow.staged");
    ASSERT_EQ(PlatformFiles::createExclusive(staged, false), PlatformFiles::CreateResult::created);
    EXPECT_TRUE(staged.isHidden()) << "a staged file is out of the user's sight";
    ASSERT_TRUE(staged.replaceWithText("new show"));

    // The target already exists, so the rename has to replace it. A return of zero is success.
    EXPECT_EQ(PlatformFiles::replaceEntry(staged, target), 0);
    EXPECT_FALSE(staged.exists());
    EXPECT_EQ(target.loadFileAsString(), "new show");
    // The hidden state of the staged entry must not carry over to the name it replaced.
    EXPECT_FALSE(target.isHidden()) << "the saved file shows under its own name";

    // Saving over a file that is there, as every second save does.
    EXPECT_TRUE(FileReplacement::replace(target, [](juce::OutputStream& out) { return out.writeText("third", false, false, nullptr); }));
    EXPECT_EQ(target.loadFileAsString(), "third");
    // Exclusive creation reports `alreadyThere` for the saved file rather than `created`.
    EXPECT_EQ(PlatformFiles::createExclusive(target, false), PlatformFiles::CreateResult::alreadyThere);
}

TEST(PlatformFiles, TwoFilesAreTwoIdentitiesAndOneFileIsOneWhateverThePath)
{
    const auto folder = TestSupport::makeTempFolder("platform-identity");
    const auto first = folder.getChildFile("REC0001A.WAV");
    const auto second = folder.getChildFile("REC0002A.WAV");
    // Both files hold identical bytes, so the identity checks below cannot rest on contents.
    ASSERT_TRUE(first.replaceWithText("same bytes"));
    ASSERT_TRUE(second.replaceWithText("same bytes"));

    const auto a = PlatformFiles::statusOf(first);
    const auto b = PlatformFiles::statusOf(second);
    ASSERT_TRUE(a.found && b.found);
    EXPECT_TRUE(a.regularFile);
    // Both files sit in the same folder, so they share a device and only the inode tells them
    // apart.
    EXPECT_EQ(a.device, b.device);
    EXPECT_NE(a.inode, b.inode) << "two files must not share an identity";
    EXPECT_FALSE(FileIdentity::of(first.getFullPathName()).isSameFileAs(FileIdentity::of(second.getFullPathName())));

    // This path runs through "sub" and back up. The folder is created on the next line, before the
    // identity is taken, so the path resolves to the first file.
    const auto roundabout = folder.getChildFile("sub").getChildFile("..").getChildFile("REC0001A.WAV");
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
    EXPECT_TRUE(FileIdentity::of(first.getFullPathName()).isSameFileAs(FileIdentity::of(roundabout.getFullPathName())));
    EXPECT_FALSE(PlatformFiles::statusOf(folder).regularFile);
    EXPECT_FALSE(PlatformFiles::statusOf(folder.getChildFile("missing")).found);
}

TEST(PlatformFiles, NamesOutsideAsciiAreKeptExactly)
{
    const auto folder = TestSupport::makeTempFolder("platform-names");
    // The names cover accented Latin letters, typographic punctuation, and Chinese, Japanese and
    // Korean scripts.
    for (const auto* utf8 : { "café.bin", "Émission n°3 – invité.mvxshow", "访谈 インタビュー 인터뷰.wav" })
    {
        // The name is decoded as UTF-8 explicitly, matching the bytes of the literal.
        const auto name = juce::String::fromUTF8(utf8);
        SCOPED_TRACE(utf8);
        const auto file = folder.getChildFile(name);
        ASSERT_EQ(PlatformFiles::createExclusive(file, false), PlatformFiles::CreateResult::created);
        const auto opened = PlatformFiles::openToWrite(file);
        ASSERT_GE(opened.handle, 0);
        EXPECT_EQ(PlatformFiles::writeAt(opened.handle, 0, "abc", 3), 0);
        EXPECT_EQ(PlatformFiles::closeFile(opened.handle), 0);

        juce::StringArray listed;
        // Names are read back from the folder listing itself, and the full listing is printed on
        // failure.
        for (const auto& child : folder.findChildFiles(juce::File::findFiles, false))
            listed.add(child.getFileName());
        EXPECT_TRUE(listed.contains(name)) << listed.joinIntoString(" | ");
        // The limit of 16 is above the three bytes written, so the whole file is read.
        EXPECT_EQ(PlatformFiles::readStart(file, 16).toString(), "abc");
        EXPECT_TRUE(PlatformFiles::entryExists(file));
        EXPECT_TRUE(PlatformFiles::statusOf(file).regularFile);
        // The resolved path must end in the same name, not in one converted through another code
        // page.
        EXPECT_EQ(juce::File(PlatformFiles::realPath(file)).getFileName(), name);
        // Each file is removed before the next name is tried.
        EXPECT_TRUE(file.deleteFile());
    }
}
