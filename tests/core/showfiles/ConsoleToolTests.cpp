// moravox-console against virtual consoles whose state lives in folders.

#include "VirtualConsole.h"
#include "VirtualConsoleState.h"

#include "effects/EffectsModel.h"
#include "storage/XmlTreeFile.h"
#include "utils/SoundCache.h"

#include "support/TestPlatform.h"
#include "support/SoundboardFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ToolRun
{
    // Stays -1 when the process cannot be started.
    int exitCode = -1;
    juce::String output;
};

// The tool's output; its messages (stderr) too when asked.
ToolRun runTool(const juce::StringArray& args, bool withMessages = false)
{
    const auto tool = TestPlatform::program(juce::File(juce::String(MORAVOX_BINARY_DIR) + "/tools/moravox-console/moravox-console"));
    juce::StringArray command { tool.getFullPathName() };
    command.addArray(args);
    juce::ChildProcess process;
    ToolRun run;
    // Standard output is always read; standard error only when withMessages is set, so a test that
    // looks for the tool's warnings must ask for them.
    const int streams = juce::ChildProcess::wantStdOut | (withMessages ? juce::ChildProcess::wantStdErr : 0);
    if (! process.start(command, streams))
        return run;
    // readAllProcessOutput reads until the child closes its output; then up to 120 seconds are
    // allowed for it to exit before the exit code is taken.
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
    // Attributes come from the seed, so seed 2 gives red 2, green 4, blue 6, play mode 2 and
    // looped.
    pad.playMode = seed % 5;
    pad.looped = seed % 2 == 0;
    pad.channels = channels;
    pad.frames = frames;
    // Two bytes per sample per channel, so 5000 mono frames give 10000 bytes, the soundBytes later
    // listed for pad 12.
    pad.samples.resize(size_t(frames) * size_t(channels) * 2);
    // Seeded, so a seed always fills the same bytes.
    juce::Random random(seed);
    for (auto& b : pad.samples)
        b = juce::uint8(random.nextInt(256));
    return pad;
}
// A show file put together by hand, the way other writers may make one.
class HandMadeShow
{
public:
    // The map is appended first, so it is child 0 of this tree and the banks follow.
    explicit HandMadeShow(const juce::File& stagingFolder) : folder(stagingFolder) { root.appendChild(map, nullptr); }

    juce::ValueTree addBank(const juce::String& name)
    {
        juce::ValueTree bank("MVX_Bank");
        bank.setProperty("Bank_Name", name, nullptr);
        root.appendChild(bank, nullptr);
        return bank;
    }

    // A pad; with a key, the map names mapPath for it.
    void addPad(juce::ValueTree& bank, const juce::String& name, const juce::String& key = {},
                const juce::String& mapPath = {}, juce::uint32 colour = 0xff804700)
    {
        juce::ValueTree pad("MVX_Pad");
        pad.setProperty("Pad_Name", name, nullptr);
        pad.setProperty("Pad_Play_Style", 3, nullptr);
        pad.setProperty("Pad_Colour", juce::String::toHexString(juce::int64(colour)), nullptr);
        // The jingle size is 1 only when the pad has a key.
        pad.setProperty("Pad_Jingle_Size", key.isEmpty() ? 0 : 1, nullptr);
        pad.setProperty("Pad_Looped", 1, nullptr);
        pad.setProperty("Pad_CRC", key, nullptr);
        bank.appendChild(pad, nullptr);
        // One map entry per key: a second pad with the same key reuses the first entry, and its
        // mapPath is ignored.
        if (key.isNotEmpty() && ! map.getChildWithName(key).isValid())
        {
            juce::ValueTree entry { juce::Identifier(key) };
            entry.setProperty("MVX_FilePath", mapPath, nullptr);
            map.appendChild(entry, nullptr);
        }
    }

    // A 48 kHz mono tone stored under the entry name (which may hold folders).
    void addTone(const juce::String& entryName, double frequency)
    {
        // Files on disk are named by count (tone0.wav, tone1.wav), while the zip entry takes
        // entryName, so a name such as AC/DC.wav needs no folder on disk.
        const auto file = folder.getChildFile("tone" + juce::String(files.size()) + ".wav");
        // 9600 frames at 48 kHz, the frame count the loaded pads are checked for.
        TestSupport::writeWav(file, 48000.0, 1, 9600, [frequency](int, juce::int64 f) { return TestSupport::sine(frequency, 48000.0, f); });
        files.add(file);
        names.add(entryName);
    }

    juce::File write(const juce::String& name)
    {
        const auto contents = folder.getChildFile("show.mvxcontents");
        saveTreeToXmlFile(contents, root);
        juce::ZipFile::Builder builder;
        // The contents always go in as show.mvxcontents, followed by the tones in the order they
        // were added, all at compression level 9.
        builder.addFile(contents, 9, "show.mvxcontents");
        for (int i = 0; i < files.size(); ++i)
            builder.addFile(files[i], 9, names[i]);
        const auto show = folder.getChildFile(name);
        juce::FileOutputStream out(show);
        builder.writeToStream(out, nullptr);
        return show;
    }

private:
    juce::File folder;
    juce::ValueTree root { "MVX_Show" }, map { "MVX_Map" };
    juce::Array<juce::File> files;
    juce::StringArray names;
};

// The show tree inside a show file.
juce::ValueTree treeOf(const juce::File& show)
{
    juce::ZipFile zip(show);
    const int index = zip.getIndexOfFileName("show.mvxcontents");
    // An invalid tree comes back when the entry is absent or the XML does not parse.
    std::unique_ptr<juce::InputStream> in(index >= 0 ? zip.createStreamForEntry(index) : nullptr);
    if (in == nullptr)
        return {};
    const auto xml = juce::parseXML(in->readEntireStreamAsString());
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

// Zero crossings per second of the first channel of a sound file inside a show.
double frequencyInShow(const juce::File& show, const juce::String& entryName)
{
    juce::ZipFile zip(show);
    const int index = zip.getIndexOfFileName(entryName);
    if (index < 0)
        return 0.0;
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    juce::WavAudioFormat wav;
    // The reader is passed true so it takes ownership of the stream, hence release().
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(in.release(), true));
    if (reader == nullptr || reader->lengthInSamples == 0)
        return 0.0;
    juce::AudioBuffer<float> buffer(1, int(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
    int crossings = 0;
    // A crossing is counted wherever the sign differs between neighbouring samples; a sine crosses
    // twice per cycle.
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if ((buffer.getSample(0, i - 1) < 0.0f) != (buffer.getSample(0, i) < 0.0f))
            ++crossings;
    // For a 440 Hz tone of 9600 samples at 48000 Hz: 0.2 s holds 88 cycles, about 176 crossings,
    // and 176 / 2 × 48000 / 9600 = 440.
    return crossings / 2.0 * reader->sampleRate / double(buffer.getNumSamples());
}

juce::String soundEntryOf(const juce::File& show, const juce::String& padName)
{
    const auto tree = treeOf(show);
    for (const auto& bank : tree)
        for (const auto& pad : bank)
            if (pad.getType().toString() == "MVX_Pad" && pad["Pad_Name"].toString() == padName)
                return tree.getChildWithName("MVX_Map").getChildWithName(pad["Pad_CRC"].toString())["MVX_FilePath"].toString();
    return {};
}
} // namespace

TEST(ConsoleToolTest, ShowSavedFromOneVirtualConsoleRestoresAnotherByteForByte)
{
    const auto root = TestSupport::makeTempFolder("tool");
    const auto stateA = root.getChildFile("a"), stateB = root.getChildFile("b");
    {
        VirtualConsole a;
        // The three pads differ in channel count and length, down to 700 frames, so more than one
        // sound shape is carried through.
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
    // stateA is saved as a show, which is then loaded into stateB, a folder that does not exist
    // yet.
    auto saved = runTool({ "--virtual", stateA.getFullPathName(), "save-show", show.getFullPathName() });
    ASSERT_EQ(saved.exitCode, 0);
    ASSERT_TRUE(show.existsAsFile());

    auto loaded = runTool({ "--virtual", stateB.getFullPathName(), "load-show", show.getFullPathName() });
    ASSERT_EQ(loaded.exitCode, 0);

    VirtualConsole a, b;
    ASSERT_TRUE(VirtualConsoleState::load(a, stateA));
    ASSERT_TRUE(VirtualConsoleState::load(b, stateB));
    // Every pad and every bank is compared, empty ones included, so nothing extra may appear in B.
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
    // 5000 frames × 1 channel × 2 bytes.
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
    // Exit code 1 for unusable input: a settings file holding only its leading text, a show that
    // is not a zip, and a show path that does not exist.
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-settings", bad.getFullPathName() }).exitCode, 1);
    const auto notAShow = root.getChildFile("bad.mvxshow");
    notAShow.replaceWithText("not a zip");
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-show", notAShow.getFullPathName() }).exitCode, 1);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-show", root.getChildFile("missing").getFullPathName() }).exitCode, 1);

    // Exit code 2 for usage errors: no arguments, an unknown command, bank 9 when the listing has
    // banks 0 to 7, and save-show with no file.
    EXPECT_EQ(runTool({}).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "explode" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "pads", "9" }).exitCode, 2);
    EXPECT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-show" }).exitCode, 2);
}

TEST(ConsoleToolTest, ASavedShowHoldsTheConsolesOwnSoundWhateverTheCacheSawBefore)
{
    // Two shows whose pad "Intro" plays from a file called Intro.wav: 440 Hz in one, 1000 Hz in the other.
    deleteSoundsCache();
    // The cache was cleared just before this, so it starts empty; it is cleared again at the end
    // so nothing carries into other tests.
    const auto root = TestSupport::makeTempFolder("tool-cache");
    const auto state = root.getChildFile("state");
    auto makeShow = [&root](const juce::String& name, double frequency, const juce::String& key) {
        HandMadeShow show(TestSupport::makeTempFolder("staging"));
        auto bank = show.addBank("Cache");
        show.addPad(bank, "Intro", key, "Intro.wav");
        show.addTone("Intro.wav", frequency);
        return show.write(name).getFullPathName();
    };
    const auto low = makeShow("low.mvxshow", 440.0, "_440");
    const auto high = makeShow("high.mvxshow", 1000.0, "_1000");
    const auto s1 = root.getChildFile("s1.mvxshow").getFullPathName();
    const auto s2 = root.getChildFile("s2.mvxshow");

    // The 440 Hz show is loaded and saved as s1, then the 1000 Hz show is loaded so the cache has
    // seen a second Intro.wav; s1 is loaded again and saved as s2, which must hold the console's
    // 440 Hz sound.
    for (const auto& step : { juce::StringArray { "load-show", low }, { "save-show", s1 }, { "load-show", high },
                              { "load-show", s1 }, { "save-show", s2.getFullPathName() } })
    {
        juce::StringArray args { "--virtual", state.getFullPathName() };
        args.addArray(step);
        ASSERT_EQ(runTool(args).exitCode, 0) << step.joinIntoString(" ");
    }

    // The 10 Hz tolerance allows for counting crossings over a short tone.
    EXPECT_NEAR(frequencyInShow(s2, soundEntryOf(s2, "Intro")), 440.0, 10.0) << "the console plays 440 Hz";
    deleteSoundsCache();
}

TEST(ConsoleToolTest, NamesInAnyScriptReadBackUnchangedThroughSaveShow)
{
    const juce::String japanese = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0");
    const juce::String greek = juce::CharPointer_UTF8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac");
    const juce::String coffee = juce::CharPointer_UTF8("Gr\xc3\xb6\xc3\x9f" "e \xe2\x98\x95");
    // 21 bytes of UTF-8; the console keeps 16, the last of them a third of a character.
    const juce::String longName = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0\xe3\x81\xa7\xe3\x81\x99");
    const juce::String longNameKept = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0");

    const auto root = TestSupport::makeTempFolder("tool-names");
    HandMadeShow show(root);
    auto bank0 = show.addBank(japanese);
    show.addPad(bank0, greek);
    show.addPad(bank0, coffee);
    show.addPad(bank0, japanese);
    show.addBank(longName);
    show.addBank(greek);
    const auto file = show.write("names.mvxshow");

    const auto state = root.getChildFile("state");
    ASSERT_EQ(runTool({ "--virtual", state.getFullPathName(), "load-show", file.getFullPathName() }).exitCode, 0);
    const auto saved = root.getChildFile("saved.mvxshow");
    ASSERT_EQ(runTool({ "--virtual", state.getFullPathName(), "save-show", saved.getFullPathName() }).exitCode, 0);

    const auto tree = treeOf(saved);
    ASSERT_TRUE(tree.isValid());
    // The banks are read from index 1 on, with the first bank added expected there.
    const auto first = tree.getChild(1);
    EXPECT_EQ(first["Bank_Name"].toString(), japanese);
    EXPECT_EQ(first.getChild(0)["Pad_Name"].toString(), greek);
    EXPECT_EQ(first.getChild(1)["Pad_Name"].toString(), coffee);
    EXPECT_EQ(first.getChild(2)["Pad_Name"].toString(), japanese);
    ASSERT_EQ(longName.getNumBytesAsUTF8(), 21u);
    EXPECT_EQ(tree.getChild(2)["Bank_Name"].toString(), longNameKept) << "cut at its last whole character";
    EXPECT_EQ(tree.getChild(3)["Bank_Name"].toString(), greek);
}

TEST(ConsoleToolTest, ShowsWithASubFolderEntryOrAMissingSoundLoadEveryOtherPad)
{
    struct Case
    {
        const char* what;
        const char* lostPad;
    };
    const auto root = TestSupport::makeTempFolder("tool-partial");
    // In the first case, the zip entry differs from the map path; in the second, the show has no
    // file for the map path; either way, the pad at index 1 loses its sound.
    for (const Case c : { Case { "AC/DC.wav in a sub-folder, the map naming DC.wav", "AC/DC" },
                          Case { "a map entry whose file the show lacks", "Gone" } })
    {
        SCOPED_TRACE(c.what);
        HandMadeShow show(TestSupport::makeTempFolder("staging"));
        auto bank = show.addBank("Partial");
        show.addPad(bank, "Intro", "_12", "Intro.wav", 0xffff0000);
        // Colour 0xff008000 gives red 0, green 0x80 and blue 0, the values checked on the lost
        // pad.
        show.addPad(bank, c.lostPad, "_11", juce::String(c.lostPad) == "AC/DC" ? "DC.wav" : "Gone.wav", 0xff008000);
        show.addPad(bank, "Outro", "_13", "Outro.wav", 0xff002380);
        show.addTone("Intro.wav", 440.0);
        show.addTone("Outro.wav", 660.0);
        if (juce::String(c.lostPad) == "AC/DC")
            show.addTone("AC/DC.wav", 880.0);
        const auto file = show.write("partial.mvxshow");

        // The slash is removed so each case gets its own folder, ACDC or Gone.
        const auto state = root.getChildFile(juce::String(c.lostPad).removeCharacters("/"));
        const auto run = runTool({ "--virtual", state.getFullPathName(), "load-show", file.getFullPathName() }, true);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains("These pads were loaded without their sound")) << run.output;
        // Pads are reported counting from 1: index 1 of bank 0 shows as bank 1, pad 2.
        EXPECT_TRUE(run.output.contains("Bank 1, pad 2: " + juce::String(c.lostPad))) << run.output;
        // Intro, pad 1, has its sound and must not be listed.
        EXPECT_FALSE(run.output.contains("pad 1:")) << run.output;

        VirtualConsole console;
        ASSERT_TRUE(VirtualConsoleState::load(console, state));
        EXPECT_EQ(console.getPad(0).frames, 9600u) << "Intro has its sound";
        EXPECT_EQ(console.getPad(2).frames, 9600u) << "Outro has its sound";
        const auto lost = console.getPad(1);
        EXPECT_EQ(lost.channels, 0) << "no sound for the pad the show does not hold one for";
        EXPECT_EQ(lost.name, c.lostPad);
        // Play style 3 and looped 1 are what addPad always writes.
        EXPECT_EQ(std::make_tuple(lost.red, lost.green, lost.blue, lost.playMode, lost.looped),
                  std::make_tuple(juce::uint8(0), juce::uint8(0x80), juce::uint8(0), 3, true))
            << "its other attributes are loaded";
    }
}

// A fresh folder is a console as it leaves the factory: the effects at their
// defaults (master included), the factory sounds on bank 0, every other pad empty.
TEST(ConsoleToolTest, AFreshVirtualConsoleIsAFactoryConsole)
{
    {
        VirtualConsole console;
        // The lock is only there to construct EffectsModel, whose initial records give the
        // defaults.
        juce::CriticalSection lock;
        const EffectsModel defaults(lock);
        // For each effects channel, the block at its wire index must equal the model's initial
        // record.
        for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
            EXPECT_EQ(console.getEffectsBlock(EffectsChannels::toWire(channel)), defaults.makeInitialRecord(channel).block)
                << "channel " << channel;
        // A default-constructed VirtualConsole has every pad empty, so the bank 0 sounds listed
        // below are not part of it.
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
    // 8 banks, each listed with 8 pads.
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
