// What an interrupted export leaves behind: staged outputs beside the
// targets and the mix copy in the cache. The next export clears what runs
// that ended left, and nothing else.

#include "ExportTestSupport.h"

#include "platform/PlatformProcess.h"
#include "storage/FileReplacement.h"

#include <cstdlib>
#include <unistd.h>

using namespace ExportTest;

namespace
{
// The tag of a run that ended: this process's number with another start
// time (the number reused), or another boot (the power went).
juce::String endedRunTag(bool otherBoot)
{
    const auto fields = juce::StringArray::fromTokens(PlatformProcess::ownerTag(), "-", {});
    if (otherBoot)
        return fields[0] + "-" + fields[1] + "-" + (fields[2] == "00000000" ? "11111111" : "00000000");
    return fields[0] + "-1-" + fields[2];
}

juce::File plant(const juce::File& folder, const juce::String& name, const juce::String& text = "bytes")
{
    const auto file = folder.getChildFile(name);
    EXPECT_TRUE(file.replaceWithText(text));
    return file;
}

struct Planted
{
    juce::Array<juce::File> stale; // what ended runs left: must go
    juce::Array<juce::File> kept;  // everything else: must stay as it is
};

// A folder as a killed run and a user might leave it.
Planted plantLeftovers(const juce::File& folder, const juce::String& hint)
{
    Planted p;
    p.stale.add(plant(folder, "." + hint + ".moravox-" + endedRunTag(false) + "-0badc0de.partial"));
    p.stale.add(plant(folder, "." + hint + ".moravox-" + endedRunTag(true) + "-12345678.partial"));
    // A running export's (this process's) file.
    p.kept.add(plant(folder, "." + hint + ".moravox-" + PlatformProcess::ownerTag() + "-abcdef01.partial"));
    // Lookalikes that do not name a writer of ours.
    p.kept.add(plant(folder, "." + hint + ".0123456789abcdef.partial"));
    p.kept.add(plant(folder, "." + hint + ".moravox-notes.partial"));
    p.kept.add(plant(folder, hint + ".moravox-" + endedRunTag(false) + "-0badc0de.partial"));
    p.kept.add(plant(folder, "." + hint + ".moravox-" + endedRunTag(false) + "-0badc0de.partial.txt"));
    p.kept.add(plant(folder, "Notes.txt"));
    // Where an earlier export stepped aside while it was replaced: the user's only copy if the run ended there.
    p.kept.add(plant(folder, "." + hint + ".moravox-" + endedRunTag(false) + "-0badc0de.previous"));
    return p;
}

void expectOnlyStaleGone(const Planted& p)
{
    for (const auto& file : p.stale)
        EXPECT_FALSE(file.exists()) << file.getFileName() << " is left from a run that ended";
    for (const auto& file : p.kept)
    {
        EXPECT_TRUE(file.existsAsFile()) << file.getFileName() << " is not ours to remove";
        EXPECT_EQ(file.loadFileAsString(), "bytes") << file.getFileName();
    }
}
} // namespace

TEST(Leftovers, StagedFilesOfEndedRunsGoWithTheNextExportIntoTheFolderAndNothingElseDoes)
{
    const auto root = TestSupport::makeTempFolder("leftovers-staged");
    forgetUserData();
    CardFixture::Recording r;
    r.frames = 4800;
    r.markers = { 100 };
    ASSERT_TRUE(CardFixture::writeRecording(CardFixture::podcastFolder(root).getChildFile("REC0001A.WAV"), r));
    const auto recording = discoverOne(root);
    const auto out = root.getChildFile("out");
    ASSERT_TRUE(out.createDirectory());
    const auto planted = plantLeftovers(out, "Ep.wav");

    // A link named as a stale staged file: the link is not ours to follow or remove.
    const auto userFile = plant(root, "precious.wav");
    const auto link = out.getChildFile(".Ep.chapters.json.moravox-" + endedRunTag(false) + "-0badc0de.partial");
    ASSERT_EQ(symlink(userFile.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    ExportResult result;
    ASSERT_TRUE(PodcastExport::exportRecording(out, recording, "Ep", wavSettings(), {}, result)) << result.message;
    expectOnlyStaleGone(planted);
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(userFile.loadFileAsString(), "bytes");
    EXPECT_TRUE(out.getChildFile("Ep.wav").existsAsFile());
}

TEST(Leftovers, MixCopiesOfEndedRunsGoAndTheStagedNamesSayWhoseTheyAre)
{
    const auto root = TestSupport::makeTempFolder("leftovers-mix");
    const auto cache = root.getChildFile("cache");
    const juce::String previous = getenv("XDG_CACHE_HOME") != nullptr ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);
    const auto copies = PodcastExport::mixCopyFolder();
    ASSERT_TRUE(copies.isAChildOf(cache));
    ASSERT_TRUE(copies.createDirectory());
    const auto planted = plantLeftovers(copies, "Ep - mix");

    PodcastExport::removeStaleMixCopies();
    expectOnlyStaleGone(planted);

    const auto made = FileReplacement::createTemporary(copies, juce::String::repeatedString("x", 300), true);
    if (previous.isEmpty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", previous.toRawUTF8(), 1);
    ASSERT_TRUE(made.existsAsFile());
    EXPECT_LE(made.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_EQ(FileReplacement::temporaryFileOwner(made.getFileName()), PlatformProcess::ownerTag());
    EXPECT_EQ(PlatformProcess::ownerState(PlatformProcess::ownerTag()), PlatformProcess::Owner::running);
    const auto fields = juce::StringArray::fromTokens(PlatformProcess::ownerTag(), "-", {});
    ASSERT_EQ(fields.size(), 3);
    EXPECT_NE(fields[1], "0") << "the start time is read, so a reused process number is told apart";
    FileReplacement::removeStaleTemporaries(copies);
    EXPECT_TRUE(made.existsAsFile()) << "a running export's copy stays";
}
