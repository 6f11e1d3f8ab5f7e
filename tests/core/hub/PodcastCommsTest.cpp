// The hub against the virtual console, through the real device stack, with
// the message loop pumped by the tests.

#include "VirtualConsole.h"

#include "devicemanager/DeviceManager.h"
#include "firmware/HidTransport.h"
#include "podcastercomms/PodcastComms.h"
#include "podcastercomms/PollingPause.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Channel index used by every effects test here; the unwritten-writes check below reports it as
// "Microphone 3", so names shown to the user count from one.
constexpr int kChannel = 2;
// Test 332 shows this parameter's value stored little-endian in bytes 1 and 2 of the channel
// block.
constexpr int kGateThreshold = 1; // an i16 parameter of every microphone channel

// Stands in for whatever the hub switches polling through. It starts active because polling runs
// once connected. It counts every request to turn polling on, so the pause test can tell one
// resume from two.
class FakePollingOwner : public DevicePollingOwner
{
public:
    // A request to turn on while already on still counts as a resume, so the counter measures
    // calls, not changes of state.
    void setDevicePolling(bool on) override
    {
        active = on;
        if (on)
            ++resumes;
    }
    bool isDevicePollingActive() const override { return active; }

    bool active = true;
    int resumes = 0;
};

// Each callback appends its argument, so tests can check both how many notifications came and
// which value came first.
class RecordingListener : public PodcastComms::Listener
{
public:
    void soundboardChanged(bool connected) override { soundboard.push_back(connected); }
    void memoryChanged(bool connected) override { memory.push_back(connected); }
    void effectsChanged(bool fromPreset) override { effects.push_back(fromPreset); }
    void effectsEditModeChanged() override { ++editModeChanges; }

    // SetUp calls this after the connection's own notifications, so each test sees only what it
    // caused.
    void clear()
    {
        soundboard.clear();
        memory.clear();
        effects.clear();
        editModeChanges = 0;
    }

    std::vector<bool> soundboard, memory, effects;
    int editModeChanges = 0;
};

// Recognises a console request by the fixed direction, category, command and first parameter this
// file treats as an effects-block write, with the second parameter naming the channel.
bool isEffectsWrite(const VirtualConsole::Request& r, int channel)
{
    return r.direction == 0 && r.category == 3 && r.command == 1 && r.parameters[0] == 23 && r.parameters[1] == channel;
}

// Counts only requests logged since the last clearRequests, which SetUp and some tests call.
int countEffectsWrites(VirtualConsole& console, int channel)
{
    int n = 0;
    for (const auto& r : console.getRequests())
        n += isEffectsWrite(r, channel) ? 1 : 0;
    return n;
}

// Gives each pad values derived from its index, so a mismatch shows which pad was read wrongly.
// For example, i = 4 gives red 12, green 251, blue 28, play mode 4, not looped (4 % 3 = 1), and,
// since 4 % 4 == 0, one channel of 1040 frames: 1040 × 1 × 2 = 2080 sample bytes of value 4. Other
// pads keep the Pad defaults for channels.
VirtualConsole::Pad distinctivePad(int i)
{
    VirtualConsole::Pad pad;
    pad.red = juce::uint8(i * 3);
    pad.green = juce::uint8(255 - i);
    pad.blue = juce::uint8(i * 7);
    pad.playMode = i % 6;
    pad.name = "Pad " + juce::String(i);
    pad.looped = (i % 3) == 0;
    if (i % 4 == 0)
    {
        pad.channels = 1 + (i % 2);
        pad.frames = juce::uint32(1000 + i * 10);
        pad.samples.assign(size_t(pad.frames) * size_t(pad.channels) * 2, juce::uint8(i));
    }
    return pad;
}

// The console is static and shared by the whole suite. It is filled before plugIn so that the
// first connection reads these pads, the "Bank A"… names and indicator 5.
class PodcastCommsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        console = TestSupport::connectVirtualConsole();
        for (int i = 0; i < VirtualConsole::kPads; ++i)
            console->setPad(i, distinctivePad(i));
        for (int b = 0; b < VirtualConsole::kBanks; ++b)
            console->setBankName(b, "Bank " + juce::String::charToString(juce::juce_wchar('A' + b)));
        console->setBankIndicator(5);
        console->plugIn(VirtualConsole::Identity::firstProduct);
        DeviceManager::getInstance()->startMonitoring();
    }

    static void TearDownTestSuite() { TestSupport::releaseConsoleStack(console); }

    // Some tests unplug, disconnect or inject faults, so each test first restores a plugged-in
    // console and a connected hub. SetUp then waits for the full read to finish: a soundboard
    // notification arrives and the device queue is empty. The long timeout covers reading every
    // pad.
    void SetUp() override
    {
        console->clearFaults();
        if (! console->isPluggedIn())
            console->plugIn(VirtualConsole::Identity::firstProduct);
        ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().isConnected(); }));
        hub().setPollingOwner(&owner);
        hub().addListener(&listener);
        hub().setConnected(true);
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! listener.soundboard.empty() && hub().getPendingDeviceJobs() == 0; }, 10000));
        listener.clear();
        console->clearRequests();
    }

    // The listener and owner are members destroyed after this. The listener is removed first, and
    // the queue is drained and messages pumped before the owner pointer is cleared. That way no
    // late job or notification reaches them.
    void TearDown() override
    {
        hub().removeListener(&listener);
        hub().waitForPendingJobs();
        TestSupport::pumpFor(30);
        hub().setPollingOwner(nullptr);
    }

    static PodcastComms& hub() { return *PodcastComms::getInstance(); }

    static std::shared_ptr<VirtualConsole> console;
    FakePollingOwner owner;
    RecordingListener listener;
};

std::shared_ptr<VirtualConsole> PodcastCommsTest::console;
} // namespace

// Pad 4, for instance, must read back as 0xFF0CFB1C: alpha 0xFF, then red 12, green 251 and blue
// 28 shifted into place. Its sound key combines the console's CRC with its 2080 sample bytes.
TEST_F(PodcastCommsTest, OnConnectionTheWholeSoundboardIsMirroredFieldByField)
{
    auto& model = hub().soundboard;
    for (int i = 0; i < VirtualConsole::kPads; ++i)
    {
        const auto expected = console->getPad(i);
        const auto pad = model.getPad(i);
        SCOPED_TRACE("pad " + std::to_string(i));
        EXPECT_EQ(pad.colour, 0xFF000000u | juce::uint32(expected.red) << 16 | juce::uint32(expected.green) << 8 | expected.blue);
        EXPECT_EQ(pad.playMode, expected.playMode);
        EXPECT_EQ(pad.name, expected.name);
        EXPECT_EQ(pad.looped, expected.looped);
        EXPECT_EQ(pad.hasSound(), expected.channels > 0);
        if (expected.channels > 0)
        {
            const auto consoleBytes = juce::uint32(expected.samples.size());
            EXPECT_EQ(pad.soundKey, makeSoundKey(console->soundCrc(i), consoleBytes));
        }
    }
    for (int b = 0; b < VirtualConsole::kBanks; ++b)
        EXPECT_EQ(model.getBankName(b), console->getBankName(b));
    EXPECT_EQ(model.getBankIndicator(), 5);
    EXPECT_EQ(hub().freeMemory.load(), console->getFreeMemory());
}

// Ten edits about 2 ms apart must produce a single write, sent between 25 and 500 ms after the
// last one. This shows the send delay restarts with each edit. The extra 150 ms pump confirms no
// second write follows.
TEST_F(PodcastCommsTest, ABurstOfEditsSendsOneBlockAfterTheLastChange)
{
    juce::uint32 lastChange = 0;
    for (int i = 0; i < 10; ++i)
    {
        hub().setChannelParameter(kChannel, kGateThreshold, -500 + i * 10);
        lastChange = juce::Time::getMillisecondCounter();
        juce::Thread::sleep(2);
    }
    ASSERT_TRUE(TestSupport::pumpUntil([] { return countEffectsWrites(*console, kChannel) > 0; }, 2000));
    const auto sentAfter = juce::Time::getMillisecondCounter() - lastChange;
    TestSupport::pumpFor(150);

    EXPECT_EQ(countEffectsWrites(*console, kChannel), 1);
    EXPECT_GE(sentAfter, 25u);
    EXPECT_LT(sentAfter, 500u);
    EXPECT_EQ(console->getEffectsBlock(kChannel), hub().effects.getChannelEffects(kChannel))
        << "the console holds the last edited value";
}

// The second edit changes only the model, so the console keeps the block sent with -300. A read
// about 0.46 s later must be ignored. One after about 1.2 s must replace the model with the
// console's block, and only that accepted read is counted in effectsChanged.
TEST_F(PodcastCommsTest, ReadBacksDoNotOverwriteAnEditUntilASecondAfterIt)
{
    hub().setChannelParameter(kChannel, kGateThreshold, -300);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return countEffectsWrites(*console, kChannel) > 0; }, 2000));
    const auto sent = hub().effects.getChannelEffects(kChannel);

    // The user moves on while the console still holds the sent block.
    hub().effects.setChannelParameters(kChannel, { { kGateThreshold, -100 } });
    const auto edited = hub().effects.getChannelEffects(kChannel);
    ASSERT_NE(edited, sent);

    TestSupport::pumpFor(500 - 40);
    hub().readChannelEffects(kChannel);
    TestSupport::pumpFor(100);
    EXPECT_EQ(hub().effects.getChannelEffects(kChannel), edited) << "a read 0.5 s after the edit is ignored";

    TestSupport::pumpFor(700);
    hub().readChannelEffects(kChannel);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return hub().effects.getChannelEffects(kChannel) == sent; }, 1000))
        << "a read 1.2 s after the edit takes the console's block";
    EXPECT_EQ(hub().effectsChanged.load(), 1);
}

// The busy flag is set for the same status poll, so one poll shows the change bit leading to a
// full read while busy and edit mode are reported too.
TEST_F(PodcastCommsTest, SoundboardChangedBitTriggersAFullRead)
{
    auto pad = console->getPad(17);
    pad.name = "Renamed";
    console->setPad(17, pad); // counts as a change made on the console
    console->setBusy(true);

    hub().pollStatus(false);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! listener.soundboard.empty(); }, 5000));
    EXPECT_TRUE(listener.soundboard.back());
    EXPECT_EQ(hub().soundboard.getPad(17).name, "Renamed");
    EXPECT_EQ(hub().consoleBusy.load(), 1);
    EXPECT_EQ(hub().effectsEditMode.load(), 0);
    EXPECT_EQ(listener.editModeChanges, 0);
    EXPECT_EQ(hub().soundboardDiffers.load(), 0) << "cleared after the full read";

    // Without the bit, a status poll reads nothing else.
    console->setBusy(false);
    listener.clear();
    console->clearRequests();
    hub().pollStatus(false);
    hub().waitForPendingJobs();
    TestSupport::pumpFor(30);
    EXPECT_TRUE(listener.soundboard.empty());
    EXPECT_EQ(console->getRequests().size(), 1u);
}

// Four polls that all see edit mode on must give one notification; turning it off must give the
// second.
TEST_F(PodcastCommsTest, EditModeToggleIsReportedOnce)
{
    console->setEffectsEditModeFromPanel(true);
    for (int i = 0; i < 4; ++i)
        hub().pollStatus(false);
    hub().waitForPendingJobs();
    TestSupport::pumpFor(30);
    EXPECT_EQ(listener.editModeChanges, 1);
    EXPECT_EQ(hub().effectsEditMode.load(), 1);

    console->setEffectsEditModeFromPanel(false);
    hub().pollStatus(false);
    hub().waitForPendingJobs();
    TestSupport::pumpFor(30);
    EXPECT_EQ(listener.editModeChanges, 2);
}

// With 2 ms per reply the refresh keeps more than 400 reads waiting. The disconnect must drop them
// instead of letting them run. Clearing isFirstProduct makes the hub see the console as gone, and
// it is restored only after the queue empties, so the next SetUp can reconnect.
TEST_F(PodcastCommsTest, DisconnectingDropsQueuedReadsAndTellsListeners)
{
    console->setLatencyMicroseconds(2000);
    hub().refreshSoundboard();
    ASSERT_GT(hub().getPendingDeviceJobs(), 400);

    // The presence monitor's view of a removal, while the cable still answers
    // slowly, so that the reads would otherwise keep running.
    auto& protocol = *DeviceManager::getInstance()->protocol;
    protocol.isFirstProduct = 0;
    hub().setConnected(false);
    EXPECT_LE(hub().getPendingDeviceJobs(), 2) << "only the running read and the notification are left";
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! listener.effects.empty() && ! listener.memory.empty(); }));
    EXPECT_EQ(listener.soundboard.front(), false);
    EXPECT_EQ(listener.memory.front(), false);
    EXPECT_EQ(listener.effects.front(), false);
    EXPECT_EQ(hub().effects.getMeters(kChannel), kSilentMeters);

    hub().waitForPendingJobs();
    protocol.isFirstProduct = 1;
}

// The model takes a new name only after the console accepts the write. The second half confirms
// this, since the model and the console then agree on "Kept".
TEST_F(PodcastCommsTest, FailedNameWriteKeepsTheOldName)
{
    const auto before = hub().soundboard.getPad(3).name;
    console->failWrites(100);
    hub().setPadName(3, "Never");
    hub().waitForPendingJobs();
    console->clearFaults();
    EXPECT_EQ(hub().soundboard.getPad(3).name, before);

    hub().setPadName(3, "Kept");
    hub().waitForPendingJobs();
    EXPECT_EQ(hub().soundboard.getPad(3).name, "Kept");
    EXPECT_EQ(console->getPad(3).name, "Kept");
}

// With 3 ms replies the console still holds "Pad 4" while the model is already at defaults. The
// console is checked again only after the soundboard notification and an empty queue.
TEST_F(PodcastCommsTest, ClearAllBanksResetsTheModelBeforeTheConsoleHearsOfIt)
{
    console->setLatencyMicroseconds(3000);
    hub().clearAllBanks();

    const PadState defaults;
    for (int i = 0; i < VirtualConsole::kPads; ++i)
        ASSERT_EQ(hub().soundboard.getPad(i), defaults) << "pad " << i;
    EXPECT_EQ(hub().soundboard.getBankName(0), "");
    EXPECT_EQ(console->getPad(4).name, "Pad 4") << "the console has not been cleared yet";

    ASSERT_TRUE(TestSupport::pumpUntil([this] { return ! listener.soundboard.empty(); }));
    hub().waitForPendingJobs();
    EXPECT_EQ(console->getPad(4).name, "");
}

// Waits until the first meter moves off -1000, the value it held before this read was stored.
TEST_F(PodcastCommsTest, EffectsPollStoresTheSixMetersFromTheFiveFieldsSent)
{
    console->setAudioPlaying(true);
    hub().selectedChannel = kChannel;
    hub().pollEffects();
    // The read runs on the effects queue.
    ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().effects.getMeters(kChannel)[0] != -1000; }, 2000));
    console->setAudioPlaying(false);

    const auto sent = console->lastMetersSent(kChannel);
    // The sixth value repeats the gain reduction field.
    const MeterValues expected { sent[0], sent[1], sent[2], sent[3], sent[4], sent[2] };
    EXPECT_EQ(hub().effects.getMeters(kChannel), expected);
}

namespace
{
// Parameter indices put into the raw blocks below; their values are only compared byte for byte.
constexpr int kReverbEnable = 32, kCompGain = 17;

// Builds the block the console would hold: the hub's initial record for the channel with the given
// changes applied, copied into the 48-byte array the console API takes.
std::array<juce::uint8, 48> rawBlockWith(int channel, const std::vector<ParameterChange>& changes)
{
    auto block = PodcastComms::getInstance()->effects.makeInitialRecord(channel).block;
    for (const auto& c : changes)
        setParameterValue(block, c.index, c.value);
    std::array<juce::uint8, 48> raw {};
    std::copy(block.begin(), block.end(), raw.begin());
    return raw;
}
} // namespace

// After reconnecting, nothing of this channel has been read. The console block holds three
// non-default values, and the single edit must be merged into that block rather than into the
// initial record.
TEST_F(PodcastCommsTest, AnEditToAChannelNotReadSinceTheConnectionKeepsTheConsolesOtherFields)
{
    // A fresh connection: nothing of the effects has been read yet.
    hub().setConnected(false);
    hub().setConnected(true);
    hub().waitForPendingJobs();
    const auto onConsole = rawBlockWith(kChannel, { { kReverbEnable, 1 }, { kGateThreshold, -200 }, { kCompGain, 33 } });
    console->setEffectsBlock(kChannel, onConsole);
    console->clearRequests();

    hub().setChannelParameter(kChannel, kGateThreshold, -321);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return countEffectsWrites(*console, kChannel) > 0; }, 2000));
    hub().waitForEffectsJobs();

    auto expected = onConsole;
    // -321 is 0xFEBF as a 16-bit value, so byte 1 becomes 0xBF and byte 2 becomes 0xFE.
    expected[1] = juce::uint8(-321 & 0xff);
    expected[2] = juce::uint8((-321 >> 8) & 0xff);
    EXPECT_EQ(console->getEffectsBlock(kChannel), expected) << "the console's block with the one edit";
    EXPECT_EQ(countEffectsWrites(*console, kChannel), 1);
    EXPECT_EQ(hub().effects.getChannelEffects(kChannel), expected);
}

// The read of channel 3 arrives about 100 ms into channel 2's edit and must still be taken. The
// closing pump lets channel 2's hold run out before the next test.
TEST_F(PodcastCommsTest, TheEditHoldBelongsToTheEditedChannel)
{
    constexpr int kOther = 3;
    const auto onConsole = rawBlockWith(kOther, { { kGateThreshold, -432 }, { kReverbEnable, 1 } });
    console->setEffectsBlock(kOther, onConsole);

    hub().setChannelParameter(kChannel, kGateThreshold, -250);
    TestSupport::pumpFor(100);
    hub().readChannelEffects(kOther);
    hub().waitForEffectsJobs();
    EXPECT_EQ(hub().effects.getChannelEffects(kOther), onConsole) << "another channel's read is taken during the edit";
    EXPECT_EQ(getParameterValue(hub().effects.getChannelEffects(kChannel), kGateThreshold), -250);
    TestSupport::pumpFor(PodcastComms::kEditHoldMs);
}

// Polls are paused here, so the waiting reads can be dropped. The five user writes queued behind
// them must survive and reach the console, leaving at most the running read plus the five writes.
TEST_F(PodcastCommsTest, PausingThePollsDropsQueuedReadsButKeepsTheUsersWrites)
{
    // A pad write makes the next status poll queue a whole re-read; an edit made
    // then waits behind it when something pauses the polls.
    console->setLatencyMicroseconds(1000);
    hub().refreshSoundboard();
    hub().setPadName(9, "Edited");
    hub().setPadColour(9, 0xff102030, false);
    hub().setPadLooped(9, true);
    hub().setPadPlayMode(9, 3, false);
    hub().setBankName(1, "Edited bank");
    ASSERT_GT(hub().getPendingDeviceJobs(), 400);

    hub().dropWaitingDeviceJobs(); // what the main component does when the polls pause
    EXPECT_LE(hub().getPendingDeviceJobs(), 6) << "the running read and the five writes are left";
    ASSERT_TRUE(hub().waitForPendingJobs());
    console->setLatencyMicroseconds(0);

    const auto pad = console->getPad(9);
    EXPECT_EQ(pad.name, "Edited");
    EXPECT_EQ(ConsoleProtocol::toOpaqueColour(pad.red, pad.green, pad.blue), 0xff102030u);
    EXPECT_TRUE(pad.looped);
    EXPECT_EQ(pad.playMode, 3);
    EXPECT_EQ(console->getBankName(1), "Edited bank");
    EXPECT_EQ(hub().soundboard.getPad(9).name, "Edited");
}

// finishWrites returns the names of writes it could not complete within the wait. An empty list
// means the pad name and the still-delayed effects edit both reached the console.
TEST_F(PodcastCommsTest, BeforeTheConsoleClosesTheWritesRunOrAreNamed)
{
    // Written: the reads ahead of them are dropped, the writes wait their turn.
    console->setLatencyMicroseconds(1000);
    hub().refreshSoundboard();
    hub().setPadName(12, "Last edit");
    // An effects edit still inside its send delay goes out too, not lost with the delay.
    hub().setChannelParameter(kChannel, kGateThreshold, -410);
    EXPECT_TRUE(hub().finishWrites(PodcastComms::kQuitWaitMs).isEmpty());
    EXPECT_EQ(console->getPad(12).name, "Last edit");
    EXPECT_EQ(console->getEffectsBlock(kChannel), hub().effects.getChannelEffects(kChannel));
    console->setLatencyMicroseconds(0);

    // A console that no longer answers: what could not be written is named.
    console->dropReports(ConsoleProtocol::reportReply, 1000);
    hub().setPadName(12, "Lost");
    hub().setBankName(6, "Lost bank");
    hub().setChannelParameter(kChannel, kGateThreshold, -420);
    const auto unwritten = hub().finishWrites(300);
    EXPECT_EQ(unwritten, juce::StringArray({ "Bank 2, pad 5: Name", "Bank 7: Name", "Microphone 3: Effects" }));
    EXPECT_LE(hub().getPendingDeviceJobs(), 1) << "nothing but the running write is left";
    console->clearFaults();
    hub().waitForPendingJobs();
    ASSERT_TRUE(TestSupport::pumpUntil([] { return hub().getPendingDeviceJobs() == 0; }, 30000));
}

// Eight clears of 400 ms need 3.2 s, so a 1 s wait fails and the clears not yet started are
// dropped. Without a limit every clear finishes. The first pad of each bank (b × 8) is then
// checked as empty.
TEST_F(PodcastCommsTest, ClearsThatDoNotFinishInTimeStopWhatWaitsForThem)
{
    console->delayClearReplies(400);
    EXPECT_FALSE(hub().clearAllBanksAndWait(1000)) << "eight clears of 400 ms do not fit in a second";
    EXPECT_LE(hub().getPendingDeviceJobs(), 1) << "the clears still waiting are dropped";
    hub().waitForPendingJobs();

    EXPECT_TRUE(hub().clearAllBanksAndWait()) << "slow clears are waited for to the end";
    EXPECT_EQ(hub().getPendingDeviceJobs(), 0);
    for (int b = 0; b < VirtualConsole::kBanks; ++b)
        EXPECT_EQ(console->getPad(b * 8).name, "") << "bank " << b;
    console->clearFaults();
}

// A pause stops the polls for its scope. It ends by marking the effects for a
// fresh read and resuming the polls, at once or only once the jobs queued by
// then have run, and it ends once however often it is ended.
TEST_F(PodcastCommsTest, PollingPauseResumesAtOnceOrAfterTheQueuedJobsAndOnlyOnce)
{
    // The counter is reset so that the effects-read mark set by each pause's end can be counted on
    // its own.
    hub().effectsChanged = 0;
    {
        PollingPause pause;
        EXPECT_FALSE(owner.active);
        EXPECT_FALSE(hub().isPollingActive());
    }
    EXPECT_TRUE(owner.active);
    EXPECT_EQ(owner.resumes, 1);
    EXPECT_EQ(hub().effectsChanged.load(), 1);

    hub().effectsChanged = 0;
    // Each reply now takes 300 ms, so the queued bank-indicator read is still running when end()
    // is called inside the scope.
    console->setLatencyMicroseconds(300000); // the read takes a while to answer
    {
        PollingPause pause(PollingPause::Resume::afterQueuedJobs);
        hub().readBankIndicator();
        pause.end();
    }
    TestSupport::pumpFor(50);
    EXPECT_FALSE(owner.active) << "resumed before the queued read had run";
    EXPECT_EQ(hub().effectsChanged.load(), 0);
    const bool resumed = TestSupport::pumpUntil([this] { return owner.active; });
    console->setLatencyMicroseconds(0);
    ASSERT_TRUE(resumed);
    TestSupport::pumpFor(30);
    EXPECT_EQ(owner.resumes, 2) << "ending the pause and then leaving its scope resumes once";
    EXPECT_EQ(hub().effectsChanged.load(), 1);
}
