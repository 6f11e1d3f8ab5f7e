// Replay check: a whole show save and load, traced report by report on the
// cable, must match the stored trace byte for byte (times aside). Any change
// to what the application says to the console, or in what order, shows here
// as the first report that differs.
//
// After a deliberate protocol change, rewrite the stored trace with
//   MORAVOX_UPDATE_TRACES=1 build/tests/moravox_faults_tests --gtest_filter='ShowTrace*'
// and review its diff like any other change.

#include "FaultFixture.h"

#include "files/ShowFile.h"
#include "firmware/ConsoleIds.h"
#include "firmware/HidTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using FaultSupport::soundPad;

namespace
{
// Records every report the virtual console exchanges while a show is saved and then loaded back,
// and compares that recording with a trace stored under the source tree. The fixture's console is
// seeded with pads, bank names and a settings image. The trace starts only after that seeding and
// stops once the load has drained, so it covers just the save and the load. Pad names, samples and
// the settings image are then checked against what was set before; the trace comparison runs
// unless MORAVOX_UPDATE_TRACES is set, in which case the recording replaces the stored trace and
// the test is skipped. Two smaller tests pin down the comparison rules and the line format of a
// recorded trace.
juce::File referenceTrace()
{
    return juce::File(juce::String(MORAVOX_SOURCE_DIR)).getChildFile("tests/core/faults/data/show-save-load.trace");
}

// Has no members of its own: the console, folder, behaviour and the save, load and drain helpers
// all come from FaultSupport::FaultTest.
class ShowTraceTest : public FaultSupport::FaultTest
{
};
} // namespace

TEST_F(ShowTraceTest, ShowSaveAndLoadSayExactlyWhatTheStoredTraceSays)
{
    // A small show: three short sounds (one stereo), distinct attributes, a settings image.
    console->setPad(0, soundPad("Hello", 2, 600, 1));
    console->setPad(6, soundPad("Tick", 1, 300, 2));
    console->setPad(19, soundPad("Bye", 1, 1500, 3));
    for (int b = 0; b < VirtualConsole::kBanks; ++b)
        console->setBankName(b, "Trace " + juce::String(b));
    // The i % 251 pattern wraps at 251 rather than 256, so index 256 holds 5 and not 0; an image
    // that came back shifted or cut short fails the compare after the load.
    std::vector<juce::uint8> image(VirtualConsole::kSettingsBytes);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = juce::uint8(i % 251);
    console->setSettingsImage(image);
    // Both helpers run before the trace starts, so whatever they send is not part of the
    // recording.
    refreshModel();
    deleteSoundsCache();

    // A snapshot of every pad, compared by name and samples once the show has been loaded back.
    std::vector<VirtualConsole::Pad> before;
    for (int i = 0; i < VirtualConsole::kPads; ++i)
        before.push_back(console->getPad(i));

    const auto recorded = TestSupport::outputFolder().getChildFile("show-save-load.trace");
    recorded.getParentDirectory().createDirectory();
    ASSERT_TRUE(console->startTrace(recorded));

    const auto show = folder.getChildFile("traced.mvxshow");
    // saveShow takes its target from behaviour.fileToSave, which is cleared again once the save
    // returns.
    behaviour.fileToSave = show;
    saveShow();
    behaviour.fileToSave = juce::File();
    ASSERT_TRUE(show.existsAsFile());

    // The console is wiped on its own panel (no reports), then the show goes back.
    for (int i = 0; i < VirtualConsole::kPads; ++i)
        console->setPad(i, {});
    for (int b = 0; b < VirtualConsole::kBanks; ++b)
        console->setBankName(b, {});
    // An all-zero image, so the image checked after the load can only have come from the show.
    console->setSettingsImage(std::vector<juce::uint8>(VirtualConsole::kSettingsBytes, 0));
    deleteSoundsCache();
    EXPECT_TRUE(loadShow(show));
    // The load's queued reports must all be out before the trace stops, or the recording loses its
    // tail and the comparison fails on the report count.
    ASSERT_TRUE(drainHub());
    console->stopTrace();

    // A failure prints every message the behaviour collected, joined with semicolons.
    EXPECT_TRUE(behaviour.getMessages().isEmpty()) << behaviour.getMessages().joinIntoString("; ");
    for (int i = 0; i < VirtualConsole::kPads; ++i)
    {
        const auto pad = console->getPad(i);
        EXPECT_EQ(pad.name, before[size_t(i)].name) << "pad " << i;
        EXPECT_TRUE(pad.samples == before[size_t(i)].samples) << "pad " << i;
    }
    EXPECT_TRUE(console->getSettingsImage() == image);

    // The rewrite happens after the round-trip checks, so their failures are still reported in the
    // same run; GTEST_SKIP then marks the run as not compared.
    if (std::getenv("MORAVOX_UPDATE_TRACES") != nullptr)
    {
        referenceTrace().getParentDirectory().createDirectory();
        ASSERT_TRUE(recorded.copyFileTo(referenceTrace()));
        GTEST_SKIP() << "stored trace rewritten: " << referenceTrace().getFullPathName();
    }

    // An empty result means the traces match; otherwise it describes the first difference, and the
    // recorded file's path is printed so it can be diffed by hand.
    const auto difference = VirtualConsole::compareTraces(recorded, referenceTrace());
    EXPECT_TRUE(difference.isEmpty()) << difference << "\n(recorded trace kept at " << recorded.getFullPathName() << ")";
}

// Reports are counted from 1: a changed second line reads "report 2 differs", a shorter reference
// gives both report counts, and a missing reference file gives its own message.
TEST(TraceCompare, TimesAreIgnoredAndEveryByteCounts)
{
    const auto folder = TestSupport::makeTempFolder("traces");
    const auto a = folder.getChildFile("a.trace"), b = folder.getChildFile("b.trace");
    // The same two reports with different leading times (10 and 20 against 999 and 1999) must
    // compare equal.
    a.replaceWithText("0000000010 H>C 05 64 520eb03e01\n0000000020 C>H 04 64 12\n");
    b.replaceWithText("0000000999 H>C 05 64 520eb03e01\n0000001999 C>H 04 64 12\n");
    EXPECT_EQ(VirtualConsole::compareTraces(a, b), "");

    b.replaceWithText("0000000999 H>C 05 64 520eb03e01\n0000001999 C>H 04 64 13\n");
    EXPECT_TRUE(VirtualConsole::compareTraces(a, b).startsWith("report 2 differs")) << VirtualConsole::compareTraces(a, b);
    b.replaceWithText("0000000999 H>C 05 64 520eb03e01\n");
    EXPECT_TRUE(VirtualConsole::compareTraces(a, b).contains("2 reports, the reference 1"));
    EXPECT_TRUE(VirtualConsole::compareTraces(a, folder.getChildFile("none")).startsWith("no reference trace"));
}

TEST(TraceRecording, BothDirectionsWithIdentifierLengthAndBytes)
{
    auto console = TestSupport::connectVirtualConsole();
    console->plugIn();
    const auto folder = TestSupport::makeTempFolder("trace");
    const auto file = folder.getChildFile("one.trace");
    ASSERT_TRUE(console->startTrace(file));

    HidDevice device;
    // The test treats a nonzero result as an opened device.
    ASSERT_NE(openHidDevice(ConsoleIds::kFirstProductId, device, true), 0);
    juce::uint8 header[64] {};
    const juce::uint32 magic = ConsoleProtocol::kMagic;
    // memcpy puts kMagic into the first four bytes in the host's byte order.
    std::memcpy(header, &magic, 4);
    header[4] = 1;                                    // read
    header[5] = 3;                                    // category 3
    header[6] = 1;                                    // command 1
    header[8] = ConsoleProtocol::itemBankIndicator;   // P0
    // Set before the request so the reply's data byte is known: the console-to-host line below
    // must end in 05.
    console->setBankIndicator(5);
    ASSERT_TRUE(device.writeReport(ConsoleProtocol::reportRequest, header, 64));
    juce::uint8 reply[64] {};
    juce::uint8 id = 0;
    ASSERT_TRUE(device.readReport(reply, 64, id));
    console->stopTrace();
    device.close();

    juce::StringArray lines;
    file.readLines(lines);
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 2);
    // fromFirstOccurrenceOf drops the leading time, leaving direction, identifier, length and
    // bytes; the first line is the request written above, the second the console's reply.
    EXPECT_TRUE(lines[0].fromFirstOccurrenceOf(" ", false, false) == "H>C 05 2048 520eb03e010301000c") << lines[0];
    EXPECT_EQ(lines[1].fromFirstOccurrenceOf(" ", false, false), "C>H 04 64 05");
    // The dropped time field must be digits only.
    EXPECT_TRUE(lines[0].upToFirstOccurrenceOf(" ", false, false).containsOnly("0123456789"));
    // Clears the transport backend, so tests that run after this one start without it.
    HidTransport::setBackend(nullptr);
}
