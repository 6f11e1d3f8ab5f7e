/*
 * Runs the application's console traffic through two serial worker queues: a device queue for
 * status, soundboard and settings work, and an effects queue for per-channel effects blocks.
 * Message-thread calls wrap console work in jobs that fetch the current protocol when they run and
 * update the shared soundboard and effects models. Jobs report changes by OR-ing bits into
 * changeFlags through flag(); one async update then hands the collected bits to listeners on the
 * message thread. Jobs given a description are user writes: finishWrites and dropWaitingDeviceJobs
 * keep them, and report those it cannot finish. Per-channel MultiTimer ids split effects edits
 * into a short send delay and a longer edit hold.
 */
#include "podcastercomms/PodcastComms.h"

#include "devicemanager/DeviceManager.h"
#include "diagnostics/DebugPrint.h"
#include "firmware/bellhaven.h"
#include "localisation/Localisation.h"

#include <type_traits>

JUCE_IMPLEMENT_SINGLETON(PodcastComms)

PodcastComms::PodcastComms() { DeviceManager::addProtocolClient(this); }

PodcastComms::~PodcastComms()
{
    // Unregisters first so the device manager stops calling this object; protocolClosing then
    // stops both queues before members the jobs use are destroyed.
    DeviceManager::removeProtocolClient(this);
    // Jobs use the hub's members: none may run while they are being destroyed.
    protocolClosing();
    cancelPendingUpdate();
    // Stops every timer id in use: the edit holds (-1 down to -numChannels) and the send delays (0
    // up to numChannels - 1); with three channels that is ids -3 to 2.
    for (int id = editTimerFor(EffectsChannels::numChannels - 1); id < EffectsChannels::numChannels; ++id)
        stopTimer(id);
    clearSingletonInstance();
}

void PodcastComms::protocolClosing()
{
    // The device manager also calls this when its protocol is closing, so no job keeps using a
    // protocol that is going away.
    deviceQueue.stop();
    effectsQueue.stop();
}

//==============================================================================
void PodcastComms::addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
void PodcastComms::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }
void PodcastComms::addMeterListener(MeterListener* listener) { meterListeners.addIfNotAlreadyThere(listener); }
void PodcastComms::removeMeterListener(MeterListener* listener) { meterListeners.removeFirstMatchingValue(listener); }

void PodcastComms::setProtocol(ConsoleProtocol* newProtocol)
{
    protocolOverride = newProtocol;
}

ConsoleProtocol* PodcastComms::protocol() const
{
    // A protocol set by setProtocol wins; otherwise the device manager's is used, if the manager
    // exists.
    if (auto* p = protocolOverride.load())
        return p;
    if (auto* manager = DeviceManager::getInstanceWithoutCreating())
        return manager->protocol.get();
    return nullptr;
}

bool PodcastComms::isConnected() const
{
    auto* p = protocol();
    return p != nullptr && p->isConnected();
}

//==============================================================================
void PodcastComms::queueDevice(std::function<void(ConsoleProtocol&)> job)
{
    // The protocol is fetched when the job runs, not when it is queued, so a job queued before a
    // disconnection does nothing when no protocol is left.
    deviceQueue.add([this, job = std::move(job)] {
        if (auto* p = protocol())
            job(*p);
    });
}

void PodcastComms::queueWrite(const juce::String& description, std::function<void(ConsoleProtocol&)> job)
{
    // Same as queueDevice, but the description marks the job as a user write, which the
    // removeWaitingUndescribed calls keep.
    deviceQueue.add([this, job = std::move(job)] {
        if (auto* p = protocol())
            job(*p);
    }, description);
}

juce::String PodcastComms::describePadWrite(int pad, const juce::String& what)
{
    // If padsPerBank were 8, a masked index of 10 would read as bank 2, pad 3.
    const int index = SoundboardState::maskPadIndex(pad);
    return fillIn(TRANS("Bank {bank}, pad {pad}: {change}"),
                  { { "bank", juce::String(index / SoundboardState::padsPerBank + 1) },
                    { "pad", juce::String(index % SoundboardState::padsPerBank + 1) },
                    { "change", what } });
}

juce::String PodcastComms::describeBankWrite(int bank, const juce::String& what)
{
    return fillIn(TRANS("Bank {bank}: {change}"), { { "bank", juce::String(bank + 1) }, { "change", what } });
}

juce::String PodcastComms::describeEffectsWrite(int channel)
{
    // The master channel has its own label; every other channel is named by its number, counting
    // from 1.
    if (channel == EffectsChannels::master)
        return TRANS("Master Compressor: Effects");
    return fillIn(TRANS("Microphone {number}: Effects"), { { "number", juce::String(channel + 1) } });
}

void PodcastComms::queueDeviceIfConnected(std::function<void(ConsoleProtocol&)> job)
{
    // The connection is checked when the job is queued, not when it runs.
    if (isConnected())
        queueDevice(std::move(job));
}

void PodcastComms::queueEffects(std::function<void(ConsoleProtocol&)> job, const juce::String& description)
{
    effectsQueue.add([this, job = std::move(job)] {
        if (auto* p = protocol())
            job(*p);
    }, description);
}

void PodcastComms::flag(int flags)
{
    {
        // The lock guards changeFlags against handleAsyncUpdate swapping it out; several flags
        // raised before the update runs arrive together in one callback.
        const juce::ScopedLock sl(changeLock);
        changeFlags |= flags;
    }
    triggerAsyncUpdate();
}

DevicePollingOwner* PodcastComms::setPollingOwner(DevicePollingOwner* owner)
{
    // Swaps in the new owner and returns the old one; nullptr removes the owner, which turns the
    // pause and resume calls into no-ops.
    return pollingOwner.exchange(owner);
}

bool PodcastComms::isPollingActive() const
{
    auto* owner = pollingOwner.load();
    return owner != nullptr && owner->isDevicePollingActive();
}

void PodcastComms::pausePolling()
{
    if (auto* owner = pollingOwner.load())
        owner->setDevicePolling(false);
}

void PodcastComms::resumePolling()
{
    if (auto* owner = pollingOwner.load())
        owner->setDevicePolling(true);
}

//==============================================================================
void PodcastComms::setConnected(bool connected)
{
    // On disconnection, polls and reads that have not started are dropped, cached effects records
    // and held-back writes are forgotten, and listeners are told that everything may have changed.
    if (! connected)
    {
        deviceQueue.removeWaiting();
        effects.resetRecords();
        writesAwaitingRead = 0;
        flag(soundboardFlag | memoryFlag | effectsFlag);
    }
    // These use queueDeviceIfConnected, so after a disconnection they are skipped. When connected,
    // the bank indicator is read both before and after the full soundboard read.
    readBankIndicator();
    readSoundboard();
    readFreeMemory(false);
    readBankIndicator();
    notifyAll();
}

void PodcastComms::pollStatus(bool forceRefresh)
{
    auto* p = protocol();
    // The bootloader does not answer status reads, so nothing is queued while it runs.
    if (p != nullptr && p->inBootloader.load() != 0)
        return;
    queueDevice([this, forceRefresh](ConsoleProtocol& console) { statusJob(console, forceRefresh); });
}

void PodcastComms::statusJob(ConsoleProtocol& console, bool forceRefresh)
{
    juce::uint8 bits = 0;
    if (! console.readStatus(bits))
        return;

    // consoleBusy and effectsEditMode are read from other threads, so they are stored atomically.
    consoleBusy = (bits & ConsoleProtocol::statusBusy) != 0 ? 1 : 0;

    const int editMode = (bits & ConsoleProtocol::statusEffectsEditMode) != 0 ? 1 : 0;
    // exchange returns the old value, so listeners hear only of a real change in edit mode.
    if (effectsEditMode.exchange(editMode) != editMode)
        flag(editModeFlag);

    // Without the console's changed bit, and without a forced refresh, the soundboard is left as
    // it is.
    if (! forceRefresh && (bits & ConsoleProtocol::statusSoundboardChanged) == 0)
        return;

    // Runs on the device queue, so these land behind this job, in order.
    readBankIndicator();
    readFreeMemory(true);
    readSoundboard();
    queueSoundboardReadComplete();
}

void PodcastComms::queueSoundboardReadComplete()
{
    deviceQueue.add([this] {
        // Queued without a connection check, so the completion always follows the reads queued
        // before it, even when some of them were skipped.
        flag(soundboardFlag);
        soundboardDiffers = 0;
    });
}

void PodcastComms::readPadJobs(int pad)
{
    // Each setter returns whether the model changed; any change marks the soundboard as differing
    // until the completion job clears it.
    auto differs = [this](bool changed) {
        if (changed)
            soundboardDiffers = 1;
    };

    // Seven jobs per pad, in order: colour, play mode, name, size, sound checksum with size, sound
    // info, loop. A failed read leaves that field of the model as it was.
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        juce::uint8 r = 0, g = 0, b = 0;
        if (c.readPadColour(pad, r, g, b))
            differs(soundboard.setPadColour(pad, ConsoleProtocol::toOpaqueColour(r, g, b)));
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        int mode = 0;
        if (c.readPadPlayMode(pad, mode))
            differs(soundboard.setPadPlayMode(pad, mode));
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        juce::String name;
        if (c.readPadName(pad, name))
            differs(soundboard.setPadName(pad, name));
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        juce::uint32 size = 0;
        if (c.readPadSoundSize(pad, size))
            differs(soundboard.setPadSize(pad, size));
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        juce::uint32 crc = 0, size = 0;
        // The sound is stored only when both the checksum and the size were read.
        if (c.readPadSoundCrc(pad, crc) && c.readPadSoundSize(pad, size))
            differs(soundboard.setPadSound(pad, crc, size));
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        // Read in its place in the order the console expects; the model keeps nothing of it.
        int channels = 0, padFlag = 0;
        c.readPadSoundInfo(pad, channels, padFlag);
    });
    queueDeviceIfConnected([this, pad, differs](ConsoleProtocol& c) {
        bool looped = false;
        if (c.readPadLooped(pad, looped))
            differs(soundboard.setPadLooped(pad, looped));
    });
}

void PodcastComms::readSoundboard()
{
    // Each bank's pads are queued first, then its name, so the console is read bank by bank. The
    // pad index is bank * padsPerBank + position.
    for (int bank = 0; bank < SoundboardState::numBanks; ++bank)
    {
        for (int position = 0; position < SoundboardState::padsPerBank; ++position)
            readPadJobs(bank * SoundboardState::padsPerBank + position);

        queueDeviceIfConnected([this, bank](ConsoleProtocol& c) {
            juce::String name;
            if (c.readBankName(bank, name) && soundboard.setBankName(bank, name))
                soundboardDiffers = 1;
        });
    }
}

void PodcastComms::refreshSoundboard()
{
    // The completion job goes last, so soundboardFlag reaches listeners only after every read
    // queued here has run.
    readSoundboard();
    queueSoundboardReadComplete();
}

void PodcastComms::readBankIndicator()
{
    queueDeviceIfConnected([this](ConsoleProtocol& c) {
        int value = 0;
        // Only the value's low byte is kept in the model.
        if (c.readBankIndicator(value))
            soundboard.setBankIndicator(juce::uint8(value));
    });
}

void PodcastComms::readFreeMemory(bool notify)
{
    queueDeviceIfConnected([this, notify](ConsoleProtocol& c) {
        juce::uint32 bytes = 0;
        if (! c.readFreeMemory(bytes))
            return;
        // freeMemory is always updated; listeners are flagged only when notify is set.
        freeMemory = bytes;
        if (notify)
            flag(memoryFlag);
    });
}

void PodcastComms::notifyAll()
{
    // Queued behind the reads already waiting, so listeners hear of the change once those reads
    // have run.
    deviceQueue.add([this] { flag(soundboardFlag | memoryFlag); });
}

//==============================================================================
void PodcastComms::setPadColour(int pad, juce::uint32 colour, bool notify)
{
    queueWrite(describePadWrite(pad, TRANS("Colour")), [this, pad, colour, notify](ConsoleProtocol& c) {
        // The colour is 0xRRGGBB; 0x336699 gives r 0x33, g 0x66, b 0x99, and anything above the
        // low 24 bits is dropped.
        const auto r = juce::uint8(colour >> 16), g = juce::uint8(colour >> 8), b = juce::uint8(colour);
        // The model changes only after the console has accepted the write; a failed write leaves
        // the model untouched and notifies no one.
        if (! c.writePadColour(pad, r, g, b))
            return;
        soundboard.setPadColour(pad, ConsoleProtocol::toOpaqueColour(r, g, b));
        if (notify)
            flag(soundboardFlag);
    });
}

void PodcastComms::setPadPlayMode(int pad, int mode, bool notify)
{
    queueWrite(describePadWrite(pad, TRANS("Playback Style")), [this, pad, mode, notify](ConsoleProtocol& c) {
        if (! c.writePadPlayMode(pad, mode))
            return;
        soundboard.setPadPlayMode(pad, mode);
        if (notify)
            flag(soundboardFlag);
    });
}

void PodcastComms::setPadName(int pad, const juce::String& name)
{
    queueWrite(describePadWrite(pad, TRANS("Name")), [this, pad, name](ConsoleProtocol& c) {
        if (c.writePadName(pad, name))
            soundboard.setPadName(pad, name);
    });
}

void PodcastComms::setPadLooped(int pad, bool looped)
{
    queueWrite(describePadWrite(pad, TRANS("Loop")), [this, pad, looped](ConsoleProtocol& c) {
        if (c.writePadLooped(pad, looped))
            soundboard.setPadLooped(pad, looped);
    });
}

void PodcastComms::setBankName(int bank, const juce::String& name)
{
    queueWrite(describeBankWrite(bank, TRANS("Name")), [this, bank, name](ConsoleProtocol& c) {
        if (c.writeBankName(bank, name))
            soundboard.setBankName(bank, name);
    });
}

void PodcastComms::clearPad(int pad)
{
    queueWrite(describePadWrite(pad, TRANS("Sound")), [this, pad](ConsoleProtocol& c) {
        // The declare result is ignored and the model is not changed here. padClearedFlag later
        // makes handleAsyncUpdate mark the effects for a fresh read and resume the polls.
        c.declarePadSound(pad, 0, 0, {});
        flag(padClearedFlag);
    });
}

void PodcastComms::clearBank(int bank)
{
    queueWrite(describeBankWrite(bank, TRANS("Clear sounds")), [bank](ConsoleProtocol& c) { c.clearBank(bank); });
}

void PodcastComms::clearAllBanks()
{
    // Clears are queued from the last bank down to bank 0. The model is reset at once, before any
    // clear has run, so listeners see empty banks straight away.
    for (int bank = SoundboardState::numBanks - 1; bank >= 0; --bank)
        clearBank(bank);
    soundboard.resetToDefaults();
    flag(soundboardFlag);
}

void PodcastComms::syncClock()
{
    queueWrite(TRANS("Clock"), [](ConsoleProtocol& c) { c.writeClock(juce::Time::getCurrentTime()); });
}

void PodcastComms::enterPodcastTransferMode()
{
    queueWrite(TRANS("Podcast Transfer Mode"), [](ConsoleProtocol& c) { c.enterPodcastTransferMode(); });
}

void PodcastComms::leavePodcastTransferMode()
{
    queueWrite(TRANS("Podcast Transfer Mode"), [](ConsoleProtocol& c) { c.leavePodcastTransferMode(); });
}

void PodcastComms::setEffectsEditMode(bool on)
{
    queueWrite(TRANS("Effects Edit Mode"), [on](ConsoleProtocol& c) { c.setEffectsEditMode(on); });
}

//==============================================================================
namespace
{
static_assert(std::is_same_v<EffectsBlock, std::array<juce::uint8, ConsoleProtocol::kEffectsBlockBytes>>,
              "the model's block is the wire's block");

juce::uint8 channelBit(int channel)
{
    // One bit per channel in a byte: channel 2 gives 0x04.
    return juce::uint8(1u << channel);
}
} // namespace

bool PodcastComms::isBeingEdited(int channel) const
{
    // Invalid channels are never reported as being edited.
    return EffectsChannels::isValid(channel) && (editInProgress.load() & channelBit(channel)) != 0;
}

void PodcastComms::readChannelEffects(int channel)
{
    if (! EffectsChannels::isValid(channel))
        return;
    queueEffects([this, channel](ConsoleProtocol& c) {
        EffectsBlock block {};
        std::array<juce::int16, ConsoleProtocol::kMeterCount> wireMeters {};
        if (! c.readEffectsBlock(channel, block, wireMeters))
            return;

        // The meters are stored even when the block is then held back because of an edit.
        effects.storeMeters(channel, metersFromReplyFields(wireMeters));

        // While the user edits this channel, the console's copy is older than ours.
        const auto outcome = effects.storeReadBlock(channel, block, isBeingEdited(channel));
        // firstRead also counts, so the first read after a connection always reaches listeners.
        if (outcome.changed || outcome.firstRead)
            effectsChanged = 1;

        const auto bit = channelBit(channel);
        // fetch_and clears the channel's held-back bit and returns the old value, so a write that
        // waited for this read is sent exactly once, with the edits laid over the console's block.
        if (outcome.editsLaidOver && (writesAwaitingRead.fetch_and(juce::uint8(~bit)) & bit) != 0)
            c.writeEffectsBlock(channel, effects.getChannelEffects(channel));
    });
}

void PodcastComms::writeChannelJob(ConsoleProtocol& c, int channel)
{
    const auto bit = channelBit(channel);
    if (! effects.hasBeenRead(channel))
    {
        // Not read since the connection, or due a fresh read: the console's
        // block goes under the edits before anything is sent.
        EffectsBlock block {};
        std::array<juce::int16, ConsoleProtocol::kMeterCount> wireMeters {};
        // A failed read sets the held-back bit and sends nothing; the next readChannelEffects that
        // lays the edits over sends the block.
        if (! c.readEffectsBlock(channel, block, wireMeters))
        {
            writesAwaitingRead.fetch_or(bit);
            return;
        }
        effects.storeMeters(channel, metersFromReplyFields(wireMeters));
        // Passing true keeps the local edits on top of the block just read.
        if (effects.storeReadBlock(channel, block, true).firstRead)
            effectsChanged = 1;
    }
    writesAwaitingRead.fetch_and(juce::uint8(~bit));
    c.writeEffectsBlock(channel, effects.getChannelEffects(channel));
}

void PodcastComms::sendChannelEffects(int channel)
{
    if (! EffectsChannels::isValid(channel))
        return;
    queueEffects([this, channel](ConsoleProtocol& c) { writeChannelJob(c, channel); }, describeEffectsWrite(channel));
}

void PodcastComms::setChannelParameters(int channel, const std::vector<ParameterChange>& changes)
{
    if (! EffectsChannels::isValid(channel))
        return;
    // The hold is the edited channel's own: reads of the others still go in.
    startTimer(editTimerFor(channel), kEditHoldMs);
    editInProgress.fetch_or(channelBit(channel));
    effects.setChannelParameters(channel, changes);
    // Each call restarts both timers, so a burst of changes sends a single block kSendDelayMs
    // after the last one, and the hold lasts kEditHoldMs after it.
    startTimer(channel, kSendDelayMs);
}

void PodcastComms::setChannelParameter(int channel, int index, int value)
{
    setChannelParameters(channel, { ParameterChange { index, value } });
}

void PodcastComms::timerCallback(int timerId)
{
    stopTimer(timerId);
    // Edit holds use ids -1 and below: id -3 is channel 2's hold. Ids from 0 upward are send
    // delays named by their channel.
    if (timerId <= kEditTimerId)
    {
        const int channel = kEditTimerId - timerId;
        if (EffectsChannels::isValid(channel))
            editInProgress.fetch_and(juce::uint8(~channelBit(channel)));
    }
    else if (EffectsChannels::isValid(timerId))
    {
        sendChannelEffects(timerId);
    }
}

void PodcastComms::pollEffects()
{
    jassert(pollingOwner.load() == nullptr || isPollingActive()); // the status poll should be running

    // A stored value of numChannels or more means there is no effects read this time.
    const int channel = selectedChannel.load();
    if (channel < EffectsChannels::numChannels)
        readChannelEffects(channel);

    // Counted down, so a meter listener may remove itself while being called.
    for (int i = meterListeners.size(); --i >= 0;)
        if (auto* l = meterListeners[i])
            l->metersUpdated();

    // Reports wait while the selected channel's edit hold runs, so the console's older block does
    // not overwrite what the user sees. A preset report wins over an ordinary one, and both
    // pending marks are cleared.
    if ((effectsChanged.load() != 0 || presetApplied.load() != 0)
        && ! (EffectsChannels::isValid(channel) && isTimerRunning(editTimerFor(channel))))
    {
        const bool preset = presetApplied.exchange(0) != 0;
        effectsChanged = 0;
        flag(preset ? presetFlag : effectsFlag);
    }
}

//==============================================================================
void PodcastComms::saveDeviceSettings(const juce::File& file, std::function<void(bool)> done)
{
    queueWrite(TRANS("Console settings"), [file, done](ConsoleProtocol& c) {
        // Saving reads the image from the console into the file; loading writes it back. The
        // callback is posted to the message thread with the outcome.
        const bool ok = c.readSettingsImage(file);
        if (done)
            juce::MessageManager::callAsync([done, ok] { done(ok); });
    });
}

void PodcastComms::loadDeviceSettings(const juce::File& file, std::function<void(bool)> done)
{
    queueWrite(TRANS("Console settings"), [file, done](ConsoleProtocol& c) {
        const bool ok = c.writeSettingsImage(file);
        if (done)
            juce::MessageManager::callAsync([done, ok] { done(ok); });
    });
}

void PodcastComms::requestRefresh(bool resumeNow)
{
    if (resumeNow)
    {
        // Both branches mark the effects for a fresh report and resume the polls; resumeNow does
        // this at once, the other branch only after the device queue has run the jobs queued
        // before it.
        effectsChanged = 1;
        resumePolling();
        return;
    }
    deviceQueue.add([this] {
        effectsChanged = 1;
        juce::MessageManager::callAsync([] {
            // The resume runs on the message thread and goes through the singleton lookup, so it
            // does nothing if the hub has been deleted by then.
            if (auto* hub = PodcastComms::getInstanceWithoutCreating())
                hub->resumePolling();
        });
    });
}

void PodcastComms::clearPadSound(int pad)
{
    queueWrite(describePadWrite(pad, TRANS("Sound")), [this, pad](ConsoleProtocol& c) {
        // The model's sound is emptied only if the console accepted the declaration.
        if (c.declarePadSound(pad, 0, 0, {}))
            soundboard.setPadSound(pad, 0, 0);
    });
}

bool PodcastComms::clearAllBanksAndWait(int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto cleared = std::make_shared<std::atomic<int>>(0);
    auto failed = std::make_shared<std::atomic<int>>(0);
    for (int bank = SoundboardState::numBanks - 1; bank >= 0; --bank)
        queueWrite(describeBankWrite(bank, TRANS("Clear sounds")), [bank, cleared, failed](ConsoleProtocol& c) {
            ++*(c.clearBank(bank) ? cleared : failed);
        });
    soundboard.resetToDefaults();
    flag(soundboardFlag);

    // A clear still queued when the first sound goes would wipe it, so there is no giving up half way.
    constexpr int kSliceMs = 50;
    const auto start = juce::Time::getMillisecondCounter();
    // Checks every 50 ms. The loop ends when every bank is cleared, when one clear fails, when the
    // time runs out, or when the queue goes idle. The unsigned subtraction still gives the right
    // elapsed time when the counter wraps.
    while (cleared->load() < SoundboardState::numBanks && failed->load() == 0
           && juce::Time::getMillisecondCounter() - start < juce::uint32(timeoutMs))
        if (deviceQueue.waitUntilIdle(kSliceMs))
            break;

    if (cleared->load() == SoundboardState::numBanks)
        return true;
    // After a failure or timeout, the clears still waiting are dropped, along with anything else
    // queued behind them.
    deviceQueue.removeWaiting();
    return false;
}

void PodcastComms::stopSoundReadout()
{
    queueDevice([](ConsoleProtocol& c) { c.endSoundReadout(); });
}

void PodcastComms::notifySoundFileTransferred(const juce::File& file, int pad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Last registered first; a listener may remove itself while being called.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[juce::jmin(i, listeners.size() - 1)])
            l->soundFileTransferred(file, pad);
}

bool PodcastComms::waitForPendingJobs()
{
    const bool finished = deviceQueue.waitUntilIdle(kWaitForJobsMs);
    jassert(finished); // the console has stopped answering
    return finished;
}

void PodcastComms::dropWaitingDeviceJobs()
{
    // Jobs without a description are polls and reads; the user's described writes stay queued.
    deviceQueue.removeWaitingUndescribed();
}

juce::StringArray PodcastComms::finishWrites(int timeoutMs)
{
    // Edits still inside their send delay would otherwise never leave.
    for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
    {
        if (isTimerRunning(channel))
        {
            // Stopping the send timer and sending now queues the block as a described effects
            // write, so the removals below keep it.
            stopTimer(channel);
            sendChannelEffects(channel);
        }
    }
    deviceQueue.removeWaitingUndescribed();
    effectsQueue.removeWaitingUndescribed();

    // One deadline serves both queues: with 5000 ms and a device queue that takes 4200 ms, the
    // effects queue gets about 800 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(juce::jmax(0, timeoutMs));
    juce::StringArray unwritten;
    for (auto* queue : { &deviceQueue, &effectsQueue })
    {
        // Past the deadline the difference wraps to a negative count: no wait.
        const int leftMs = juce::jmax(0, int(deadline - juce::Time::getMillisecondCounter()));
        if (queue->waitUntilIdle(leftMs))
            continue;
        // Descriptions are taken before the waiting jobs are removed, so the caller can name what
        // was lost.
        unwritten.addArray(queue->describeDescribedJobs());
        queue->removeWaiting();
    }
    // A write that found the console's block unread was held back for a read that never came.
    const auto held = writesAwaitingRead.load();
    // Adds each channel whose write is still held back, once only, even if its description is
    // already in the list.
    for (int channel = 0; channel < EffectsChannels::numChannels; ++channel)
        if ((held & channelBit(channel)) != 0)
            unwritten.addIfNotAlreadyThere(describeEffectsWrite(channel));
    return unwritten;
}

bool PodcastComms::waitForEffectsJobs()
{
    const bool finished = effectsQueue.waitUntilIdle(kWaitForJobsMs);
    jassert(finished); // the console has stopped answering
    return finished;
}

//==============================================================================
template <typename Call>
void PodcastComms::callListeners(Call&& call)
{
    // Last registered first; a listener may remove itself while being called.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[juce::jmin(i, listeners.size() - 1)])
            call(*l);
}

void PodcastComms::handleAsyncUpdate()
{
    int flags = 0;
    {
        const juce::ScopedLock sl(changeLock);
        // Swapping under the lock leaves changeFlags at zero, so flags raised while listeners run
        // trigger a new update instead of being lost.
        std::swap(flags, changeFlags);
    }
    // The connection state is read once, so every listener in this pass sees the same value.
    const bool connected = isConnected();

    if ((flags & soundboardFlag) != 0)
        callListeners([connected](Listener& l) { l.soundboardChanged(connected); });
    if ((flags & memoryFlag) != 0)
        callListeners([connected](Listener& l) { l.memoryChanged(connected); });
    if ((flags & presetFlag) != 0)
        callListeners([](Listener& l) { l.effectsChanged(true); });
    if ((flags & effectsFlag) != 0)
        callListeners([](Listener& l) { l.effectsChanged(false); });
    if ((flags & editModeFlag) != 0)
        callListeners([](Listener& l) { l.effectsEditModeChanged(); });
    if ((flags & padClearedFlag) != 0)
    {
        // A cleared pad changes what the console reports, so the effects are marked for a fresh
        // report and the polls are resumed.
        effectsChanged = 1;
        resumePolling();
    }
}
