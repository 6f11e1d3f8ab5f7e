#pragma once

#include "firmware/HidTransport.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

class SoundSource;

// A version as the console reports it; 255.255.255 extra 0 is "unknown".
struct VersionRecord
{
    juce::uint8 major = 255;
    juce::uint8 minor = 255;
    juce::uint8 patch = 255;
    juce::uint8 extra = 0;

    static VersionRecord unknown() { return {}; }

    // The release number's nibbles from the top: extra, major, minor, patch.
    static VersionRecord fromReleaseNumber(juce::uint16 release);

    bool isUnknown() const { return major == 255 && minor == 255 && patch == 255; }
    juce::uint32 number() const { return juce::uint32(major) << 16 | juce::uint32(minor) << 8 | patch; }
    bool operator==(const VersionRecord& o) const
    {
        return major == o.major && minor == o.minor && patch == o.patch && extra == o.extra;
    }
};

// Everything said to the console passes through here: the open device and its
// lock, the console's versions and identity, the request/reply exchange, the
// command catalogue, the bootloader and the block transfers.
//
// Every operation runs on a worker thread and takes ioLock for its whole
// exchange; the device is opened and closed by the device thread alone.
class ConsoleProtocol
{
public:
    static constexpr juce::uint32 kMagic = 0x3EB00E52;
    static constexpr int kRequestBytes = 64;
    static constexpr int kBlockBytes = 2048;
    static constexpr int kImageChunkBytes = 1024;
    static constexpr int kBootCommandBytes = 9;
    static constexpr int kSettingsImageBytes = 1024;
    static constexpr int kFontHeaderBytes = 44;
    static constexpr int kEffectsBlockBytes = 48;
    static constexpr int kMeterCount = 5;
    static constexpr int kAwaitDeadlineMs = 4999;
    // After an await gave up, the next request waits until the line has been
    // quiet this long, so a late reply cannot pass for its answer.
    static constexpr int kQuietLineMs = 1000;
    static constexpr int kMostDrainMs = 5000;
    static constexpr int kAttempts = 3;
    // A reply wait reads in slices this long, so a cancelled job leaves it at once;
    // its deadline still counts whole reads of the transport's timeout.
    static constexpr int kCancelCheckMs = 50;
    static constexpr int kSoundRate = 48000;

    enum ReportId : juce::uint8
    {
        reportBootCommand = 2,
        reportDataBlock = 3,
        reportReply = 4,
        reportRequest = 5,
        reportConsoleBlock = 6
    };

    enum Direction : juce::uint8
    {
        directionWrite = 0,
        directionRead = 1
    };

    enum Category : juce::uint8
    {
        categoryMode = 1,
        categoryData = 3
    };

    static constexpr juce::uint16 kDataCommand = 1;

    // Category 3 items (parameter byte 0).
    enum Item : juce::uint8
    {
        itemPadColour = 0,
        itemPadPlayMode = 1,
        itemPadName = 2,
        itemPadSound = 3,
        itemPadSoundSize = 7,
        itemFreeMemory = 8,
        itemPadSoundByteCount = 9,
        itemBankIndicator = 12,
        itemPadSoundCrc = 13,
        itemSoundReadout = 14,
        itemPadSoundInfo = 15,
        itemBankName = 16,
        itemClearBank = 18,
        itemSettingsSize = 19,
        itemSettingsTransfer = 20,
        itemClock = 21,
        itemEndSoundReadout = 22,
        itemEffectsBlock = 23,
        itemStatus = 24,
        itemPadLooped = 25,
        itemFontData = 27
    };

    // Category 1 commands.
    enum ModeCommand : juce::uint16
    {
        commandEnterPodcastTransfer = 5,
        commandLeavePodcastTransfer = 6,
        commandEffectsEditMode = 7
    };

    enum StatusBits : juce::uint8
    {
        statusEffectsEditMode = 1,
        statusSoundboardChanged = 2,
        statusBusy = 4
    };

    // Outcomes of sendSound.
    enum SendSoundOutcome
    {
        sendDone = 0,
        sendNoMemory = 1,
        sendCancelled = 2,
        sendWriteFailed = 3,
        sendSourceUnreadable = 4
    };

    using Progress = std::function<void(int percent)>;

    ConsoleProtocol();
    ~ConsoleProtocol();

    //==============================================================================
    // Connection (device thread unless stated).
    bool probeConsole();
    bool probeBootloader();
    bool connect(bool normal);
    void markVersionsUnknown();
    bool resetIntoBootloader();
    void closeDevice();

    // Any thread: whether the device is open right now.
    bool isOpen();

    // Present in normal operation under either normal product id.
    bool isConnected() const { return isFirstProduct.load() != 0 || isSecondProduct.load() != 0; }

    std::atomic<juce::uint32> resetRequestedAt { 0 }; // ms counter of the last reset into the bootloader; 0 = none
    juce::CriticalSection ioLock;                      // recursive; one whole exchange at a time
    HidDevice device;                                  // written by the device thread under ioLock
    std::atomic<VersionRecord> bootloaderVersion { VersionRecord::unknown() };
    std::atomic<VersionRecord> firmwareVersion { VersionRecord::unknown() };
    std::atomic<juce::uint16> blockSize { kBlockBytes };
    std::atomic<juce::uint8> isFirstProduct { 0 };
    std::atomic<juce::uint8> isSecondProduct { 0 };
    std::atomic<juce::uint8> inBootloader { 0 };

    //==============================================================================
    // Exchange machinery. A cancel is the calling juce::Thread being asked to
    // exit: a reply wait then gives up at once (the line is left unsettled, as
    // after a timeout), no further attempt is made and no new exchange starts.
    bool transact(juce::uint8 direction, juce::uint8 category, juce::uint16 command,
                  const juce::uint8* parameters, juce::uint8* data);
    bool AwaitHidReport4(juce::uint8* reply);
    bool AwaitHidReport3(juce::uint8* block);
    bool AwaitHidReport1(juce::uint8 letter);
    bool sendRequestData(const juce::uint8* data);
    bool sendDataBlock(const juce::uint8* data, int length);
    bool sendBootCommand(const juce::uint8* bytes);

    // The last report read; valid only inside the exchange that filled it (ioLock).
    juce::uint8 receiveBuffer[kBlockBytes] {};
    // An await gave up since the last request: a reply may still be on its way.
    std::atomic<bool> lineUnsettled { false };

    //==============================================================================
    // Command catalogue.
    bool readPadColour(int pad, juce::uint8& red, juce::uint8& green, juce::uint8& blue);
    bool writePadColour(int pad, juce::uint8 red, juce::uint8 green, juce::uint8 blue);
    bool readPadPlayMode(int pad, int& mode);
    bool writePadPlayMode(int pad, int mode);
    bool readPadLooped(int pad, bool& looped);
    bool writePadLooped(int pad, bool looped);
    bool readPadName(int pad, juce::String& text);
    bool writePadName(int pad, const juce::String& text);
    bool readBankName(int bank, juce::String& text);
    bool writeBankName(int bank, const juce::String& text);
    bool declarePadSound(int pad, int channels, juce::uint32 frames, const juce::String& tag);
    bool clearBank(int bank);
    bool readPadSoundSize(int pad, juce::uint32& bytes);
    bool readPadSoundCrc(int pad, juce::uint32& crc);
    bool readPadSoundByteCount(int pad, juce::uint32& bytes);
    bool readPadSoundInfo(int pad, int& channels, int& flag);
    bool readFreeMemory(juce::uint32& bytes);
    bool readBankIndicator(int& value);
    bool readStatus(juce::uint8& bits);
    bool readSettingsSize(juce::uint32& bytes);
    bool startSettingsReadout();
    bool startSettingsWrite();
    bool startSoundReadout();
    bool endSoundReadout();
    bool writeClock(const juce::Time& localTime);
    bool readEffectsBlock(int channel, std::array<juce::uint8, kEffectsBlockBytes>& block,
                          std::array<juce::int16, kMeterCount>& meters);
    bool writeEffectsBlock(int channel, const std::array<juce::uint8, kEffectsBlockBytes>& block);
    bool enterPodcastTransferMode();
    bool leavePodcastTransferMode();
    bool setEffectsEditMode(bool on);
    bool declareFontData(const juce::uint8* header);

    // 0xFF rr gg bb, the model's form of a pad colour.
    static juce::uint32 toOpaqueColour(juce::uint8 red, juce::uint8 green, juce::uint8 blue);
    // The wire channel of an effects channel (the master, 4, travels as 8).
    static int wireChannel(int channel) { return channel == 4 ? 8 : channel; }

    //==============================================================================
    // Bootloader, firmware and fonts.
    bool GetFwVersion();
    bool GetBootloaderInfo();
    bool ResetConsole(unsigned reason = 0);
    bool flashFirmware(std::atomic<int>& progress);
    bool uploadFonts(std::atomic<int>& progress);
    bool isFirmwareOutdated() const;

    // Whether a console version is older than a reference by the update rule.
    static bool isVersionOutdated(const VersionRecord& console, const VersionRecord& reference, bool betaBuild);

    // The embedded firmware image and font data; tests may replace them.
    void setFirmwareImage(const void* data, size_t length, const std::array<juce::uint8, 3>& version);
    void setFontData(const void* data, size_t length);
    VersionRecord getImageVersion() const;

    const juce::uint8* imageData = nullptr;
    size_t imageLength = 0;
    std::array<juce::uint8, 3> imageVersion { 0, 0, 0 }; // extra:major nibbles, minor, patch
    const juce::uint8* fontData = nullptr;
    size_t fontLength = 0;

    //==============================================================================
    // Block transfers.
    struct SentSound
    {
        juce::uint32 crc = 0;         // read back after the last block
        juce::uint32 size = 0;
    };

    // Stops with sendCancelled when the calling juce::Thread is asked to exit.
    int sendSound(SoundSource& source, int pad, const juce::String& tag, const Progress& progress, SentSound& sent);
    bool fetchSound(int pad, const juce::File& targetFile, const Progress& progress);
    bool readSettingsImage(const juce::File& targetFile);
    bool writeSettingsImage(const juce::File& sourceFile);

    // The 16 bytes that open a settings file.
    static const juce::uint8* settingsFileHeader();
    static constexpr int kSettingsHeaderBytes = 16;

private:
    void assertNotOnMessageThread() const;
    static bool cancelRequested();
    bool exchange(juce::uint8 direction, juce::uint8 category, juce::uint16 command,
                  juce::uint8 p0, juce::uint8 p1, juce::uint8 p2, juce::uint8* data);
    bool readItem(juce::uint8 item, int index, juce::uint8* reply);
    bool writeItem(juce::uint8 item, int index, juce::uint8* block, juce::uint8 p2 = 0);
    bool readUint32Item(juce::uint8 item, int index, juce::uint32& value);
    bool readText(juce::uint8 item, int index, juce::String& text);
    bool writeText(juce::uint8 item, int index, const juce::String& text);
    bool modeCommand(juce::uint16 command, juce::uint8 p0);
    bool attempt(juce::uint8 direction, const juce::uint8* header, juce::uint8* data);
    bool awaitReport(int kind, juce::uint8 wanted, juce::uint8* out, int outBytes);
    bool openInto(juce::uint16 productId);
    void closeDeviceLocked();
    bool flashPages(std::atomic<int>& progress);

    JUCE_DECLARE_NON_COPYABLE(ConsoleProtocol)
};
