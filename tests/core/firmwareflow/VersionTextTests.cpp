// How versions are named and compared in the application's texts, and the
// build tag the About box shows.

#include "versions/BuildTag.h"
#include "versions/FirmwareVersion.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(FirmwareVersionText, HexadecimalParts)
{
    struct Case
    {
        VersionRecord version;
        const char* text;
    };
    // The first three parts print in upper-case hexadecimal. A fourth part of zero is dropped; any
    // other follows "beta" in lower case. For example, {10, 11, 255, 0x1f} gives "A.B.FF beta 1f",
    // and the unknown record prints as "FF.FF.FF".
    const Case cases[] = {
        { { 2, 1, 2, 0 }, "2.1.2" },
        { { 2, 1, 2, 5 }, "2.1.2 beta 5" },
        { { 2, 1, 2, 12 }, "2.1.2 beta c" },
        { { 2, 1, 10, 0 }, "2.1.A" },
        { { 0, 0, 0, 0 }, "0.0.0" },
        { { 10, 11, 255, 0x1f }, "A.B.FF beta 1f" },
        { VersionRecord::unknown(), "FF.FF.FF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(firmwareVersionText(c.version), juce::String(c.text));
}

TEST(FirmwareVersionCompare, StoredVersionsAgainstAReference)
{
    struct Case
    {
        VersionRecord console, reference;
        bool beta, outdated;
    };
    // The reference is 2.1.2 beta 12. Against it, 2.1.2 beta 5 is outdated, while the 2.1.2
    // release and beta 13 are not.
    const VersionRecord image { 2, 1, 2, 12 };
    const VersionRecord zero { 0, 0, 0, 0 };
    // In the beta-build rows, a release console is outdated against a same-numbered beta
    // reference, and a beta console is not. Without the flag, beta 2 against beta 4 is outdated.
    const Case cases[] = {
        { { 2, 1, 1, 0 }, image, false, true },
        { { 2, 1, 2, 5 }, image, false, true },
        { { 2, 1, 2, 0 }, image, false, false },  // a release is newer than its betas
        { { 2, 1, 2, 12 }, image, false, false },
        { { 2, 1, 2, 13 }, image, false, false },
        { { 2, 1, 3, 0 }, image, false, false },
        { { 2, 1, 2, 3 }, { 2, 1, 2, 0 }, false, true },
        // The menu's reinstall compares with 0.0.0: only 0.0.0 betas read as outdated.
        { { 2, 1, 2, 0 }, zero, false, false },
        { { 2, 1, 2, 5 }, zero, false, false },
        { { 0, 0, 0, 1 }, zero, false, true },
        // Unknown is compared like any version here (it is the largest).
        { VersionRecord::unknown(), image, false, false },
        { VersionRecord::unknown(), VersionRecord::unknown(), false, false },
        // Beta builds: 2.1.0 against 2.1.0 looks only at whether the reference is a beta.
        { { 2, 1, 0, 0 }, { 2, 1, 0, 4 }, true, true },
        { { 2, 1, 0, 2 }, { 2, 1, 0, 4 }, true, false },
        { { 2, 1, 0, 2 }, { 2, 1, 0, 4 }, false, true },
        { { 2, 1, 0, 0 }, { 2, 1, 0, 1 }, true, true },
    };
    // The failure message prints both versions as text, plus whether the row is a beta build.
    for (const auto& c : cases)
        EXPECT_EQ(isVersionOutdated(c.console, c.reference, c.beta), c.outdated)
            << firmwareVersionText(c.console) << " against " << firmwareVersionText(c.reference)
            << (c.beta ? " (beta build)" : "");
}

TEST(FirmwareVersionCompare, CarriedImageOrUnknown)
{
    ConsoleProtocol protocol;
    // A fresh protocol already carries an image, whose version is read here. Clearing the image
    // leaves no version, so the result is unknown.
    EXPECT_EQ(carriedImageVersion(protocol), (VersionRecord { 2, 1, 2, 12 }));
    protocol.setFirmwareImage(nullptr, 0, {});
    EXPECT_TRUE(carriedImageVersion(protocol).isUnknown());
}

TEST(BuildTag, CommitIdentifierFromTheDescription)
{
    struct Case
    {
        const char* description;
        const char* tag;
    };
    // The tag is the text after "-g", with a trailing "-dirty" dropped. A description without "V"
    // is kept as it is, less "-dirty". Anything that leaves nothing gives the fallback.
    const Case cases[] = {
        { "V2.1.2b-14-g1a2b3c4", "1a2b3c4" },
        { "V2.1.2b-14-g1a2b3c4-dirty", "1a2b3c4" },
        { "V2.1.2b-0-gdeadbee", "deadbee" },
        { "1a2b3c4-dirty", "1a2b3c4" },       // not a "V" description: kept, less -dirty
        { "V2.1.2b", BuildTag::kFallback },  // no "g": nothing left
        { "", BuildTag::kFallback },         // built outside a checkout
        { "-dirty", BuildTag::kFallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTag::fromDescription(c.description), juce::String(c.tag)) << c.description;
}

TEST(BuildTag, ThisBuildCarriesItsCheckoutsCommit)
{
    const auto tag = BuildTag::tag();
    EXPECT_FALSE(tag.isEmpty());
    const auto sourceDir = juce::File(MORAVOX_SOURCE_DIR);
    // A build from a folder with no .git is expected to carry the fallback tag.
    if (! sourceDir.getChildFile(".git").exists())
    {
        EXPECT_EQ(tag, BuildTag::kFallback);
        return;
    }
    // A commit of this checkout (not necessarily HEAD: there may be commits since the build).
    juce::ChildProcess git;
    // `rev-parse --verify --quiet` exits with zero only if the tag names a commit in this
    // checkout. It prints the full hash, which must begin with the shorter tag.
    ASSERT_TRUE(git.start(juce::StringArray { "git", "-C", sourceDir.getFullPathName(), "rev-parse", "--verify",
                                              "--quiet", tag + "^{commit}" }));
    const auto commit = git.readAllProcessOutput().trim();
    EXPECT_TRUE(BuildTag::description().startsWith("V"));
    EXPECT_EQ(git.getExitCode(), 0u) << "tag " << tag;
    EXPECT_TRUE(commit.startsWith(tag)) << "tag " << tag << ", commit " << commit;
}

TEST(BuildTag, ABuildOutsideACheckoutCarriesAnEmptyDescription)
{
    const auto folder = TestSupport::makeTempFolder("buildtag");
    const auto header = folder.getChildFile("MoravoxBuildDescription.h");
    juce::ChildProcess cmake;
    // Pointing `SOURCE_DIR` at an empty temporary folder runs the script outside any checkout, so
    // it has no description to write.
    ASSERT_TRUE(cmake.start(juce::StringArray { "cmake", "-DSOURCE_DIR=" + folder.getFullPathName(),
                                                "-DOUTPUT=" + header.getFullPathName(), "-DVERSION=2.1.2b", "-P",
                                                juce::String(MORAVOX_SOURCE_DIR) + "/cmake/BuildDescription.cmake" }));
    // The wait is capped at thirty seconds. If the header is missing, the check below fails and
    // prints the empty text.
    cmake.waitForProcessToFinish(30000);
    EXPECT_TRUE(header.loadFileAsString().contains("#define MORAVOX_BUILD_DESCRIPTION \"\""))
        << header.loadFileAsString();
    // An empty description gives "unversioned", matching the fallback rows for an empty string
    // above.
    EXPECT_EQ(BuildTag::fromDescription({}), "unversioned");
}
