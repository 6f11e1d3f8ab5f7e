#pragma once

#include "firmware/HidBackend.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// A stand-in for the console on the far side of the USB cable: the two
// normal identities and the bootloader, each answering the HID reports the
// way the console does, acting on real state, with switchable faults.
//
// It is a HidBackend: install it with HidTransport::setBackend and the whole
// device stack (DeviceManager, HidDeviceThread, ConsoleProtocol) talks to it.
// Every public call is thread-safe. A reply is produced in the thread that
// wrote the request and queued for the next read.
class VirtualConsole : public HidBackend, public std::enable_shared_from_this<VirtualConsole>
{
public:
    enum class Identity
    {
        firstProduct,
        secondProduct,
        bootloader
    };

    static constexpr int kPads = 64;
    static constexpr int kBanks = 8;
    static constexpr int kEffectsChannels = 5; // wire channels 0..3 and 8
    static constexpr juce::uint32 kStoreBytes = 512u * 1024u * 1024u;
    static constexpr int kFlashBytes = 2064384;
    static constexpr int kSettingsBytes = 1024;
    static constexpr int kBlockBytes = 2048;
    static constexpr int kChunkBytes = 1024;
    static constexpr juce::uint8 kAckReportId = 1;

    struct Pad
    {
        juce::uint8 red = 0, green = 0, blue = 0;
        int playMode = 0;
        juce::String name; // the stored bytes as text (see getPadNameBytes)
        bool looped = false;
        int flag = 0;                    // the per-pad flag of the sound info
        int channels = 0;                // 0 = no sound
        juce::uint32 frames = 0;
        juce::String tag;
        std::vector<juce::uint8> samples; // 16-bit little-endian, interleaved
        int blocksReceived = 0;
    };

    struct Request
    {
        juce::uint8 direction = 0, category = 0;
        juce::uint16 command = 0;
        std::array<juce::uint8, 4> parameters {};
        std::array<juce::uint8, 64> data {}; // the data block of a write
    };

    struct Clock
    {
        int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
        bool set = false;
    };

    VirtualConsole();
    ~VirtualConsole() override;

    // HidBackend
    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<HidConnection> open(const std::string& path) override;

    //==============================================================================
    // Cable and identities.
    void plugIn(Identity identity = Identity::firstProduct);
    void unplug();
    bool isPluggedIn() const;
    Identity getIdentity() const;
    // The normal identity the console comes back as after a reboot.
    void setNormalIdentity(Identity identity);
    void setRebootDelayMs(int milliseconds);
    // The first start of newly flashed firmware: how long until it enumerates
    // (0 = as any reboot), and how long the bootloader still answers after it
    // was told to start it.
    void setFirstBootDelayMs(int milliseconds);
    void setBootloaderLingerMs(int milliseconds);
    // Release numbers: nibbles extra, major, minor, patch.
    void setFirmwareRelease(juce::uint16 release);
    juce::uint16 getFirmwareRelease() const;
    void setBootloaderRelease(juce::uint16 release);
    void setBlockSize(juce::uint16 bytes);

    //==============================================================================
    // Faults, each for the next matching reports only.
    void dropReports(juce::uint8 reportId, int count, int skip = 0); // a reply that never comes
    void delayNextReply(int milliseconds);                           // a late reply: its asker may have given up
    // A console stuck in a reply: the next count replies (after skip) are held
    // back, while later ones flow, until released; they then arrive at once.
    void holdReplies(int count, int skip = 0);
    void releaseHeldReplies();
    int getHeldReplyCount() const;
    void injectBeforeNextReply(juce::uint8 reportId);                // an unexpected report first
    void refuseEraseAtPage(int page);                                // 'N'; 0 = never
    void failWrites(int count, int skip = 0);                        // host writes that fail
    void unplugAfterWrites(int count);                               // unplug at a chosen moment
    void setLatencyMicroseconds(int microseconds);                   // per report
    void delayClearReplies(int milliseconds);                        // every bank clear answers late (slow flash)
    void delayNextSettingsAck(int milliseconds);                     // the settings image is acknowledged late
    void clearFaults();

    //==============================================================================
    // The console's state, as its own panel would show or change it. Changes
    // made here count as soundboard changes like any other.
    Pad getPad(int pad) const;
    void setPad(int pad, const Pad& state);
    juce::String getBankName(int bank) const;
    void setBankName(int bank, const juce::String& name);
    // Names are kept as the bytes written, whatever their encoding; the text
    // forms above read them as UTF-8 (Latin-1 when they are not) and store
    // text as UTF-8.
    std::string getPadNameBytes(int pad) const;
    void setPadNameBytes(int pad, const std::string& bytes);
    std::string getBankNameBytes(int bank) const;
    void setBankNameBytes(int bank, const std::string& bytes);
    static juce::String textOfName(const std::string& bytes);
    static std::string bytesOfName(const juce::String& text);
    void setBankIndicator(int value);
    juce::uint32 getFreeMemory() const;
    void setStoreCapacity(juce::uint32 bytes);
    juce::uint32 soundCrc(int pad) const;

    void setBusy(bool busy);
    void setEffectsEditModeFromPanel(bool on);
    bool getEffectsEditMode() const;
    bool isInPodcastTransferMode() const;
    juce::uint8 peekStatus() const;
    void setAudioPlaying(bool playing);
    // The five meter fields of the last effects reply for this wire channel.
    std::array<juce::int16, 5> lastMetersSent(int wireChannel) const;
    std::array<juce::uint8, 48> getEffectsBlock(int wireChannel) const;
    void setEffectsBlock(int wireChannel, const std::array<juce::uint8, 48>& block);
    Clock getClock() const;

    std::vector<juce::uint8> getSettingsImage() const;
    void setSettingsImage(const std::vector<juce::uint8>& image);
    void setReportedSettingsSize(juce::uint32 bytes);

    //==============================================================================
    // Bootloader and font data.
    void setChunksPerPage(int chunks);
    std::vector<juce::uint8> getFlashedImage() const;
    int getPagesErased() const;
    int getChunksReceived() const;
    void setReleaseAfterFlash(juce::uint16 release);
    bool fontsValid() const;
    juce::uint32 getFontBytesReceived() const;
    // The last font block exactly as it arrived, padding included.
    std::vector<juce::uint8> getLastFontBlock() const;
    // Called in the host's writing thread with every report the host writes,
    // before the console acts on it.
    using WriteObserver = std::function<void(const juce::uint8* report, size_t length)>;
    void setWriteObserver(WriteObserver observer);

    //==============================================================================
    // What the host sent: kept only while recording is on (off at first), as
    // a console that answers for hours, the demo's, would otherwise keep
    // every status and meter poll it ever got. Turning it off forgets them.
    void recordRequests(bool on);
    std::vector<Request> getRequests() const;
    void clearRequests();
    int getHostWriteCount() const;
    // Report 5 headers with a bad magic: ignored, counted here.
    int getBadMagicCount() const;
    // CPU time the model itself spent handling host writes.
    juce::int64 getModelCpuNanoseconds() const { return modelCpuNanoseconds.load(); }

    //==============================================================================
    // A trace of every report on the cable, one line each:
    //   <microseconds since the trace began> <H>C|C>H> <identifier, hex> <length> <bytes, hex>
    // with the trailing zero bytes of a report left off its hex (the length
    // keeps them counted). A report reaches the trace when the console takes a
    // host write or hands a report to a host read; dropped and unread reports
    // never travelled and are not in it.
    bool startTrace(const juce::File& file);
    void stopTrace();
    // Two traces, times excluded, byte for byte: empty when they agree, else
    // where they first part.
    static juce::String compareTraces(const juce::File& recorded, const juce::File& reference);

private:
    class Connection;
    using Clocktime = std::chrono::steady_clock::time_point;

    struct Pending
    {
        Clocktime due;
        std::vector<juce::uint8> report;
    };

    struct Effects
    {
        std::array<juce::uint8, 48> block {};
    };

    enum class Receiving
    {
        nothing,
        writeData,
        sound,
        settings,
        fonts
    };

    int connectionWrite(juce::uint64 session, const std::uint8_t* report, std::size_t length);
    int connectionRead(juce::uint64 session, std::uint8_t* buffer, std::size_t capacity, int timeoutMs);
    std::vector<std::uint8_t> descriptorFor(Identity identity) const;

    void unplugLocked();
    void applyRebootLocked();
    void recordLocked(const Request& request);
    void traceLocked(bool fromHost, const std::uint8_t* report, std::size_t length);
    void processLocked(const std::uint8_t* report, std::size_t length);
    void handleRequestReport(const juce::uint8* payload);
    void handleHeader(const juce::uint8* header);
    bool handleRead(const Request& request, juce::uint8* reply); // true when it has replied itself
    void handleWrite(const Request& request);
    void handleDataBlock(const juce::uint8* payload, std::size_t length);
    void handleBootCommand(const juce::uint8* payload);
    void handleImageChunk(const juce::uint8* payload);
    void pushReport(juce::uint8 id, const juce::uint8* payload, std::size_t length,
                    std::chrono::milliseconds lateBy = std::chrono::milliseconds(0));
    void pushReply(const juce::uint8* reply);
    void pushAck(juce::uint8 letter, juce::uint8 status, std::initializer_list<juce::uint8> extra = {});
    void soundboardChangedLocked() { soundboardChanged = true; }
    void storeSoundLocked(int pad);
    juce::uint32 usedBytesLocked() const;
    void fillMeters(int wireChannel, juce::uint8* reply) const;
    void finishFontsLocked();
    bool allPagesWrittenLocked() const;
    void reboot(Identity into, int delayMs, int lingerMs = 0);

    mutable std::mutex lock;
    std::condition_variable inputArrived;

    // Everything below is guarded by lock.
    bool plugged = false;
    Identity identity = Identity::firstProduct;
    Identity normalIdentity = Identity::firstProduct;
    juce::uint64 session = 0;
    juce::uint64 nextPathNumber = 0;
    std::string currentPath;
    Clocktime rebootAt {};
    bool rebootPending = false;
    Identity rebootInto = Identity::firstProduct;
    int rebootDelayMs = 200;
    int firstBootDelayMs = 0;
    int bootloaderLingerMs = 0;
    Clocktime lingerUntil {};
    bool lingering = false; // the old identity still answers until lingerUntil
    juce::uint16 firmwareRelease = 0x0212;
    juce::uint16 bootloaderRelease = 0x0103;
    juce::uint16 releaseAfterFlash = 0xC212;
    bool firmwareValid = true;
    juce::uint16 blockSize = kBlockBytes;

    std::deque<Pending> input;
    std::chrono::microseconds latency { 0 };

    std::map<juce::uint8, std::pair<int, int>> drops; // report id -> (skip, count)
    int lateReplyMs = 0;
    int holdSkip = 0, holdCount = 0;
    std::vector<std::vector<juce::uint8>> heldReplies; // whole reports, identifier first
    int clearReplyDelayMs = 0;
    int settingsAckDelayMs = 0;
    int injectReportId = 0;
    int refusedPage = 0;
    int writeFailSkip = 0, writeFailCount = 0;
    int writesUntilUnplug = -1;

    std::array<Pad, kPads> pads; // names live in padNames
    std::array<std::string, kPads> padNames;
    std::array<std::string, kBanks> bankNames;
    int bankIndicator = 0;
    juce::uint32 storeCapacity = kStoreBytes;
    bool soundboardChanged = false;
    bool busy = false;
    bool effectsEditMode = false;
    bool podcastTransferMode = false;
    bool audioPlaying = false;
    mutable std::map<int, std::array<juce::int16, 5>> metersSent; // wire channel -> fields
    Clocktime playStart {};
    std::array<Effects, kEffectsChannels> effects;
    Clock clock;
    std::vector<juce::uint8> settingsImage;
    juce::uint32 reportedSettingsSize = kSettingsBytes;

    Receiving receiving = Receiving::nothing;
    Request pendingWrite;
    int soundPad = -1;
    juce::uint32 soundBytesExpected = 0, soundBytesReceived = 0;
    int readoutPad = -1;
    std::vector<juce::uint8> fontHeader, fontReceived, lastFontBlock;
    juce::uint32 fontExpected = 0;
    bool fontsOk = false;

    int chunksPerPage = 4;
    int currentPage = 0, chunksExpected = 0, chunkIndex = 0;
    std::vector<juce::uint8> flashImage;
    std::set<int> pagesErased, pagesComplete;
    int chunksReceived = 0;
    WriteObserver writeObserver;

    std::unique_ptr<juce::FileOutputStream> trace;
    Clocktime traceStart {};

    bool recording = false;
    std::vector<Request> requests;
    int hostWrites = 0;
    int badMagic = 0;
    std::atomic<juce::int64> modelCpuNanoseconds { 0 };
};

// CRC-32 with the zlib polynomial, as the console computes its checksums.
juce::uint32 virtualConsoleCrc32(const juce::uint8* data, size_t length, juce::uint32 crc = 0);
