// Lost, late and stale replies, and a console unplugged in the middle of each
// long operation: every case must end without a hang, tell the user what the
// application tells them for it, leave no file that passes for a good one,
// and after reconnection the hub's model must be the console's state.

#include "FaultFixture.h"

#include "files/SettingsFile.h"
#include "files/ShowFile.h"
#include "settings/Settings.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

using FaultSupport::soundPad;

namespace
{
// The four report identifiers under short names, so the helpers and the case table can pick a
// report by its first byte.
constexpr juce::uint8 kReply = ConsoleProtocol::reportReply;
constexpr juce::uint8 kConsoleBlock = ConsoleProtocol::reportConsoleBlock;
constexpr juce::uint8 kRequest = ConsoleProtocol::reportRequest;
constexpr juce::uint8 kDataBlock = ConsoleProtocol::reportDataBlock;

// The item of a request header as the host wrote it (report identifier first).
int itemOf(const juce::uint8* report) { return report[0] == kRequest ? int(report[1 + 8]) : -1; }
// A request counts as a write when the byte four places after the report identifier is zero; any
// other report, such as a data block, is never a write. Case rows pair this with itemOf to tell a
// pad write from a read of the same item.
bool isWrite(const juce::uint8* report) { return report[0] == kRequest && report[1 + 4] == 0; }

// Builds a settings image from its seed: byte i is (i × 29 + seed) mod 256. For seed 1, byte 0 is
// 1, byte 1 is 30 and byte 9 is 262 mod 256 = 6. Seeds 1 and 2 differ at every byte, so checkFiles
// can tell the console's starting image from the loaded one.
std::vector<juce::uint8> settingsImage(int seed)
{
    std::vector<juce::uint8> image(VirtualConsole::kSettingsBytes);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = juce::uint8((i * 29 + size_t(seed)) & 0xff);
    return image;
}

// The long operations under test; prepare, run and checkFiles each switch on this value, so a new
// operation needs a branch in all three.
enum class Operation
{
    soundboardRead,
    soundUpload,
    soundDownload,
    showSave,
    showLoad,
    settingsSave,
    settingsLoad
};

// Decides what the matrix does after the operation and before it compares the hub's model with the
// console.
enum class After
{
    nothing,   // the fault heals on its own: the model must already be the console's
    reread,    // the next soundboard read (the status poll's) must make it so
    reconnect  // the console was unplugged: plug it back in
};

class FaultMatrixTest;

// One row of the matrix: the operation, the fault to arm before it, the messages it must show, the
// clean-up it needs and its time limit.
struct FaultCase
{
    // Also used as the SCOPED_TRACE label, so a failed expectation names its row.
    const char* name;
    Operation operation;
    // Sets the fault up; the fixture gives access to the console and the hub.
    std::function<void(FaultMatrixTest&)> fault;
    juce::StringArray messages; // every message the user is shown, in order ("*" = one or more of the next, "^" = starts with)
    After after;
    int mostMs; // the case must end well within this
    // What the case must leave on the console beyond the model following it.
    std::function<void(FaultMatrixTest&)> verify = {};
};

// Fixture that adds fault hooks on top of FaultTest. It keeps the console filled in a known state
// and has files for every operation to read or overwrite.
class FaultMatrixTest : public FaultSupport::FaultTest
{
public:
    using FaultTest::unplugAfter;

    // Unplugs the console the moment the host writes a report the predicate picks.
    void unplugWhen(std::function<bool(const juce::uint8*)> pick)
    {
        // The observer captures the console handle by value, not the fixture, so it can still
        // reach the console from the thread that writes reports.
        auto cable = console;
        // The load skips the predicate once the cable is out, and the exchange ensures only one
        // matching write unplugs the console, even if two writes race.
        auto done = std::make_shared<std::atomic<bool>>(false);
        console->setWriteObserver([cable, pick, done](const juce::uint8* report, size_t)
                                  {
                                      if (! done->load() && pick(report) && ! done->exchange(true))
                                          cable->unplug();
                                  });
    }

    // Unplugs the console once a transfer job has reported this much progress.
    void unplugAtProgress(double fraction)
    {
        auto cable = console;
        // Unplugs on the first progress report at or above the fraction; the isPluggedIn check
        // stops later reports from unplugging again. With 0.3: 0.25 does nothing, 0.31 unplugs,
        // and 0.5 does nothing.
        behaviour.progressSink = [cable, fraction](double p)
        {
            if (p >= fraction && cable->isPluggedIn())
                cable->unplug();
        };
    }

    // Static so the case lambdas, which only receive the fixture, and the static helpers can reach
    // the console and the hub.
    static VirtualConsole& theConsole() { return *console; }
    static PodcastComms& theHub() { return hub(); }

    // Edits made while a whole re-read is queued (as after the console reported
    // a change), which the operation's pause must not throw away.
    static void editBehindAReread()
    {
        // Slows each reply, so the queued re-read is still waiting when the edits and then the
        // operation arrive behind it.
        theConsole().setLatencyMicroseconds(300);
        // Queues a whole re-read ahead of the edits. If the operation's pause dropped the queue
        // wholesale, the edits below would go with it.
        theHub().refreshSoundboard();
        theHub().setPadName(1, "Edited");
        theHub().setPadColour(1, 0xff336699, false);
        theHub().setPadPlayMode(1, 4, false);
        theHub().setPadLooped(1, true);
        theHub().setBankName(3, "Edited bank");
    }

    // The show save case calls this after the operation to check that every edit from
    // editBehindAReread reached the console. The colour is rebuilt from red, green and blue as an
    // opaque value before it is compared.
    static void expectTheEditsOnTheConsole()
    {
        const auto pad = theConsole().getPad(1);
        EXPECT_EQ(pad.name, "Edited");
        EXPECT_EQ(ConsoleProtocol::toOpaqueColour(pad.red, pad.green, pad.blue), 0xff336699u);
        EXPECT_EQ(pad.playMode, 4);
        EXPECT_TRUE(pad.looped);
        EXPECT_EQ(theConsole().getBankName(3), "Edited bank");
    }

    // Cancels the show load's upload to this pad once a third of it is sent.
    void cancelUploadTo(int pad)
    {
        // declared holds the pad named by the latest pad-sound request (the byte nine places after
        // the report identifier); progress holds the last progress reported. Both are shared so
        // the observer, the sink and the cancel test read the same values.
        auto declared = std::make_shared<std::atomic<int>>(-1);
        auto progress = std::make_shared<std::atomic<double>>(0.0);
        console->setWriteObserver([declared](const juce::uint8* report, size_t)
                                  {
                                      if (itemOf(report) == ConsoleProtocol::itemPadSound)
                                          *declared = int(report[1 + 9]);
                                  });
        behaviour.progressSink = [progress](double p) { *progress = p; };
        console->setLatencyMicroseconds(1000); // slow enough for the cancel to land mid-sound
        // Cancels only once the sound being sent is this pad's and it is past 30%. For pad 20 at
        // 0.31 it cancels, while pads 0 and 5 are sent whole first.
        behaviour.shouldCancel = [declared, progress, pad] { return declared->load() == pad && progress->load() > 0.3; };
    }

    // The show's sounds, names and colours on the console, except what a case cut.
    static void expectShowSoundsOnTheConsole(std::initializer_list<int> pads)
    {
        // For each pad, the console must hold a sound whose sample buffer is frames × channels × 2
        // long. For example, one channel of 12000 frames needs 24000.
        for (int i : pads)
        {
            const auto pad = theConsole().getPad(i);
            EXPECT_GT(pad.channels, 0) << "pad " << i;
            EXPECT_EQ(pad.samples.size(), size_t(pad.frames) * size_t(pad.channels) * 2) << "pad " << i;
        }
    }

protected:
    void SetUp() override
    {
        FaultTest::SetUp();
        // As the main component does: pausing the polls drops the reads still queued.
        owner.onPause = [] { hub().dropWaitingDeviceJobs(); };
        // Starts every fixture from the same pads, banks and settings that the test later resets
        // between cases.
        fillConsole();
        // A one-channel, 48 kHz WAV of 24000 frames of a 440 Hz sine, used only by the upload
        // operation.
        upload = TestSupport::writeWav(folder.getChildFile("jingle.wav"), 48000.0, 1, 24000,
                                       [](int, juce::int64 f) { return TestSupport::sine(440.0, 48000.0, f); });
        // A base name only; each operation gives it its own extension, so their files never
        // collide.
        target = folder.getChildFile("target");
    }

    // Three short sounds on two banks, and every other attribute distinct.
    static void fillConsole()
    {
        // Every pad first gets a plain "Pad n" entry, so a later check can tell a named pad from a
        // cleared one.
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            console->setPad(i, soundPad("Pad " + juce::String(i), 0, 0, i));
        console->setPad(0, soundPad("Opener", 2, 9000, 1));
        console->setPad(5, soundPad("Sting", 1, 12000, 2));
        console->setPad(20, soundPad("Closer", 1, 40000, 3));
        for (int i : { 1, 9, 33 })
            console->setPad(i, soundPad("Plain " + juce::String(i), 0, 0, i));
        // Names banks "Bank 0", "Bank 3", "Bank 6" and so on (b × 3), so a bank written to the
        // wrong slot shows up; the cancel case expects bank 2 to read "Bank 6".
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            console->setBankName(b, "Bank " + juce::String(b * 3));
        // Seed 1 is the baseline image; the settings load case sends seed 2.
        console->setSettingsImage(settingsImage(1));
        // Brings the hub's model in line with the console just filled, so each case starts from a
        // matching model.
        refreshModel();
    }

    // Removes the hooks that hold console handles or shared state, so none of them can fire after
    // the fixture is gone.
    void TearDown() override
    {
        owner.onPause = nullptr;
        behaviour.shouldCancel = nullptr;
        behaviour.progressSink = nullptr;
        behaviour.fileToSave = juce::File();
        FaultTest::TearDown();
    }

    // A show of the console as it is, for the load cases.
    juce::File savedShow()
    {
        const auto file = folder.getChildFile("saved.mvxshow");
        // Saves a show of the current console, and must succeed, before the load case empties the
        // pads.
        EXPECT_EQ(ShowFile::save(file), ShowFile::Outcome::done);
        deleteSoundsCache(); // the load then sends every sound from the archive
        return file;
    }

    // Starts the operation, then drains the hub, so the time the test measures covers the whole
    // operation and any work it queued.
    void run(Operation operation)
    {
        switch (operation)
        {
            case Operation::soundboardRead:
                hub().refreshSoundboard();
                break;
            case Operation::soundUpload:
                commands().transferSoundFiles({ upload.getFullPathName() }, 9, 8);
                break;
            case Operation::soundDownload:
                // The file the behaviour hands back when the operation asks where to save.
                behaviour.fileToSave = target.withFileExtension("wav");
                // Pad 20 holds the 40000-frame "Closer", which is why checkFiles expects 44 +
                // 40000 × 2 bytes after a good download.
                commands().savePadSoundToComputer(20);
                break;
            case Operation::showSave:
                behaviour.fileToSave = target.withFileExtension("mvxshow");
                saveShow();
                break;
            case Operation::showLoad:
                loadShow(show);
                break;
            case Operation::settingsSave:
                SettingsFile::save(target.withFileExtension("mvxsettings"));
                break;
            case Operation::settingsLoad:
                // Loads the file that prepare wrote with a header and the seed 2 image.
                SettingsFile::load(settingsFile);
                break;
        }
        drainHub();
    }

    // What each operation must leave on disk and on the console, whatever the fault.
    void checkFiles(Operation operation, bool succeeded)
    {
        switch (operation)
        {
            case Operation::soundDownload:
            {
                const auto wav = target.withFileExtension("wav");
                if (succeeded)
                    EXPECT_EQ(wav.getSize(), 44 + 40000 * 2);
                else
                    EXPECT_EQ(wav.loadFileAsString(), "an older sound") << "a failed download keeps the older file";
                break;
            }
            case Operation::showSave:
            {
                const auto file = target.withFileExtension("mvxshow");
                if (succeeded)
                {
                    juce::ZipFile zip(file);
                    EXPECT_EQ(zip.getNumEntries(), 5) << "tree, settings and three sounds";
                }
                else
                {
                    EXPECT_EQ(file.loadFileAsString(), "an older show") << "a failed save keeps the older show";
                }
                break;
            }
            case Operation::settingsSave:
            {
                const auto file = target.withFileExtension("mvxsettings");
                if (succeeded)
                    EXPECT_EQ(file.getSize(), 1040);
                else
                    EXPECT_EQ(file.loadFileAsString(), "older settings") << "a failed save keeps the older file";
                break;
            }
            case Operation::settingsLoad:
                // All or nothing: the console holds image 2 after a good load and still image 1
                // after a failed one, never a mix.
                EXPECT_TRUE(console->getSettingsImage() == (succeeded ? settingsImage(2) : settingsImage(1)));
                break;
            // These leave no file to check here; their console state is checked through the model
            // comparison or the case's verify.
            case Operation::soundboardRead:
            case Operation::soundUpload:
            case Operation::showLoad:
                break;
        }
    }

    void prepare(Operation operation)
    {
        switch (operation)
        {
            // Changes made straight on the console, which the hub cannot know about until it reads
            // the soundboard again.
            case Operation::soundboardRead:
                // Changes made on the console's own panel, for the read to find.
                console->setPad(2, soundPad("Panel", 1, 3000, 9));
                console->setBankName(4, "From the panel");
                break;
            case Operation::soundDownload:
                // The placeholder text that checkFiles expects to survive a failed download.
                target.withFileExtension("wav").replaceWithText("an older sound");
                break;
            case Operation::showSave:
                target.withFileExtension("mvxshow").replaceWithText("an older show");
                break;
            case Operation::showLoad:
                // Saves the full console to a show, then clears every pad and re-reads, so the
                // load has every sound and name to send back.
                show = savedShow();
                for (int i = 0; i < VirtualConsole::kPads; ++i)
                    console->setPad(i, {});
                refreshModel();
                break;
            case Operation::settingsSave:
                target.withFileExtension("mvxsettings").replaceWithText("older settings");
                break;
            case Operation::settingsLoad:
            {
                settingsFile = folder.getChildFile("console.mvxsettings");
                juce::MemoryOutputStream bytes;
                // A settings file as the application reads it: the protocol's header, then the
                // seed 2 image.
                bytes.write(ConsoleProtocol::settingsFileHeader(), ConsoleProtocol::kSettingsHeaderBytes);
                const auto image = settingsImage(2);
                bytes.write(image.data(), image.size());
                settingsFile.replaceWithData(bytes.getData(), bytes.getDataSize());
                break;
            }
            case Operation::soundUpload:
                break;
        }
    }

    // Walks the wanted list against the shown messages in step and needs every shown message used
    // up. For example, wanted {"*", "A", "B"} against {"A", "A", "B"}: the star takes both As, B
    // matches, and 3 equals the count. An empty wanted list passes only when nothing was shown.
    static bool messagesMatch(const juce::StringArray& got, const juce::StringArray& wanted)
    {
        // "*" before a text: that text one or more times.
        int g = 0;
        for (int w = 0; w < wanted.size(); ++w)
        {
            if (wanted[w].startsWithChar('^'))
            {
                // A "^" entry matches one message that starts with the rest of the entry.
                if (g >= got.size() || ! got[g++].startsWith(wanted[w].substring(1)))
                    return false;
                continue;
            }
            if (wanted[w] == "*")
            {
                const auto& text = wanted[++w];
                if (g >= got.size() || got[g] != text)
                    return false;
                // After the first required match, the star consumes every further copy of the same
                // text.
                while (g < got.size() && got[g] == text)
                    ++g;
                continue;
            }
            if (g >= got.size() || got[g++] != wanted[w])
                return false;
        }
        return g == got.size();
    }

    juce::File upload, target, show, settingsFile;
};

// kPartlyLoaded starts with "^", so only its prefix is compared; the list of incomplete banks
// depends on where the cable came out.
const char* const kUploadError = "Error transferring audio";
const char* const kPartlyLoaded = "^The show was only partly loaded. Incomplete banks: ";
const char* const kDownloadError = "Error downloading sound";

// A function-local static, so the table is built once, on the first call, and every later call
// returns the same rows.
const std::vector<FaultCase>& faultCases()
{
    using T = FaultMatrixTest;
    static const std::vector<FaultCase> cases {
        // Replies that are lost, late or stale while the soundboard is read.
        { "read: a lost reply is asked again", Operation::soundboardRead,
          [](T&) { T::theConsole().dropReports(kReply, 1, 40); }, {}, After::nothing, 9000 },
        { "read: a reply past the deadline is asked again, the stale one dropped", Operation::soundboardRead,
          [](T&) { T::theConsole().delayNextReply(6500); }, {}, After::nothing, 11000 },
        { "read: a slow reply is waited for", Operation::soundboardRead,
          [](T&) { T::theConsole().delayNextReply(300); }, {}, After::nothing, 3000 },
        { "read: a stray block before a reply is skipped", Operation::soundboardRead,
          [](T&) { T::theConsole().injectBeforeNextReply(kConsoleBlock); }, {}, After::nothing, 3000 },
        { "read: a stray reply is taken, the next read mends it", Operation::soundboardRead,
          [](T&) { T::theConsole().injectBeforeNextReply(kReply); }, {}, After::reread, 3000 },
        { "read: unplugged", Operation::soundboardRead,
          [](T& t) { t.unplugAfter(150); }, {}, After::reconnect, 3000 },

        { "upload: a block the console does not take", Operation::soundUpload,
          [](T&) { T::theConsole().failWrites(1, 8); }, { kUploadError }, After::reread, 3000 },
        { "upload: unplugged", Operation::soundUpload,
          [](T& t) { t.unplugAfter(6, kDataBlock); }, { kUploadError }, After::reconnect, 3000 },
        { "upload: unplugged before the sound is declared", Operation::soundUpload,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return itemOf(r) == ConsoleProtocol::itemFreeMemory; }); },
          { kUploadError }, After::reconnect, 3000 },

        { "download: a slow reply is waited for", Operation::soundDownload,
          [](T&) { T::theConsole().delayNextReply(300); }, {}, After::nothing, 3000 },
        { "download: unplugged while the sound streams", Operation::soundDownload,
          [](T& t) { t.unplugAtProgress(0.3); }, { kDownloadError }, After::reconnect, 3000 },
        { "download: unplugged before the stream", Operation::soundDownload,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return itemOf(r) == ConsoleProtocol::itemPadSoundByteCount; }); },
          { kDownloadError }, After::reconnect, 3000 },

        { "show save: unplugged while a sound streams", Operation::showSave,
          [](T& t) { t.unplugAtProgress(0.3); }, { kDownloadError, ShowFile::kShowSaveFailed }, After::reconnect, 3000 },
        { "show save: unplugged while the settings are read", Operation::showSave,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return itemOf(r) == ConsoleProtocol::itemSettingsTransfer; }); },
          { ShowFile::kShowSaveFailed }, After::reconnect, 3000 },
        { "show save: edits queued behind a re-read are written first", Operation::showSave,
          [](T&) { T::editBehindAReread(); }, {}, After::nothing, 8000,
          [](T&) { T::expectTheEditsOnTheConsole(); } },

        { "show load: unplugged while a sound is sent", Operation::showLoad,
          [](T& t) { t.unplugAfter(12, kDataBlock); }, { kPartlyLoaded }, After::reconnect, 4000 },
        { "show load: unplugged while the pads are written", Operation::showLoad,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return isWrite(r) && itemOf(r) == ConsoleProtocol::itemPadLooped; }); },
          { kPartlyLoaded }, After::reconnect, 4000 },
        { "show load: unplugged before the clears, nothing is sent", Operation::showLoad,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return ! isWrite(r) && itemOf(r) == ConsoleProtocol::itemPadLooped; }); },
          { PodcastComms::kClearsUnfinished }, After::reconnect, 4000 },
        { "show load: cancelled part way, the loaded pads are whole and named", Operation::showLoad,
          [](T& t) { t.cancelUploadTo(20); }, { "The show was only partly loaded. Incomplete banks: 3, 4, 5, 6, 7, 8" },
          After::nothing, 6000,
          [](T&)
          {
              // Pads 0 and 5 are sent before pad 20, so they must be complete.
              T::expectShowSoundsOnTheConsole({ 0, 5 });
              // Cancelling in the middle of pad 20's sound must leave the pad empty, not holding a
              // truncated sound.
              EXPECT_EQ(T::theConsole().getPad(20).channels, 0) << "no cut sound is left on the cancelled pad";
              EXPECT_TRUE(T::theConsole().getPad(20).samples.empty());
              EXPECT_EQ(T::theConsole().getPad(0).name, "Opener");
              EXPECT_EQ(T::theConsole().getPad(5).name, "Sting");
              // Pad 16 comes before the cancelled pad 20 in its bank, so its name was written even
              // though the bank stays incomplete.
              EXPECT_EQ(T::theConsole().getPad(16).name, "Pad 16") << "the pads before it in its bank are named";
              // Bank 2 keeps the "Bank 6" name from fillConsole, as restored by the load.
              EXPECT_EQ(T::theConsole().getBankName(2), "Bank 6");
              // Pad 24 comes after the cancel, so it keeps the cleared name that prepare left.
              EXPECT_EQ(T::theConsole().getPad(24).name, "") << "later banks stay cleared";
          } },
        { "show load: slow clears finish before any sound is sent", Operation::showLoad,
          [](T&) { T::theConsole().delayClearReplies(3000); }, {}, After::nothing, 40000,
          [](T&) { T::expectShowSoundsOnTheConsole({ 0, 5, 20 }); } },
        { "show load: a late settings acknowledgement answers nothing else", Operation::showLoad,
          [](T&) { T::theConsole().delayNextSettingsAck(6500); }, {}, After::nothing, 20000,
          [](T&) { T::expectShowSoundsOnTheConsole({ 0, 5, 20 }); } },

        { "settings save: a slow reply is waited for", Operation::settingsSave,
          [](T&) { T::theConsole().delayNextReply(300); }, {}, After::nothing, 3000 },
        { "settings save: unplugged as the read-out starts", Operation::settingsSave,
          [](T& t) { t.unplugWhen([](const juce::uint8* r) { return itemOf(r) == ConsoleProtocol::itemSettingsTransfer; }); },
          {}, After::reconnect, 3000 },
        { "settings load: unplugged as the image is sent", Operation::settingsLoad,
          [](T& t) { t.unplugAfter(1, kDataBlock); }, {}, After::reconnect, 3000 },
    };
    return cases;
}
} // namespace

// Runs every row in turn against one console and hub. Each row replugs if the last one left the
// cable out, refills the console, prepares, drains, clears old messages and faults, arms its
// fault, then times the operation and checks the queue, the messages, the files, verify and the
// model.
TEST_F(FaultMatrixTest, EveryFaultEndsCleanlyAndTheModelFollowsTheConsole)
{
    for (const auto& c : faultCases())
    {
        SCOPED_TRACE(c.name);
        // A reconnect row leaves the console unplugged only until the next row plugs it back in
        // here.
        if (! console->isPluggedIn())
        {
            console->plugIn();
            ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }));
        }
        // Each row starts from the same console, whatever the row before it changed.
        fillConsole();
        deleteSoundsCache();
        prepare(c.operation);
        // Drains before the fault is armed, so the traffic from preparation is never hit by the
        // fault.
        ASSERT_TRUE(drainHub());
        behaviour.clearMessages();
        console->clearFaults();
        owner.active = true; // as in the application: polling runs until an operation pauses it
        c.fault(*this);

        // With a limit of 3000, an operation that needs 3000 ms or more fails even if it ends
        // well, which catches waits on timeouts that should not happen.
        const auto start = juce::Time::getMillisecondCounter();
        run(c.operation);
        const auto took = int(juce::Time::getMillisecondCounter() - start);
        EXPECT_LT(took, c.mostMs) << "the operation took " << took << " ms";
        EXPECT_EQ(hub().getPendingDeviceJobs(), 0) << "nothing left hanging on the device queue";
        EXPECT_TRUE(owner.active) << "polling is running again";

        const auto messages = behaviour.getMessages();
        EXPECT_TRUE(messagesMatch(messages, c.messages)) << "shown: " << messages.joinIntoString(" | ");
        // A row counts as a success only when it neither unplugs the console nor shows a message;
        // checkFiles then expects the new file or image.
        checkFiles(c.operation, c.after != After::reconnect && c.messages.isEmpty());

        // Removes the fault hooks and the slowdown before verify and the reconnection, so they
        // cannot fire on the traffic those cause.
        console->setWriteObserver({});
        console->setLatencyMicroseconds(0);
        behaviour.progressSink = nullptr;
        behaviour.shouldCancel = nullptr;
        if (c.verify)
            c.verify(*this);
        // An unplugged console is plugged back in; a stray reply is mended by a fresh read. Rows
        // marked nothing are compared as they are.
        if (c.after == After::reconnect)
            reconnect();
        else if (c.after == After::reread)
            refreshModel();
        expectModelIsTheConsole();
        if (HasFailure())
            return; // one case's leftovers would only blur the next
    }
}

//==============================================================================
class FirmwareFaultTest : public FaultSupport::FaultTest
{
protected:
    // The DeviceManager singleton that runs the firmware update.
    DeviceManager& manager() { return *DeviceManager::getInstance(); }

    void startUpdate()
    {
        manager().startFirmwareUpdate();
    }

    // Waits up to 30 s by default for updateFinished to turn non-zero, pumping events meanwhile.
    bool waitForUpdateEnd(int timeoutMs = 30000)
    {
        return TestSupport::pumpUntil([this] { return manager().updateFinished.load() != 0; }, timeoutMs);
    }

    // Once the test has pulled the cable (a reboot also leaves it for a moment,
    // so the test says when it was its own doing), the console comes back
    // under this identity.
    void plugBackAs(VirtualConsole::Identity identity)
    {
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return pulled.load(); }, 30000)) << "the cable was pulled";
        TestSupport::pumpFor(300); // the device thread sees it gone
        EXPECT_FALSE(console->isPluggedIn());
        // Removes the observer first, so the console plugged back in cannot be unplugged again by
        // the same hook.
        console->setWriteObserver({});
        console->plugIn(identity);
    }

    std::atomic<bool> pulled { false }; // set by the write observers

    // Checks that the hub reconnects within 5 s, its queue drains, its model matches the console
    // and the update showed no message.
    void expectBackInNormalOperation()
    {
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }, 5000));
        ASSERT_TRUE(drainHub());
        TestSupport::pumpFor(50);
        expectModelIsTheConsole();
        EXPECT_TRUE(behaviour.getMessages().isEmpty()) << "an update shows no message of its own";
    }
};

TEST_F(FirmwareFaultTest, UnpluggedWhileFlashingTheUpdateGoesOnWhenTheBootloaderIsBack)
{
    // A pad that must survive the whole update; the model comparison at the end checks it.
    console->setPad(7, soundPad("Kept", 1, 2000, 5));
    console->setFirmwareRelease(0x0211);
    refreshModel();

    // Unplugged after 300 image chunks.
    bool inBootloader = false;
    int chunks = 0;
    auto target = console;
    // A data block no longer than one chunk plus the report identifier marks the start of the
    // flash. From then on, the 300th data block pulls the cable and sets pulled for plugBackAs.
    console->setWriteObserver([&, target](const juce::uint8* report, size_t length)
                              {
                                  if (report[0] == kDataBlock && length <= size_t(VirtualConsole::kChunkBytes) + 1)
                                      inBootloader = true;
                                  if (inBootloader && report[0] == kDataBlock && ++chunks == 300)
                                  {
                                      target->unplug();
                                      pulled = true;
                                  }
                              });
    startUpdate();
    plugBackAs(VirtualConsole::Identity::bootloader); // a half-flashed console starts in its bootloader

    ASSERT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(manager().updateSucceeded.load(), 1);
    // The chunk that triggers the unplug is the 300th, so at least 299 arrived before the cut, on
    // top of the full flash that followed.
    EXPECT_GE(console->getChunksReceived(), 2016 + 299) << "the flash was cut short once and done again whole";
    // The flashed image must match the firmware bundled in BinaryData byte for byte.
    EXPECT_EQ(std::memcmp(console->getFlashedImage().data(), BinaryData::firmware_bin, size_t(BinaryData::firmware_binSize)), 0);
    EXPECT_TRUE(console->fontsValid());
    expectBackInNormalOperation();
    EXPECT_FALSE(manager().protocol->isFirmwareOutdated());
}

TEST_F(FirmwareFaultTest, UnpluggedWhileUploadingFontsEndsTheUpdateAsFailed)
{
    console->setFirmwareRelease(0x0211);
    int fontBlocks = 0;
    auto target = console;
    console->setWriteObserver([&, target](const juce::uint8* report, size_t length)
                              {
                                  // Font blocks are whole blocks to the console in normal operation.
                                  if (report[0] == kDataBlock && length > size_t(VirtualConsole::kChunkBytes) + 1
                                      && target->getIdentity() != VirtualConsole::Identity::bootloader && ++fontBlocks == 200)
                                  {
                                      target->unplug();
                                      pulled = true;
                                  }
                              });
    // Unplugs during the font upload, which only happens once the console runs its new firmware,
    // not its bootloader.
    startUpdate();
    // Comes back as a normal product, not in the bootloader, since the flash itself finished.
    plugBackAs(VirtualConsole::Identity::firstProduct);

    ASSERT_TRUE(waitForUpdateEnd());
    // The update ends and reports a failure rather than waiting for fonts that can no longer
    // arrive.
    EXPECT_EQ(manager().updateSucceeded.load(), 0);
    // The new firmware is in, its fonts are not; the protocol has no way to ask
    // the console about its fonts, so only the menu's update brings them.
    EXPECT_FALSE(console->fontsValid());
    expectBackInNormalOperation();
}

//==============================================================================
// An update that flashed the firmware must either send the fonts or leave a
// way to send them: a console with new firmware and no fonts is unusable.
class FirmwareFinishingTest : public FirmwareFaultTest
{
protected:
    void SetUp() override
    {
        FirmwareFaultTest::SetUp();
        // Clears the stored unfinished-update record before and after each test, so no test
        // inherits one from another.
        DeviceManager::setUnfinishedUpdate(VersionRecord::unknown());
    }

    void TearDown() override
    {
        DeviceManager::setUnfinishedUpdate(VersionRecord::unknown());
        FirmwareFaultTest::TearDown();
    }

    // A full unplug and plug-in cycle that waits for the hub to see each step, then drains its
    // queue so the test starts idle.
    void replugAs(VirtualConsole::Identity identity)
    {
        console->unplug();
        ASSERT_TRUE(TestSupport::pumpUntil([] { return ! hub().isConnected(); }, 3000));
        console->plugIn(identity);
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }, 3000));
        ASSERT_TRUE(drainHub());
    }

    // Counts the bootloader's erase commands as the host writes them.
    void countErases()
    {
        console->setWriteObserver([this](const juce::uint8* report, size_t)
                                  {
                                      // A boot command whose byte after the report identifier is
                                      // 'E' counts as one erase.
                                      if (report[0] == ConsoleProtocol::reportBootCommand && report[1] == 'E')
                                          ++erases;
                                  });
    }

    static void expectFontsExact()
    {
        EXPECT_TRUE(console->fontsValid()) << "header and checksum as announced";
        EXPECT_EQ(console->getFontBytesReceived(), juce::uint32(BinaryData::fonts_binSize));
        const auto last = console->getLastFontBlock();
        // The size check stops the test before the memcmp below could read past a short block.
        ASSERT_EQ(last.size(), size_t(VirtualConsole::kBlockBytes));
        EXPECT_EQ(std::memcmp(last.data(), BinaryData::fonts_bin + 1372 * 2048, 1532), 0);
    }

    std::atomic<int> erases { 0 };
};

TEST_F(FirmwareFinishingTest, FontsLostAfterAGoodFlashAreOfferedAtTheNextConnectionAndFinishingSendsThemExactly)
{
    // The unfinished-update record the interrupted update must leave behind.
    const VersionRecord carried { 2, 1, 2, 12 };
    for (const auto identity : { VirtualConsole::Identity::firstProduct, VirtualConsole::Identity::secondProduct })
    {
        const bool first = identity == VirtualConsole::Identity::firstProduct;
        SCOPED_TRACE(first ? "first product id" : "second product id");
        console->setFirmwareRelease(0x0211);
        replugAs(identity);
        // Resets the flag from the previous identity; otherwise plugBackAs would stop waiting at
        // once.
        pulled = false;

        // The cable comes out part way into the fonts, after a whole flash.
        int fontBlocks = 0;
        auto target = console;
        console->setWriteObserver([&, target](const juce::uint8* report, size_t length)
                                  {
                                      if (report[0] == kDataBlock && length > size_t(VirtualConsole::kChunkBytes) + 1
                                          && target->getIdentity() != VirtualConsole::Identity::bootloader
                                          && ++fontBlocks == 200)
                                      {
                                          target->unplug();
                                          pulled = true;
                                      }
                                  });
        startUpdate();
        plugBackAs(identity);
        ASSERT_TRUE(waitForUpdateEnd());
        EXPECT_EQ(manager().updateSucceeded.load(), 0);
        EXPECT_FALSE(console->fontsValid());
        // The release now differs from the starting 0x0211, so the flash went through and only the
        // fonts were lost.
        EXPECT_EQ(console->getFirmwareRelease(), 0xC212);

        // The next connection: the console is current, so nothing else would offer anything.
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }, 5000));
        EXPECT_FALSE(manager().protocol->isFirmwareOutdated());
        EXPECT_EQ(DeviceManager::getUnfinishedUpdate(), carried) << "remembered across the run's end";
        EXPECT_TRUE(manager().consoleAwaitsFonts()) << "finishing is offered";

        // Also after the application starts again: the record is in the settings file.
        Settings::deleteInstance();
        // The record is still there after the settings singleton is recreated.
        EXPECT_EQ(DeviceManager::getUnfinishedUpdate(), carried);

        // Finishing sends the fonts only.
        const int chunksBefore = console->getChunksReceived();
        // Resets the finished flag, which waitForUpdateEnd watches; without this, the wait would
        // return at once on the previous update's value.
        manager().updateFinished = 0;
        // The finishing run: the chunk count below must stay the same while the fonts arrive.
        manager().startFirmwareUpdate(true);
        ASSERT_TRUE(waitForUpdateEnd());
        EXPECT_EQ(manager().updateSucceeded.load(), 1);
        EXPECT_EQ(console->getChunksReceived(), chunksBefore) << "nothing flashed";
        expectFontsExact();
        EXPECT_TRUE(DeviceManager::getUnfinishedUpdate().isUnknown());
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }, 5000));
        EXPECT_FALSE(manager().consoleAwaitsFonts());
        EXPECT_EQ(console->getIdentity(), identity);
        ASSERT_TRUE(drainHub());
    }
}

TEST_F(FirmwareFinishingTest, SlowFirstBootOfTheNewFirmwareStillEndsInACompletedUpdate)
{
    // 25 s from the reset until the new firmware enumerates, in real time.
    console->setFirmwareRelease(0x0211);
    // The new firmware takes 25 s to appear after the reset; the pump limit of 90 s leaves room
    // for that.
    console->setFirstBootDelayMs(25000);
    startUpdate();
    // Records each phase once, on change, starting from the first non-idle phase. For example,
    // idle, flashing, flashing, startingFirmware gives flashing, startingFirmware.
    std::vector<int> phases;
    ASSERT_TRUE(TestSupport::pumpUntil([&]
                                       {
                                           const int p = manager().updatePhase.load();
                                           if (phases.empty() ? p != int(UpdatePhase::idle) : phases.back() != p)
                                               phases.push_back(p);
                                           return manager().updateFinished.load() != 0;
                                       },
                                       90000));
    EXPECT_EQ(manager().updateSucceeded.load(), 1) << "no failure to tell";
    expectFontsExact();
    EXPECT_TRUE(DeviceManager::getUnfinishedUpdate().isUnknown());
    const std::vector<int> expected { int(UpdatePhase::flashing), int(UpdatePhase::startingFirmware),
                                      int(UpdatePhase::fonts), int(UpdatePhase::idle) };
    EXPECT_EQ(phases, expected) << "what the panel is told it waits for";
    expectBackInNormalOperation();
}

TEST_F(FirmwareFinishingTest, BootloaderStillAnsweringRightAfterACompletedFlashIsNotErasedAgain)
{
    console->setFirmwareRelease(0x0211);
    console->setBootloaderLingerMs(600); // well past the device thread's next look, 100 ms on
    countErases();
    const int chunksBefore = console->getChunksReceived();
    startUpdate();
    ASSERT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(manager().updateSucceeded.load(), 1);
    // One erase per page of four chunks, each done once even though the bootloader keeps answering
    // after the flash.
    EXPECT_EQ(erases.load(), VirtualConsole::kFlashBytes / (4 * VirtualConsole::kChunkBytes)) << "each page erased once";
    // Exactly one full flash's worth of chunks; a flash repeated because of the lingering
    // bootloader would double this count.
    EXPECT_EQ(console->getChunksReceived() - chunksBefore, VirtualConsole::kFlashBytes / VirtualConsole::kChunkBytes);
    expectFontsExact();
    expectBackInNormalOperation();
}
