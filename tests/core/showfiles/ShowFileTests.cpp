// Show files through the hub and the virtual console: a whole soundboard out
// and back byte for byte, the archive's layout, and hostile archives that
// must change nothing.

#include "files/SettingsFile.h"
#include "support/TestPlatform.h"
#include "files/ShowFile.h"
#include "storage/XmlTreeFile.h"
#include "firmware/bellhaven.h"
#include "utils/SoundCache.h"

#include "support/FullDisk.h"
#include "support/SoundboardFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// Drives the hub's show and settings commands against a virtual console, then checks both the
// console and the hub's model. Helpers build pads whose colours, modes and random sample bytes all
// come from a seed. They fill a console so that one save covers shared sounds, soundless pads and
// every bank, and they snapshot the console for a field-by-field comparison. Saving and opening go
// through the fixture's behaviour object, whose fileToSave and filesToOpen answer the file
// dialogs; left empty, they act as a cancelled dialog. Hostile archives are built from real files
// and then patched or cut; each must be refused with one message, no console writes, and no change
// to the console or the model.
VirtualConsole::Pad soundPad(const juce::String& name, int channels, juce::uint32 frames, int seed)
{
    VirtualConsole::Pad pad;
    pad.name = name;
    // Colour, mode and loop flag all come from the seed, so pads differ. Seed 1 gives red 31,
    // green 10, blue 254, play mode 1 and looped. The casts wrap, so seed 9 gives red 279 - 256 =
    // 23.
    pad.red = juce::uint8(seed * 31);
    pad.green = juce::uint8(seed * 7 + 3);
    pad.blue = juce::uint8(255 - seed);
    pad.playMode = seed % 5;
    pad.looped = seed % 2 == 1;
    pad.channels = channels;
    pad.frames = frames;
    // Two bytes per sample per channel: 30000 stereo frames give 120000 bytes, and zero frames
    // give an empty sound.
    pad.samples.resize(size_t(frames) * size_t(channels) * 2);
    // Seeding the generator makes equal arguments produce equal bytes.
    juce::Random random(seed);
    for (auto& byte : pad.samples)
        byte = juce::uint8(random.nextInt(256));
    return pad;
}

std::vector<juce::uint8> settingsImage(int seed)
{
    std::vector<juce::uint8> image(VirtualConsole::kSettingsBytes);
    // Byte i is (i * 13 + seed) & 0xff. For seed 1 that is 1, 14, 27 and so on, and byte 20 wraps
    // from 261 to 5.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = juce::uint8((i * 13 + size_t(seed)) & 0xff);
    return image;
}

juce::StringArray entryNames(const juce::File& archive)
{
    // Names are sorted ignoring case, so the expected lists don't depend on the order the archive
    // was written in.
    juce::ZipFile zip(archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add(zip.getEntry(i)->filename);
    names.sort(true);
    return names;
}

class ShowFileTest : public TestSupport::SoundboardTest
{
protected:
    // The working folders go to a temporary folder of this process alone, so
    // the tests can see that none is left behind whatever else runs.
    static void SetUpTestSuite()
    {
        TestSupport::makeTempFolder("first"); // fixes the shared test folder before TMPDIR moves
        privateTemp() = TestSupport::makeTempFolder("tmpdir");
        // The variable is set before the base suite set-up and removed only after its tear-down,
        // so the whole fixture lifetime resolves the temp directory to this folder.
        TestPlatform::setEnvironmentVariable(TestPlatform::kTempVariable, privateTemp().getFullPathName());
        TestSupport::SoundboardTest::SetUpTestSuite();
    }

    static void TearDownTestSuite()
    {
        TestSupport::SoundboardTest::TearDownTestSuite();
        TestPlatform::removeEnvironmentVariable(TestPlatform::kTempVariable);
    }

    static juce::File& privateTemp()
    {
        // A function-local static lets the static suite hooks and the test bodies share one folder
        // without an out-of-class definition.
        static juce::File folder;
        return folder;
    }

    void SetUp() override
    {
        TestSupport::SoundboardTest::SetUp();
        // Every test starts with an empty sound cache, so any cache hit inside a test comes from
        // that test's own saves.
        deleteSoundsCache();
    }

    // Sounds on banks 0, 2 and 7, two pads sharing one sound, every attribute distinct.
    void fillConsole()
    {
        // Pads run bank by bank, eight per bank: 0 and 3 are in bank 0, 17 and 22 in bank 2, 40 in
        // bank 5 and 63 in bank 7.
        console->setPad(0, soundPad("Intro", 2, 30000, 1));
        console->setPad(3, soundPad("Mono bit", 1, 7001, 2));
        // Pads 17 and 22 get identical sample bytes but a different name and red, so they share
        // one sound key while their other attributes differ.
        auto shared = soundPad("Shared", 1, 4000, 3);
        console->setPad(17, shared);
        shared.name = "Shared too";
        shared.red = 9;
        console->setPad(22, shared);
        console->setPad(63, soundPad("Last", 2, 513, 4));
        // Zero frames and zero channels make a pad with a name and colour but no sound, which the
        // archive must carry without a sound file.
        auto plain = soundPad("No sound", 1, 0, 5);
        plain.channels = 0;
        console->setPad(40, plain);
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            console->setBankName(b, "Bank " + juce::String(b * 11));
        console->setSettingsImage(settingsImage(1));
        // The hub's model is brought in line with the console before any save reads it.
        refreshModel();
    }

    struct Snapshot
    {
        std::vector<VirtualConsole::Pad> pads;
        std::vector<juce::String> banks;
        std::vector<juce::uint8> settings;
    };

    static Snapshot snapshot()
    {
        Snapshot s;
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            s.pads.push_back(console->getPad(i));
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            s.banks.push_back(console->getBankName(b));
        s.settings = console->getSettingsImage();
        return s;
    }

    static void expectSameConsole(const Snapshot& a, const Snapshot& b)
    {
        for (int i = 0; i < VirtualConsole::kPads; ++i)
        {
            SCOPED_TRACE("pad " + std::to_string(i));
            const auto &x = a.pads[size_t(i)], &y = b.pads[size_t(i)];
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(std::make_tuple(x.red, x.green, x.blue), std::make_tuple(y.red, y.green, y.blue));
            EXPECT_EQ(x.playMode, y.playMode);
            EXPECT_EQ(x.looped, y.looped);
            EXPECT_EQ(x.channels, y.channels);
            EXPECT_EQ(x.frames, y.frames);
            // Compared with EXPECT_TRUE so that a failure reports a short message instead of
            // printing every sample byte.
            EXPECT_TRUE(x.samples == y.samples) << "sound bytes differ";
        }
        EXPECT_EQ(a.banks, b.banks);
        EXPECT_TRUE(a.settings == b.settings) << "settings image differs";
    }

    // Wipes the console to a freshly reset one.
    static void resetConsole()
    {
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            console->setPad(i, {});
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            console->setBankName(b, {});
        // A zero-filled image of the full settings size stands for reset settings, so a load must
        // restore every byte.
        console->setSettingsImage(std::vector<juce::uint8>(VirtualConsole::kSettingsBytes, 0));
        refreshModel();
    }

    juce::File saveThroughMenu(const juce::String& name)
    {
        const auto file = folder.getChildFile(name);
        // The behaviour object answers the save dialog with this file; clearing it afterwards
        // makes any later save dialog act as cancelled.
        behaviour.fileToSave = file;
        saveShow();
        behaviour.fileToSave = juce::File();
        return file;
    }

    static int writesSent()
    {
        int n = 0;
        // Counts the console requests whose direction is 0; the hostile-show test requires this
        // count to stay at zero.
        for (const auto& r : console->getRequests())
            n += r.direction == 0 ? 1 : 0;
        return n;
    }

    static juce::Array<juce::File> workingFolders()
    {
        // Confirms that the temp directory still resolves to the private folder, so an empty
        // result can't come from looking in the wrong place.
        EXPECT_EQ(juce::File::getSpecialLocation(juce::File::tempDirectory), privateTemp());
        // Only direct child folders whose names match temp_* are counted.
        return privateTemp().findChildFiles(juce::File::findDirectories, false, "temp_*");
    }
};
} // namespace

// Saves a filled console through the menu and checks the archive. It then loads that archive into
// a reset console with an empty cache, so every sound byte must come from the archive.
TEST_F(ShowFileTest, SavedShowLoadsIntoAResetConsoleByteForByte)
{
    fillConsole();
    const auto before = snapshot();
    const auto show = saveThroughMenu("Round trip.mvxshow");
    ASSERT_TRUE(show.existsAsFile());
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
    EXPECT_TRUE(owner.active) << "polling resumes after saving";
    // The save dialog was last offered the default name Untitled.mvxshow.
    EXPECT_EQ(behaviour.proposedFiles.getLast().getFileName(), "Untitled.mvxshow");

    // One file per distinct sound key, named after the first pad that holds it.
    EXPECT_EQ(entryNames(show).joinIntoString("|"), "Intro.wav|Last.wav|Mono bit.wav|MVX.mvxsettings|Shared.wav|show.mvxcontents");

    // An independent reader finds every entry intact (CRCs included).
    juce::ChildProcess check;
    // The -t option of Python's zipfile module reads every entry and checks its CRC. Success exits
    // with 0 and prints Done testing, as the next lines require.
    ASSERT_TRUE(check.start({ "python3", "-m", "zipfile", "-t", show.getFullPathName() }));
    const auto checkOutput = check.readAllProcessOutput();
    EXPECT_EQ(check.getExitCode(), 0u) << checkOutput;
    EXPECT_FALSE(checkOutput.contains("corrupted")) << checkOutput;
    EXPECT_TRUE(checkOutput.contains("Done testing")) << checkOutput;

    resetConsole();
    deleteSoundsCache(); // the sounds come from the archive alone
    behaviour.filesToOpen = { show };
    console->clearRequests();
    // The open dialog is answered from filesToOpen; clearing it afterwards makes later dialogs act
    // as cancelled.
    EXPECT_TRUE(chooseAndLoadShow());
    behaviour.filesToOpen.clear();
    // Loading completes in hub jobs, so the checks wait for them.
    hub().waitForPendingJobs();

    expectSameConsole(before, snapshot());
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
    EXPECT_EQ(hub().soundboard.getCurrentBank(), 0);
    EXPECT_TRUE(owner.active);
    EXPECT_TRUE(workingFolders().isEmpty()) << "the working folder is removed";
    EXPECT_NE(findCachedSound(hub().soundboard.getPad(0).soundKey), "") << "loaded sounds join the cache";
}

// Reads show.mvxcontents back out of the archive and checks the stored tree: an XML declaration
// ending in CRLF, a map followed by eight banks of eight pads, and pad properties in a fixed
// order.
TEST_F(ShowFileTest, ShowTreeIsTheStoredFormat)
{
    fillConsole();
    const auto show = saveThroughMenu("layout.mvxshow");
    juce::ZipFile zip(show);
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(*zip.getEntry("show.mvxcontents")));
    ASSERT_NE(in, nullptr);
    const auto text = in->readEntireStreamAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto tree = juce::ValueTree::fromXml(text);
    ASSERT_EQ(tree.getType().toString(), "MVX_Show");
    // Nine children: the MVX_Map first, then one MVX_Bank per bank.
    ASSERT_EQ(tree.getNumChildren(), 9);
    EXPECT_EQ(tree.getChild(0).getType().toString(), "MVX_Map");
    // Four map entries, one per distinct sound key: Intro, Mono bit, Shared and Last.
    EXPECT_EQ(tree.getChild(0).getNumChildren(), 4);
    const auto bank0 = tree.getChild(1);
    EXPECT_EQ(bank0.getType().toString(), "MVX_Bank");
    EXPECT_EQ(bank0["Bank_Name"].toString(), "Bank 0");
    ASSERT_EQ(bank0.getNumChildren(), 8);
    const auto pad0 = bank0.getChild(0);
    const char* order[] = { "Pad_Name", "Pad_Play_Style", "Pad_Colour", "Pad_Jingle_Size", "Pad_Looped", "Pad_CRC" };
    ASSERT_EQ(pad0.getNumProperties(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pad0.getPropertyName(i).toString(), order[i]);
    const auto p = console->getPad(0);
    // Colour is stored as hex ARGB with alpha ff, so seed 1's red 31, green 10 and blue 254 give
    // ff1f0afe.
    EXPECT_EQ(pad0["Pad_Colour"].toString(),
              juce::String::toHexString(juce::int64(0xff000000u | juce::uint32(p.red) << 16 | juce::uint32(p.green) << 8 | p.blue)));
    EXPECT_EQ(pad0["Pad_Looped"].toString(), "1");
    // A pad's key is built from the console's CRC of its sound together with the sound's byte
    // size.
    EXPECT_EQ(pad0["Pad_CRC"].toString(), makeSoundKey(console->soundCrc(0), juce::uint32(p.samples.size())));
    EXPECT_EQ(bank0.getChild(1)["Pad_CRC"].toString(), "") << "a pad without sound has no key";
    // The map entry named by that key gives the archive file stored for it.
    EXPECT_EQ(tree.getChild(0).getChildWithName(pad0["Pad_CRC"].toString())["MVX_FilePath"].toString(), "Intro.wav");
}

// Two different sounds sit on pads with the same name, so the second file gets [1] before its
// extension.
TEST_F(ShowFileTest, TwoPadsNamedIntroGiveIntroAndIntroOne)
{
    console->setPad(1, soundPad("Intro", 1, 1000, 7));
    console->setPad(2, soundPad("Intro", 1, 1200, 8));
    refreshModel();
    const auto show = saveThroughMenu("intros.mvxshow");
    EXPECT_EQ(entryNames(show).joinIntoString("|"), "Intro.wav|Intro[1].wav|MVX.mvxsettings|show.mvxcontents");

    // A sound already in the cache is not downloaded again.
    console->clearRequests();
    // The first save filled the cache, so this save must send no direction-1 request for a sound
    // readout.
    saveThroughMenu("again.mvxshow");
    int readouts = 0;
    for (const auto& r : console->getRequests())
        readouts += (r.direction == 1 && r.parameters[0] == ConsoleProtocol::itemSoundReadout) ? 1 : 0;
    EXPECT_EQ(readouts, 0);
}

// Pad names with path separators, a colon, an empty name, and two names differing only in case
// must still save under loadable entry names and load back unchanged.
TEST_F(ShowFileTest, PadNamesThatAreNoFileNamesStillMakeALoadableShow)
{
    console->setPad(0, soundPad("a\\b", 1, 500, 11));
    console->setPad(1, soundPad("x:y/z", 1, 600, 12));
    console->setPad(2, soundPad("", 1, 700, 13));
    console->setPad(3, soundPad("intro", 1, 800, 14));
    console->setPad(4, soundPad("Intro", 1, 900, 15));
    refreshModel();
    const auto before = snapshot();
    const auto show = saveThroughMenu("names.mvxshow");
    auto names = entryNames(show);
    // Re-sorted case-sensitively, capitals come before lower case, so Intro, MVX and Sound precede
    // a_b.
    names.sort(false);
    // The sounds are named in a working folder first: where its file system
    // ignores case (Windows), "Intro" meets "intro" and is numbered.
#if JUCE_WINDOWS
    const juce::String secondIntro = "Intro[1].wav";
#else
    const juce::String secondIntro = "Intro.wav";
#endif
    // The expected names show the mapping: a\b becomes a_b, x:y/z becomes x_y_z, and the empty
    // name becomes Sound.
    EXPECT_EQ(names.joinIntoString("|"), secondIntro + "|MVX.mvxsettings|Sound.wav|a_b.wav|intro.wav|show.mvxcontents|x_y_z.wav");

    resetConsole();
    // loadShow takes the file directly, without the open dialog.
    EXPECT_TRUE(loadShow(show));
    hub().waitForPendingJobs();
    EXPECT_TRUE(behaviour.getMessages().isEmpty()) << behaviour.getMessages().joinIntoString("; ");
    expectSameConsole(before, snapshot());
}

// nonexistentSibling returns the file itself when that name is free. Otherwise it inserts [n],
// counting up from 1, before the extension, or appends it when there is no extension.
TEST_F(ShowFileTest, NonexistentSiblingCountsInBrackets)
{
    const auto f = folder.getChildFile("Intro.wav");
    EXPECT_EQ(nonexistentSibling(f), f);
    f.create();
    EXPECT_EQ(nonexistentSibling(f).getFileName(), "Intro[1].wav");
    folder.getChildFile("Intro[1].wav").create();
    EXPECT_EQ(nonexistentSibling(f).getFileName(), "Intro[2].wav");
    const auto bare = folder.getChildFile("README");
    bare.create();
    EXPECT_EQ(nonexistentSibling(bare).getFileName(), "README[1]");
}

// A hand-built tree has unknown elements before the map and between the banks. Banks must still be
// taken in order, and the string attributes must be parsed into pad fields.
TEST_F(ShowFileTest, OtherElementsBeforeTheBanksAreSkippedAndAttributesParsed)
{
    juce::ValueTree root("MVX_Show");
    root.appendChild(juce::ValueTree("Something_Else"), nullptr);
    root.appendChild(juce::ValueTree("MVX_Map"), nullptr);
    for (int b = 0; b < 2; ++b)
    {
        juce::ValueTree bank("MVX_Bank");
        bank.setProperty("Bank_Name", "Hand " + juce::String(b), nullptr);
        juce::ValueTree pad("MVX_Pad");
        pad.setProperty("Pad_Name", "P" + juce::String(b), nullptr);
        pad.setProperty("Pad_Play_Style", "3", nullptr);
        pad.setProperty("Pad_Colour", "ffd3d3d3", nullptr);
        pad.setProperty("Pad_Jingle_Size", "0", nullptr);
        pad.setProperty("Pad_Looped", "1", nullptr);
        pad.setProperty("Pad_CRC", "", nullptr);
        bank.appendChild(pad, nullptr);
        root.appendChild(bank, nullptr);
        root.appendChild(juce::ValueTree("Between"), nullptr);
    }
    const auto contents = folder.getChildFile("show.mvxcontents");
    // The tree is written with the app's own writer and then zipped alone, with no sounds and no
    // settings file.
    ASSERT_TRUE(saveTreeToXmlFile(contents, root));
    juce::ZipFile::Builder builder;
    builder.addFile(contents, 9, "show.mvxcontents");
    const auto show = folder.getChildFile("hand.mvxshow");
    {
        juce::FileOutputStream out(show);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }

    EXPECT_TRUE(loadShow(show));
    hub().waitForPendingJobs();
    EXPECT_EQ(console->getBankName(0), "Hand 0");
    EXPECT_EQ(console->getBankName(1), "Hand 1");
    // Pad 8 is the first pad of the second bank, so it carries P1.
    const auto pad = console->getPad(8);
    EXPECT_EQ(pad.name, "P1");
    EXPECT_EQ(pad.playMode, 3);
    // ffd3d3d3 parses as alpha ff and 0xd3 for each of red, green and blue.
    EXPECT_EQ(std::make_tuple(pad.red, pad.green, pad.blue), std::make_tuple(0xd3, 0xd3, 0xd3));
    EXPECT_TRUE(pad.looped);
    // An empty Pad_CRC leaves the pad without sound.
    EXPECT_EQ(pad.channels, 0);
    EXPECT_TRUE(behaviour.getMessages().isEmpty());
}

// Cancels part-way through a load, then checks that the console keeps what was finished and that
// the model matches the console pad by pad.
TEST_F(ShowFileTest, CancelledLoadStopsAfterTheLastCompletedPadAndTheModelShowsTheConsole)
{
    fillConsole();
    const auto show = saveThroughMenu("cancel.mvxshow");
    resetConsole();
    deleteSoundsCache();

    // Cancel the second sound (pad 3) part-way.
    console->setLatencyMicroseconds(5000);
    // The callback turns true as soon as pad 3 holds any channels, since the reset console had
    // none there.
    behaviour.shouldCancel = [] { return console->getPad(3).channels > 0; };
    EXPECT_TRUE(loadShow(show));
    behaviour.shouldCancel = nullptr;
    console->setLatencyMicroseconds(0);
    hub().waitForPendingJobs();

    EXPECT_LT(console->getPad(3).blocksReceived, 7) << "the second sound was cut short";
    EXPECT_EQ(console->getPad(0).frames, 30000u) << "the first pad was completed";
    // Play mode depends only on the seed, so a one-frame pad with seed 1 gives the mode that pad 0
    // was saved with.
    EXPECT_EQ(console->getPad(0).playMode, soundPad("Intro", 2, 1, 1).playMode);
    EXPECT_EQ(console->getPad(17).channels, 0) << "nothing after the cancelled pad";
    EXPECT_EQ(console->getBankName(2), "") << "later banks are not applied";
    EXPECT_TRUE(workingFolders().isEmpty());
    EXPECT_TRUE(owner.active);
    for (int i = 0; i < VirtualConsole::kPads; ++i)
    {
        const auto pad = console->getPad(i);
        const auto model = hub().soundboard.getPad(i);
        EXPECT_EQ(model.name, pad.name) << "pad " << i;
        // The model must mirror the console even for the cut-short pad 3: its name, byte count and
        // key are compared against what the console actually holds.
        EXPECT_EQ(model.jingleSize, int(pad.samples.size())) << "pad " << i;
        EXPECT_EQ(model.soundKey, makeSoundKey(console->soundCrc(i), juce::uint32(pad.samples.size()))) << "pad " << i;
    }
}

//==============================================================================
namespace
{
// Builds a hostile show: the given entries (stored name -> file), a tree, a settings file.
struct HostileShow
{
    // Holds the written sounds, the tree and the archive itself.
    juce::File folder;
    juce::ZipFile::Builder builder;

    // Entries are compressed at level 9 under the given stored name, which need not be a legal
    // path.
    void add(const juce::File& file, const juce::String& storedName) { builder.addFile(file, 9, storedName); }

    juce::File sound(const juce::String& name, juce::int64 frames = 1000)
    {
        // Writes a silent stereo WAV at 48 kHz; frames sets its length, and silence keeps the
        // compressed entry small.
        return TestSupport::writeWav(folder.getChildFile(name), 48000.0, 2, frames, [](int, juce::int64) { return 0.0f; });
    }

    // The map holds one entry named key that points at filePath. Eight banks of eight pads follow;
    // the first pads of them, counted bank by bank, carry padKey, or key when padKey is empty, and
    // the rest carry none.
    juce::File tree(const juce::String& filePath, const juce::String& key = "_1234", const juce::String& padKey = {}, int pads = 1)
    {
        juce::ValueTree root("MVX_Show");
        juce::ValueTree map("MVX_Map");
        juce::ValueTree entry { juce::Identifier(key) };
        entry.setProperty("MVX_FilePath", filePath, nullptr);
        map.appendChild(entry, nullptr);
        root.appendChild(map, nullptr);
        for (int b = 0; b < 8; ++b)
        {
            juce::ValueTree bank("MVX_Bank");
            bank.setProperty("Bank_Name", "Evil", nullptr);
            for (int p = 0; p < 8; ++p)
            {
                juce::ValueTree pad("MVX_Pad");
                pad.setProperty("Pad_Name", "Evil", nullptr);
                pad.setProperty("Pad_CRC", b * 8 + p < pads ? (padKey.isEmpty() ? key : padKey) : juce::String(), nullptr);
                bank.appendChild(pad, nullptr);
            }
            root.appendChild(bank, nullptr);
        }
        const auto file = folder.getChildFile("show.mvxcontents");
        // Always written as show.mvxcontents in the folder, so a second call overwrites the first.
        saveTreeToXmlFile(file, root);
        return file;
    }

    juce::File write(const juce::String& name)
    {
        const auto file = folder.getChildFile(name);
        // The stream closes when write returns, so the archive is complete before anyone opens it.
        juce::FileOutputStream out(file);
        builder.writeToStream(out, nullptr);
        return file;
    }
};

// Sets the uncompressed size that the central directory claims for every entry.
void claimUncompressedSize(const juce::File& archive, juce::uint32 size)
{
    juce::MemoryBlock bytes;
    archive.loadFileAsData(bytes);
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    // Scans for the ZIP central directory signature PK\1\2, and i + 46 < size keeps the 46-byte
    // fixed header inside the buffer.
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
        if (data[i] == 0x50 && data[i + 1] == 0x4b && data[i + 2] == 0x01 && data[i + 3] == 0x02)
            for (int b = 0; b < 4; ++b)
                data[i + 24 + size_t(b)] = juce::uint8(size >> (8 * b));
    archive.replaceWithData(bytes.getData(), bytes.getSize());
}
} // namespace

// Each case builds an archive that must be refused: escaping or malformed entry and map paths, a
// link, a bad key, false sizes, a cut or non-zip file, and too much sound. The filled console and
// the model must stay exactly as they were.
TEST_F(ShowFileTest, HostileShowsAreRefusedBeforeTheConsoleIsCleared)
{
    // This resolves to the suite's private temp folder, which is where the escaping paths aim
    // their x.
    const auto tempRoot = juce::File::getSpecialLocation(juce::File::tempDirectory);
    struct Case
    {
        const char* what;
        std::function<juce::File(HostileShow&)> make;
    };
    const std::vector<Case> cases {
        { "entry ../x", [](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "../x"); return s.write("a.mvxshow"); } },
        { "absolute entry", [tempRoot](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), tempRoot.getChildFile("x").getFullPathName()); return s.write("b.mvxshow"); } },
        { "entry a/../../x", [](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "a/../../x"); return s.write("a2.mvxshow"); } },
        { "entry a//x", [](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "a//x"); return s.write("a3.mvxshow"); } },
        { "map path a/../../x", [](HostileShow& s) { s.add(s.tree("a/../../x"), "show.mvxcontents"); s.add(s.sound("s.wav"), "s.wav"); return s.write("a4.mvxshow"); } },
        { "backslash entry", [](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "..\\x"); return s.write("c.mvxshow"); } },
        { "drive entry", [](HostileShow& s) { s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "C:x"); return s.write("d.mvxshow"); } },
        { "symlink entry", [](HostileShow& s) {
              s.add(s.tree("s.wav"), "show.mvxcontents");
              const auto link = s.folder.getChildFile("s.wav");
              juce::File("/etc/passwd").createSymbolicLink(link, true);
              s.add(link, "s.wav");
              return s.write("e.mvxshow"); } },
        { "file path ../../etc/passwd", [](HostileShow& s) { s.add(s.tree("../../etc/passwd"), "show.mvxcontents"); s.add(s.sound("s.wav"), "s.wav"); return s.write("f.mvxshow"); } },
        { "invalid pad key", [](HostileShow& s) { s.add(s.tree("s.wav", "_1", "a b<c"), "show.mvxcontents"); s.add(s.sound("s.wav"), "s.wav"); return s.write("g.mvxshow"); } },
        { "zip bomb", [](HostileShow& s) {
              s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "s.wav");
              const auto f = s.write("h.mvxshow");
              // Every entry claims 0xF0000000 bytes, about 4 GB, though the real data is small.
              claimUncompressedSize(f, 0xF0000000u);
              return f; } },
        { "entry larger than it claims", [](HostileShow& s) {
              s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav"), "s.wav");
              const auto f = s.write("i.mvxshow");
              // Ten bytes are claimed, so each entry's real data exceeds its declared size.
              claimUncompressedSize(f, 10);
              return f; } },
        { "truncated archive", [](HostileShow& s) {
              // A 100000-frame sound makes the archive large, so cutting it in half removes the
              // central directory at its end along with part of the sound.
              s.add(s.tree("s.wav"), "show.mvxcontents"); s.add(s.sound("s.wav", 100000), "s.wav");
              const auto f = s.write("j.mvxshow");
              juce::MemoryBlock bytes;
              f.loadFileAsData(bytes);
              f.replaceWithData(bytes.getData(), bytes.getSize() / 2);
              return f; } },
        // Found by the show_archive fuzzer: JUCE keeps a zip's name of broken
        // UTF-8 and walks past its end (seen under AddressSanitizer).
        { "entry name of broken UTF-8", [](HostileShow& s) {
              const auto f = s.folder.getChildFile("m.mvxshow");
              juce::File(MORAVOX_SOURCE_DIR).getChildFile("tests/core/showfiles/data/broken-utf8-entry-name.mvxshow").copyFileTo(f);
              return f; } },
        // Found again by it once shows could hold sub-folders: the entry's path
        // was walked before its UTF-8 was checked.
        { "entry path of broken UTF-8", [](HostileShow& s) {
              const auto f = s.folder.getChildFile("n.mvxshow");
              juce::File(MORAVOX_SOURCE_DIR).getChildFile("tests/core/showfiles/data/broken-utf8-entry-path.mvxshow").copyFileTo(f);
              return f; } },
        { "not a zip at all", [](HostileShow& s) { const auto f = s.folder.getChildFile("k.mvxshow"); f.replaceWithText("hello"); return f; } },
        { "sounds beyond 512 MB", [](HostileShow& s) {
              // 64 pads of one 8.6 MB sound: small in the archive, 550 MB on the console.
              s.add(s.tree("big.wav", "_1234", {}, 64), "show.mvxcontents"); s.add(s.sound("big.wav", 2150000), "big.wav");
              return s.write("l.mvxshow"); } },
    };

    fillConsole();
    const auto before = snapshot();
    // Model pad 0 is kept so each case can show that a refused load leaves the model untouched.
    const auto padBefore = hub().soundboard.getPad(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so files made for one case can't affect another.
        HostileShow show { TestSupport::makeTempFolder("hostile"), {} };
        const auto file = c.make(show);
        ASSERT_TRUE(file.existsAsFile());
        // Any x left in temp is removed first, so the checks below concern this case alone.
        tempRoot.getChildFile("x").deleteFile();
        behaviour.clearMessages();
        console->clearRequests();

        EXPECT_TRUE(loadShow(file));
        hub().waitForPendingJobs();

        EXPECT_EQ(behaviour.getMessages().size(), 1) << "the user is told";
        EXPECT_EQ(writesSent(), 0) << "nothing is sent to the console";
        EXPECT_FALSE(tempRoot.getChildFile("x").exists());
        // An x one level above the archive's folder would mean a path had been resolved against
        // that folder.
        EXPECT_FALSE(show.folder.getParentDirectory().getChildFile("x").exists());
        EXPECT_TRUE(workingFolders().isEmpty());
        EXPECT_EQ(hub().soundboard.getPad(0), padBefore) << "the model still shows the console";
        EXPECT_TRUE(owner.active);
    }
    // After all the cases the console must still equal the filled console, and /etc/passwd must
    // still exist.
    expectSameConsole(before, snapshot());
    EXPECT_TRUE(juce::File("/etc/passwd").existsAsFile());
}

//==============================================================================
TEST_F(ShowFileTest, SettingsFileHoldsTheHeaderAndTheImage)
{
    console->setSettingsImage(settingsImage(5));
    const auto file = folder.getChildFile("console.mvxsettings");
    behaviour.fileToSave = file;
    saveSettingsFile();
    behaviour.fileToSave = juce::File();
    EXPECT_TRUE(owner.active);

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    ASSERT_EQ(bytes.getSize(), 1040u);
    EXPECT_EQ(std::memcmp(bytes.getData(), "MVX_SET[v1.0.0]\0", 16), 0);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(bytes.getData()) + 16, settingsImage(5).data(), 1024), 0);

    console->setSettingsImage(settingsImage(9));
    behaviour.filesToOpen = { file };
    loadSettingsFile();
    behaviour.filesToOpen.clear();
    // The load replaced image 9 with the saved image 5.
    EXPECT_TRUE(console->getSettingsImage() == settingsImage(5));

    // Cancelled dialogs send nothing.
    console->clearRequests();
    // fileToSave and filesToOpen are now empty, so both dialogs act as cancelled.
    saveSettingsFile();
    loadSettingsFile();
    EXPECT_EQ(console->getRequests().size(), 0u);
    EXPECT_TRUE(owner.active);
}

// Fills the disk during a save and expects the save to fail without touching the existing file or
// leaving a temporary file beside it.
TEST_F(ShowFileTest, ASettingsFileSavedOnAFullDiskLeavesTheOlderFile)
{
    const auto file = folder.getChildFile("kept.mvxsettings");
    ASSERT_TRUE(file.replaceWithText("the older settings"));
    console->setSettingsImage(settingsImage(4));
    if (! TestSupport::ScopedFullDisk::supported())
        GTEST_SKIP() << "this system cannot fill a disk for a test";
    {
        // The disk stays full only inside this scope.
        TestSupport::ScopedFullDisk full(500);
        EXPECT_FALSE(SettingsFile::save(file));
    }
    EXPECT_EQ(file.loadFileAsString(), "the older settings");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*kept*"), 1) << "nothing left beside it";
    // Once the disk is freed, the same save succeeds and writes the full 1040 bytes.
    EXPECT_TRUE(SettingsFile::save(file));
    EXPECT_EQ(file.getSize(), 1040);
}

// Each spoilt copy of a good settings file must fail to load before any settings transfer is sent,
// both through SettingsFile::load and through the menu.
TEST_F(ShowFileTest, BadSettingsFilesAreRefusedBeforeTheConsoleExpectsData)
{
    const auto good = folder.getChildFile("good.mvxsettings");
    console->setSettingsImage(settingsImage(2));
    ASSERT_TRUE(SettingsFile::save(good));
    juce::MemoryBlock bytes;
    good.loadFileAsData(bytes);

    struct Case
    {
        const char* what;
        std::function<void(juce::MemoryBlock&)> spoil;
    };
    const std::vector<Case> cases {
        { "version 1.0.1", [](juce::MemoryBlock& b) { static_cast<char*>(b.getData())[13] = '1'; } },
        { "no zero after the text", [](juce::MemoryBlock& b) { static_cast<char*>(b.getData())[15] = ' '; } },
        { "short body", [](juce::MemoryBlock& b) { b.setSize(16 + 100); } },
        { "header only", [](juce::MemoryBlock& b) { b.setSize(16); } },
        { "oversized body", [](juce::MemoryBlock& b) { b.append("x", 1); } },
        { "empty", [](juce::MemoryBlock& b) { b.setSize(0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from an unspoilt copy of the good bytes.
        auto spoilt = bytes;
        c.spoil(spoilt);
        const auto file = folder.getChildFile("bad.mvxsettings");
        file.replaceWithData(spoilt.getData(), spoilt.getSize());
        // A different image is set first, so an unchanged image afterwards shows that nothing was
        // applied.
        console->setSettingsImage(settingsImage(3));
        console->clearRequests();
        EXPECT_FALSE(SettingsFile::load(file));
        EXPECT_TRUE(console->getSettingsImage() == settingsImage(3));
        EXPECT_EQ(countWrites(ConsoleProtocol::itemSettingsTransfer), 0) << "the console was never told to expect an image";

        // Chosen in "Load Settings...", the refusal is told.
        behaviour.clearMessages();
        behaviour.filesToOpen = { file };
        loadSettingsFile();
        behaviour.filesToOpen.clear();
        EXPECT_EQ(behaviour.getMessages(), juce::StringArray(SettingsFile::kNotASettingsFile));
        EXPECT_EQ(countWrites(ConsoleProtocol::itemSettingsTransfer), 0);
        EXPECT_TRUE(owner.active);
    }
    // The good file still loads after all the refusals, so each refusal came from the spoiling.
    EXPECT_TRUE(SettingsFile::load(good));
    EXPECT_TRUE(console->getSettingsImage() == settingsImage(2));
}
