#pragma once

#include "devicemanager/DeviceManager.h"
#include "effects/EffectsModel.h"
#include "podcastercomms/DevicePollingOwner.h"
#include "podcastercomms/SerialJobQueue.h"
#include "soundboard/SoundboardState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

class ConsoleProtocol;

// The application's single view of the console and the single route of its
// everyday traffic. Operations are called on the message thread and return at
// once; the console work runs on two worker queues, and listeners hear of
// changes on the message thread.
class PodcastComms : public juce::DeletedAtShutdown,
                     public juce::AsyncUpdater,
                     public juce::MultiTimer,
                     private ProtocolClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void soundboardChanged(bool /*connected*/) {}
        virtual void memoryChanged(bool /*connected*/) {}
        virtual void soundFileTransferred(juce::File /*file*/, int /*pad*/) {}
        // Reserved: nothing calls it.
        virtual void consoleMessage(const juce::String& /*text*/) {}
        virtual void effectsChanged(bool /*fromPreset*/) {}
        virtual void effectsEditModeChanged() {}
    };

    class MeterListener
    {
    public:
        virtual ~MeterListener() = default;
        virtual void metersUpdated() {}
    };

    // Change flags, in the order handleAsyncUpdate reports them.
    enum ChangeFlag : int
    {
        soundboardFlag = 0x01,
        memoryFlag = 0x02,
        effectsFlag = 0x08,
        editModeFlag = 0x10,
        padClearedFlag = 0x40,
        presetFlag = 0x80
    };

    // Each channel has its own edit hold: timer kEditTimerId - channel.
    static constexpr int kEditTimerId = -1;
    static constexpr int kEditHoldMs = 1000;
    static constexpr int editTimerFor(int channel) { return kEditTimerId - channel; }
    static constexpr int kSendDelayMs = 25;
    static constexpr int kWaitForJobsMs = 5000;

    PodcastComms();
    ~PodcastComms() override;

    JUCE_DECLARE_SINGLETON(PodcastComms, false)

    //==============================================================================
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    void addMeterListener(MeterListener* listener);
    void removeMeterListener(MeterListener* listener);

    // The component that runs the status and effects polls (the main
    // component); none in the tools and most tests. Returns the previous one.
    DevicePollingOwner* setPollingOwner(DevicePollingOwner* owner);
    // Whether the polls run; false without an owner.
    bool isPollingActive() const;
    // Stops or restarts the polls, when there is an owner. A pause that ends
    // in the same scope is a PollingPause; these are for a pause another
    // event ends (a reconnection, the effects window opening).
    void pausePolling();
    void resumePolling();

    //==============================================================================
    void setConnected(bool connected);
    // Present in normal operation under either product identity.
    bool isConnected() const;

    void pollStatus(bool forceRefresh);
    void pollEffects();
    void readSoundboard();
    void refreshSoundboard();
    void readBankIndicator();
    void readFreeMemory(bool notify);
    void notifyAll();

    void setPadColour(int pad, juce::uint32 colour, bool notify);
    void setPadPlayMode(int pad, int mode, bool notify);
    void setPadName(int pad, const juce::String& name);
    void setPadLooped(int pad, bool looped);
    void setBankName(int bank, const juce::String& name);
    void clearPad(int pad);
    void clearBank(int bank);
    void clearAllBanks();
    void syncClock();
    void enterPodcastTransferMode();
    void leavePodcastTransferMode();
    void setEffectsEditMode(bool on);

    void readChannelEffects(int channel);
    void sendChannelEffects(int channel);
    void setChannelParameters(int channel, const std::vector<ParameterChange>& changes);
    void setChannelParameter(int channel, int index, int value);

    // Console settings image to and from a file; the callback (message thread)
    // gets the outcome.
    void saveDeviceSettings(const juce::File& file, std::function<void(bool)> done = {});
    void loadDeviceSettings(const juce::File& file, std::function<void(bool)> done = {});

    //==============================================================================
    // What the soundboard's transfers and commands use besides the operations above.
    // Queues the clear of every bank and waits for all of them (at most
    // kClearWaitMs): false when one failed or they did not finish, and no
    // sound may then be sent.
    bool clearAllBanksAndWait(int timeoutMs = kClearWaitMs);
    static constexpr int kClearWaitMs = 60000;
    static constexpr const char* kClearsUnfinished = "The console did not finish clearing its sounds, so no sounds were sent";
    // A pad whose sound stopped part way is emptied, so it never plays a cut sound.
    void clearPadSound(int pad);
    // Tells a console still streaming a sound out to stop.
    void stopSoundReadout();
    void notifySoundFileTransferred(const juce::File& file, int pad);

    ConsoleProtocol* getProtocol() const { return protocol(); }

    // Marks the effects for a fresh read and resumes the polls: at once, or
    // once the jobs queued so far have run.
    void requestRefresh(bool resumeNow);
    // Waits (at most 5 s) for every job queued on the device queue to finish.
    bool waitForPendingJobs();
    // Waits (at most 5 s) for every effects block read or write queued so far.
    bool waitForEffectsJobs();

    //==============================================================================
    // The model. Pages read it on the message thread; jobs write it under modelLock.
    juce::CriticalSection modelLock;
    SoundboardState soundboard { modelLock };
    EffectsModel effects { modelLock };

    // Bit c is set while channel c is being edited (its edit hold runs).
    std::atomic<juce::uint8> editInProgress { 0 };
    bool isBeingEdited(int channel) const;
    std::atomic<juce::uint8> selectedChannel { 0 };
    std::atomic<juce::uint8> soundboardDiffers { 0 };
    std::atomic<juce::uint32> freeMemory { 0 };
    std::atomic<juce::uint8> consoleBusy { 0 };
    std::atomic<int> effectsEditMode { 0 };
    std::atomic<juce::uint8> effectsChanged { 0 };
    std::atomic<juce::uint8> presetApplied { 0 };

    int getPendingDeviceJobs() const { return deviceQueue.getNumJobs(); }
    // Drops the polls and reads that have not started (a paused poll would only
    // read again what the next poll reads); the user's writes stay queued, in
    // order, ahead of whatever paused the polls.
    void dropWaitingDeviceJobs();
    // Before the console goes away: sends the effects edits still held back,
    // drops the polls, then waits (at most timeoutMs in all) for the user's
    // writes, soundboard and effects alike. What could not be written in time
    // is dropped and its description returned.
    juce::StringArray finishWrites(int timeoutMs);
    static constexpr int kQuitWaitMs = 5000;

    // The protocol in use; by default the presence monitor's. Tests may set their own.
    void setProtocol(ConsoleProtocol* protocol);

private:
    void handleAsyncUpdate() override;
    void timerCallback(int timerId) override;
    void protocolClosing() override;

    ConsoleProtocol* protocol() const;
    void queueDevice(std::function<void(ConsoleProtocol&)> job);
    void queueDeviceIfConnected(std::function<void(ConsoleProtocol&)> job);
    // A write the user asked for: kept when the polls pause, named if it cannot be written.
    void queueWrite(const juce::String& description, std::function<void(ConsoleProtocol&)> job);
    static juce::String describePadWrite(int pad, const juce::String& what);
    static juce::String describeBankWrite(int bank, const juce::String& what);
    static juce::String describeEffectsWrite(int channel);
    // A job with a description is a write the user asked for, as on the device queue.
    void queueEffects(std::function<void(ConsoleProtocol&)> job, const juce::String& description = {});
    void flag(int flags);
    void statusJob(ConsoleProtocol& console, bool forceRefresh);
    void readPadJobs(int pad);
    void queueSoundboardReadComplete();

    template <typename Call>
    void callListeners(Call&& call);

    // The write job of the console's block: never before the channel has been read.
    void writeChannelJob(ConsoleProtocol& console, int channel);

    std::atomic<DevicePollingOwner*> pollingOwner { nullptr };
    std::atomic<ConsoleProtocol*> protocolOverride { nullptr };
    // Bit c: a write of channel c was held back because its read failed; the
    // next read sends it.
    std::atomic<juce::uint8> writesAwaitingRead { 0 };

    juce::Array<Listener*> listeners;           // message thread only
    juce::Array<MeterListener*> meterListeners; // message thread only

    juce::CriticalSection changeLock;
    int changeFlags = 0; // guarded by changeLock

    SerialJobQueue deviceQueue { "Console Device Queue", juce::Thread::Priority::normal };
    SerialJobQueue effectsQueue { "Console Effects Queue", juce::Thread::Priority::high };

    JUCE_DECLARE_NON_COPYABLE(PodcastComms)
};
