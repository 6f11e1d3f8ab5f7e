// Effects preset files: the exact text, reading back, refusing what is not a
// preset, and the whole save and load against the virtual console.

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "files/EffectsPresetFile.h"
#include "podcastercomms/PodcastComms.h"

#include "support/ConsoleStack.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using EffectsPresetFile::ChannelBlocks;

// Tests the effects preset file in three layers: the exact text written for an initial model,
// parsing that text back with its clamping and refusal rules, and saving and loading through the
// hub with and without a virtual console. The text tests build four channel blocks from
// EffectsModel::makeInitialRecord and compare the output with a golden file in the source tree.
// The offline save test reuses that golden file, because with no console the save writes the
// model's initial contents. The console tests share one virtual console across the suite; each
// test waits for the hub to connect, installs a fake polling owner that counts pauses and resumes,
// and pushes values with setOnConsole, which waits until the console's block shows them.
juce::File goldenFile()
{
    return juce::File(MORAVOX_SOURCE_DIR).getChildFile("tests/core/files/data/initial.mvxFX");
}

class EffectsPresetTextTest : public ::testing::Test
{
protected:
    // Only channels 0 to 3, the ones a preset file carries, each at the model's initial block.
    ChannelBlocks initialBlocks() const
    {
        ChannelBlocks blocks {};
        for (int c = 0; c < 4; ++c)
            blocks[(size_t) c] = model.makeInitialRecord(c).block;
        return blocks;
    }

    // A linear search of one channel's pairs; a missing index records a non-fatal failure and
    // returns -1, so the test goes on and the comparison against the expected value fails as well.
    int valueOf(const EffectsPresetFile::Parsed& parsed, int channel, int index) const
    {
        for (const auto& change : parsed.changes[(size_t) channel])
            if (change.index == index)
                return change.value;
        ADD_FAILURE() << "no pair for index " << index;
        return -1;
    }

    // Declared before model, which is constructed with a reference to it; members are initialised
    // in declaration order.
    juce::CriticalSection lock;
    EffectsModel model { lock };
};

// Indices into the parameter table for the fields these tests read or set through
// getParameterValue, setParameterValue and ParameterChange.
constexpr int kEqCutoff = 0, kGateThreshold = 1, kCompThreshold = 13, kDeesserFrequency = 12;
constexpr int kAllProcessing = 31, kReverbEnable = 32, kReverbSend = 33, kCompGain = 17;
} // namespace

TEST_F(EffectsPresetTextTest, InitialModelGivesTheExpectedBytes)
{
    // The file must match the golden file byte for byte; the checks after that name the two usual
    // causes of a mismatch.
    const auto folder = TestSupport::makeTempFolder("preset-golden");
    const auto file = folder.getChildFile("Untitled.mvxFX");
    ASSERT_TRUE(EffectsPresetFile::writeFile(file, model, initialBlocks()));

    juce::MemoryBlock written, expected;
    ASSERT_TRUE(file.loadFileAsData(written));
    ASSERT_TRUE(goldenFile().loadFileAsData(expected)) << goldenFile().getFullPathName();
    EXPECT_TRUE(written == expected) << "written:\n" << written.toString();

    const auto bytes = static_cast<const juce::uint8*>(written.getData());
    ASSERT_GT(written.getSize(), 3u);
    // A first byte of '<' means nothing, such as a byte-order mark, precedes the XML declaration.
    EXPECT_EQ(bytes[0], '<') << "no byte-order mark";
    // Once every CR LF pair is removed, any LF still left would be a line ending without a CR.
    EXPECT_FALSE(written.toString().replace("\r\n", "").containsChar('\n')) << "every line ends in CR LF";
}

TEST_F(EffectsPresetTextTest, AttributesFollowIdentifierOrderAndSkipTheMasterAndReverbEnable)
{
    const auto xml = juce::parseXML(EffectsPresetFile::createText(model, initialBlocks()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "FXPreset_1_0");
    ASSERT_EQ(xml->getNumChildElements(), 4);

    // The list is in alphabetical order and has 36 names; reverb enable and the master channel
    // have no entry.
    const juce::StringArray order { "AllProcessingEnable", "AuralExciterEnable", "BBDrive", "BBMix", "BBTune",
                                    "BigBottomEnable", "CompAttack", "CompGain", "CompKnee", "CompRatio",
                                    "CompRelease", "CompThreshold", "DeesserAttack", "DeesserEnable",
                                    "DeesserFrequency", "DeesserGain", "DeesserRatio", "DeesserRelease",
                                    "DeesserThreshold", "DynamicsEnable", "EqCutoff", "ExciterHarmonics",
                                    "ExciterMix", "ExciterTune", "GateAttack", "GateDecay", "GateHysteresis",
                                    "GateRange", "GateRelease", "GateThreshold", "HPFilterEnable", "NoiseGateEnable",
                                    "ReverbCutoff", "ReverbDecay", "ReverbModel", "ReverbSendLevel" };
    // The four children must be Channel_0 to Channel_3, each with exactly these attributes in this
    // order; a few initial values are spot-checked.
    for (int c = 0; c < 4; ++c)
    {
        const auto* channel = xml->getChildElement(c);
        EXPECT_EQ(channel->getTagName(), "Channel_" + juce::String(c));
        ASSERT_EQ(channel->getNumAttributes(), order.size());
        for (int a = 0; a < order.size(); ++a)
            EXPECT_EQ(channel->getAttributeName(a), order[a]);
        EXPECT_EQ(channel->getIntAttribute("EqCutoff"), 60);
        EXPECT_EQ(channel->getIntAttribute("GateThreshold"), -522);
        EXPECT_EQ(channel->getIntAttribute("CompThreshold"), -192);
        EXPECT_EQ(channel->getIntAttribute("AllProcessingEnable"), 1);
        EXPECT_EQ(channel->getIntAttribute("ReverbSendLevel"), 0);
    }
}

TEST_F(EffectsPresetTextTest, TextReadsBackToTheSameValues)
{
    auto blocks = initialBlocks();
    // Signed 16-bit fields at both ends and 8-bit fields at their top.
    setParameterValue(blocks[1], kGateThreshold, -600);
    setParameterValue(blocks[2], kDeesserFrequency, 8000);
    setParameterValue(blocks[3], kReverbSend, 100);
    setParameterValue(blocks[3], kEqCutoff, 200);
    // Reverb enable is set on channel 0 only to show that the parsed pairs never carry it.
    setParameterValue(blocks[0], kReverbEnable, 1);

    const auto parsed = EffectsPresetFile::parseText(model, EffectsPresetFile::createText(model, blocks));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->rightRoot);
    for (int c = 0; c < 4; ++c)
    {
        // One pair per attribute in the 36-name list, each equal to the value in the block that
        // was written.
        ASSERT_EQ(parsed->changes[(size_t) c].size(), 36u);
        for (const auto& change : parsed->changes[(size_t) c])
            EXPECT_EQ(change.value, getParameterValue(blocks[(size_t) c], change.index)) << "channel " << c << " index " << change.index;
        for (const auto& change : parsed->changes[(size_t) c])
            EXPECT_NE(change.index, kReverbEnable) << "the reverb enable has no identifier and is never loaded";
    }
}

TEST_F(EffectsPresetTextTest, WhatIsNotAPresetIsRefused)
{
    // Plain words, an empty string and an unterminated element all give no result at all.
    EXPECT_FALSE(EffectsPresetFile::parseText(model, "just some words").has_value());
    EXPECT_FALSE(EffectsPresetFile::parseText(model, "").has_value());
    EXPECT_FALSE(EffectsPresetFile::parseText(model, "<FXPreset_1_0><Channel_0 EqCutoff=\"60\"").has_value());

    // Well-formed XML with another root does parse, but rightRoot is false and no channel gets any
    // pair.
    const auto other = EffectsPresetFile::parseText(model, "<ShowFile_1_0><Channel_0 EqCutoff=\"60\"/></ShowFile_1_0>");
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->rightRoot);
    for (const auto& changes : other->changes)
        EXPECT_TRUE(changes.empty());

    const auto folder = TestSupport::makeTempFolder("preset-refused");
    EXPECT_FALSE(EffectsPresetFile::readFile(model, folder.getChildFile("missing.mvxFX")).has_value());
    const auto huge = folder.getChildFile("huge.mvxFX");
    juce::String padding;
    // 70000 copies of a 16-character comment make about 1.12 million characters of valid XML, so
    // the refusal comes from the size and not from the syntax.
    padding << "<FXPreset_1_0>" << juce::String::repeatedString("<!-- padding -->", 70000) << "</FXPreset_1_0>";
    ASSERT_TRUE(huge.replaceWithText(padding));
    EXPECT_FALSE(EffectsPresetFile::readFile(model, huge).has_value()) << "a file far larger than any preset is not parsed";
}

TEST_F(EffectsPresetTextTest, MissingOddAndAbsurdValuesAreKeptInsideTheParametersRange)
{
    // Channel 0 has odd and out-of-range values, channel 2 only three attributes, and channels 1
    // and 3 no element at all.
    const auto parsed = EffectsPresetFile::parseText(model,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<FXPreset_1_0>"
        "<Channel_0 EqCutoff=\"75Hz\" GateThreshold=\"-99999\" CompThreshold=\"minus\" AllProcessingEnable=\"300\" "
        "ReverbSendLevel=\"-4\" CompGain=\"200\"/>"
        "<Channel_2 GateThreshold=\"40000\" AllProcessingEnable=\"1\" CompGain=\"45\"/>"
        "</FXPreset_1_0>");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->rightRoot);

    // What the console is sent is what the editor can show.
    struct Case
    {
        int channel, index, expected;
        const char* why;
    };
    // Each parsed value is read as far as it is numeric and then clamped to the parameter's range:
    // "75Hz" gives 75 and "minus" gives 0; -99999 becomes the minimum -600; 300 becomes the
    // maximum 100 rather than 300 - 256 = 44, as an 8-bit wrap would give.
    const Case cases[] = {
        { 0, kEqCutoff, 75, "a number is read up to its first non-digit" },
        { 0, kCompThreshold, 0, "non-numeric reads 0, inside -600..0" },
        { 0, kGateThreshold, -600, "below the range: its minimum" },
        { 0, kAllProcessing, 100, "above the range: its maximum, not wrapped to 44" },
        { 0, kReverbSend, 0, "no class: 0..100" },
        { 0, kCompGain, 90, "CompGain is 0..90" },
        { 2, kGateThreshold, 0, "above the range: its maximum" },
        { 2, kEqCutoff, 20, "a missing attribute reads 0, then the range's minimum" },
        { 2, kAllProcessing, 1, "inside the range: as written" },
        { 2, kCompGain, 45, "inside the range: as written" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(*parsed, c.channel, c.index), c.expected) << "channel " << c.channel << ", index " << c.index << ": " << c.why;

    // Channels 1 and 3 have no element: every one of their 36 values is 0, or the nearest the range allows.
    for (int c : { 1, 3 })
    {
        ASSERT_EQ(parsed->changes[(size_t) c].size(), 36u);
        for (const auto& change : parsed->changes[(size_t) c])
        {
            const auto& info = EffectsParameters::table[(size_t) change.index];
            EXPECT_EQ(change.value, juce::jlimit(info.minimum, info.maximum, 0)) << "index " << change.index;
        }
    }
}

// No console behind the hub: every channel read fails and the file carries
// what the model holds, here its initial contents.
TEST(EffectsPresetWithoutConsole, SaveWritesTheModelWhenReadsFail)
{
    // No DeviceManager may exist, so the hub has no console behind it; the hub singleton is
    // deleted at the end so later tests get a fresh one.
    ASSERT_EQ(DeviceManager::getInstanceWithoutCreating(), nullptr);
    auto* hub = PodcastComms::getInstance();
    const auto file = TestSupport::makeTempFolder("preset-no-console").getChildFile("offline.mvxFX");
    // The older text must be replaced whole: afterwards the file equals the golden file byte for
    // byte.
    ASSERT_TRUE(file.replaceWithText("an older file that the save replaces"));
    ASSERT_TRUE(EffectsPresetFile::save(*hub, file));

    juce::MemoryBlock written, expected;
    ASSERT_TRUE(file.loadFileAsData(written));
    ASSERT_TRUE(goldenFile().loadFileAsData(expected));
    EXPECT_TRUE(written == expected);
    PodcastComms::deleteInstance();
}

TEST(EffectsPresetWithoutConsole, SaveOnAFullDiskLeavesTheOlderPreset)
{
    ASSERT_EQ(DeviceManager::getInstanceWithoutCreating(), nullptr);
    auto* hub = PodcastComms::getInstance();
    const auto file = TestSupport::makeTempFolder("preset-full").getChildFile("voice.mvxFX");
    ASSERT_TRUE(file.replaceWithText("the older preset"));
    // The older preset is written before this check, so a skipped run still leaves its folder with
    // one file.
    if (! TestSupport::ScopedFullDisk::supported())
        GTEST_SKIP() << "this system cannot fill a disk for a test";
    {
        // The disk stays full only inside these braces, so the save runs on a full disk and the
        // checks afterwards can read files again.
        TestSupport::ScopedFullDisk full(1000);
        EXPECT_FALSE(EffectsPresetFile::save(*hub, file));
    }
    // The older text is intact and no temporary file remains beside it.
    EXPECT_EQ(file.loadFileAsString(), "the older preset");
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "nothing is left beside it";
    PodcastComms::deleteInstance();
}

//==============================================================================
// Against the virtual console.
namespace
{
// Records the polling state the hub sets and counts each pause and resume; active starts true, as
// when polling is running.
class FakePollingOwner : public DevicePollingOwner
{
public:
    void setDevicePolling(bool on) override
    {
        active = on;
        (on ? resumes : pauses)++;
    }
    bool isDevicePollingActive() const override { return active; }

    bool active = true;
    int pauses = 0, resumes = 0;
};

class EffectsPresetConsoleTest : public ::testing::Test
{
protected:
    // Runs once for the suite: every channel on the shared console, including the master, starts
    // at its model default before the console is plugged in and monitoring starts.
    // EffectsChannels::toWire maps a channel to the index the console uses.
    static void SetUpTestSuite()
    {
        console = TestSupport::connectVirtualConsole();
        // Every channel starts at values a preset can carry: its defaults.
        juce::CriticalSection lock;
        const EffectsModel model(lock);
        for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
            console->setEffectsBlock(EffectsChannels::toWire(channel), model.makeInitialRecord(channel).block);
        console->plugIn(VirtualConsole::Identity::secondProduct);
        DeviceManager::getInstance()->startMonitoring();
    }

    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    // Waits for the hub to connect, installs the fake owner, then waits up to 10 s until no device
    // jobs are pending, so each test starts from a quiet hub.
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }));
        hub().setPollingOwner(&owner);
        hub().setConnected(true);
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().getPendingDeviceJobs() == 0; }, 10000));
    }

    // Waits for the hub's jobs before detaching the owner, because the owner is a member of this
    // test object and is destroyed with it.
    void TearDown() override
    {
        hub().waitForPendingJobs();
        hub().waitForEffectsJobs();
        hub().setPollingOwner(nullptr);
    }

    static PodcastComms& hub() { return *PodcastComms::getInstance(); }

    // Copies the console's raw block into an EffectsBlock so it can be compared with saved blocks
    // and read with getParameterValue.
    static EffectsBlock consoleBlock(int channel)
    {
        const auto raw = console->getEffectsBlock(EffectsChannels::toWire(channel));
        EffectsBlock block {};
        std::copy(raw.begin(), raw.end(), block.begin());
        return block;
    }

    // Sets values in the model and waits until the console holds them.
    static void setOnConsole(int channel, const std::vector<ParameterChange>& changes)
    {
        // The hub sends the changes; the condition below waits up to 3 s until every changed index
        // reads back from the console.
        hub().setChannelParameters(channel, changes);
        ASSERT_TRUE(TestSupport::pumpUntil([&] {
            const auto block = consoleBlock(channel);
            for (const auto& change : changes)
                if (getParameterValue(block, change.index) != change.value)
                    return false;
            return true;
        }, 3000));
        // The wait covers PodcastComms::kEditHoldMs with a 50 ms margin, so the next step starts
        // after that hold has run out.
        TestSupport::pumpFor(PodcastComms::kEditHoldMs + 50);
    }

    // Shared by every test in the suite and released in TearDownTestSuite.
    static std::shared_ptr<VirtualConsole> console;
    FakePollingOwner owner;
};

std::shared_ptr<VirtualConsole> EffectsPresetConsoleTest::console;

// Distinct values for each channel and shift; channel 2 with shift 7 gives EqCutoff 67,
// GateThreshold -257, CompThreshold -209, DeesserFrequency 3007 and ReverbSend 27, all inside
// their ranges.
std::vector<ParameterChange> settingsFor(int channel, int shift)
{
    return { { kEqCutoff, 40 + channel * 10 + shift }, { kGateThreshold, -100 * channel - 50 - shift },
             { kCompThreshold, -200 - channel - shift }, { kDeesserFrequency, 2000 + channel * 500 + shift },
             { kAllProcessing, 1 }, { kReverbSend, 10 * channel + shift } };
}
} // namespace

TEST_F(EffectsPresetConsoleTest, SaveThenLoadRestoresTheFourChannelsAndLeavesTheMaster)
{
    for (int c = 0; c < 4; ++c)
        setOnConsole(c, settingsFor(c, 0));
    // The master gets a marked value so the end of the test can show that the load left it
    // unchanged.
    setOnConsole(EffectsChannels::master, { { kCompThreshold, -77 } });
    const auto masterBefore = consoleBlock(EffectsChannels::master);

    // Snapshots of what the console holds, which the file must carry and the load must restore.
    std::array<EffectsBlock, 4> saved {};
    for (int c = 0; c < 4; ++c)
        saved[(size_t) c] = consoleBlock(c);

    const auto file = TestSupport::makeTempFolder("preset-roundtrip").getChildFile("show.mvxFX");
    ASSERT_TRUE(EffectsPresetFile::save(hub(), file));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.contains("<Channel_3 ")) << text;
    EXPECT_FALSE(text.contains("Channel_4"));
    // An independent parser agrees that the file is well-formed XML.
    juce::ChildProcess xmllint;
    ASSERT_TRUE(xmllint.start(juce::StringArray { "xmllint", "--noout", file.getFullPathName() })) << "xmllint (libxml2-utils) is needed";
    const auto complaints = xmllint.readAllProcessOutput();
    EXPECT_EQ(xmllint.getExitCode(), 0u) << complaints;

    const auto written = EffectsPresetFile::readFile(hub().effects, file);
    ASSERT_TRUE(written.has_value() && written->rightRoot);
    for (int c = 0; c < 4; ++c)
        for (const auto& change : written->changes[(size_t) c])
            EXPECT_EQ(change.value, getParameterValue(saved[(size_t) c], change.index)) << "the file carries what the console holds";

    // Different values on every channel, so only the load can bring back the saved blocks.
    for (int c = 0; c < 4; ++c)
        setOnConsole(c, settingsFor(c, 7));

    // A load pauses polling once and resumes it only after its queued work has run; presetApplied
    // counts completed loads.
    EXPECT_EQ(EffectsPresetFile::load(hub(), file), EffectsPresetFile::LoadResult::applied);
    EXPECT_EQ(owner.pauses, 1);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return owner.resumes == 1; }, 3000)) << "polling resumes after the queued work";
    EXPECT_EQ(hub().presetApplied.load(), 1);

    // Writes reach the console asynchronously, so the test waits up to 3 s for all four blocks.
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        for (int c = 0; c < 4; ++c)
            if (consoleBlock(c) != saved[(size_t) c])
                return false;
        return true;
    }, 3000));
    EXPECT_EQ(consoleBlock(EffectsChannels::master), masterBefore) << "the master is neither saved nor changed";
}

TEST_F(EffectsPresetConsoleTest, AnotherRootChangesNothingButPollingPausesAndResumes)
{
    for (int c = 0; c < 4; ++c)
        setOnConsole(c, settingsFor(c, 3));
    console->clearRequests();

    const auto file = TestSupport::makeTempFolder("preset-other-root").getChildFile("other.mvxFX");
    ASSERT_TRUE(file.replaceWithText("<MVXShow><Channel_0 EqCutoff=\"10\"/></MVXShow>"));
    // Another root still pauses polling once and resumes it, but nothing is applied.
    EXPECT_EQ(EffectsPresetFile::load(hub(), file), EffectsPresetFile::LoadResult::otherRoot);
    EXPECT_EQ(owner.pauses, 1);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return owner.resumes == 1; }, 3000));
    TestSupport::pumpFor(200);

    // The check counts a request with direction 0 and first parameter 23 as an effects block
    // write; none may appear after clearRequests.
    for (const auto& request : console->getRequests())
        EXPECT_FALSE(request.direction == 0 && request.parameters[0] == 23) << "no effects block was written";
    // Channel 0 keeps 40 + 3 = 43 from settingsFor(0, 3).
    EXPECT_EQ(getParameterValue(consoleBlock(0), kEqCutoff), 40 + 3);

    // Not XML at all: polling is not even paused.
    ASSERT_TRUE(file.replaceWithText("EqCutoff=10"));
    EXPECT_EQ(EffectsPresetFile::load(hub(), file), EffectsPresetFile::LoadResult::notRead);
    EXPECT_EQ(owner.pauses, 1);
}

TEST_F(EffectsPresetConsoleTest, ChannelTwoWithoutEqCutoffGetsItsLowest)
{
    setOnConsole(2, { { kEqCutoff, 120 } });
    const auto file = TestSupport::makeTempFolder("preset-missing").getChildFile("partial.mvxFX");
    ASSERT_TRUE(EffectsPresetFile::save(hub(), file));
    auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    // Only channel 2 loses its EqCutoff attribute; every other channel keeps what the save wrote.
    xml->getChildByName("Channel_2")->removeAttribute("EqCutoff");
    ASSERT_TRUE(xml->writeTo(file));

    EXPECT_EQ(EffectsPresetFile::load(hub(), file), EffectsPresetFile::LoadResult::applied);
    // The missing attribute reads 0 and is clamped to 20, the bottom of 20..200.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return getParameterValue(consoleBlock(2), kEqCutoff) == 20; }, 3000))
        << "0, kept inside 20..200";
    // Channel 1 ends up holding whatever the hub's model holds for it.
    EXPECT_EQ(getParameterValue(consoleBlock(1), kEqCutoff), getParameterValue(hub().effects.getChannelEffects(1), kEqCutoff));
}
