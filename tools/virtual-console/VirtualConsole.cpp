// The virtual console's identities on the cable, its reboots and its status bits.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

#include "effects/EffectsModel.h"
#include "firmware/ConsoleIds.h"
#include "soundboard/PadState.h"

using namespace VirtualConsoleWire;

namespace
{
juce::uint16 productIdOf(VirtualConsole::Identity identity)
{
    switch (identity)
    {
        case VirtualConsole::Identity::firstProduct: return ConsoleIds::kFirstProductId;
        case VirtualConsole::Identity::secondProduct: return ConsoleIds::kSecondProductId;
        case VirtualConsole::Identity::bootloader: return ConsoleIds::kBootloaderProductId;
    }
    // Reached only for a value outside the three enumerators; 0 then fails the product check in
    // enumerate.
    return 0;
}

std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table {};
    // Builds the lookup table for the reflected CRC-32, one byte per index, each shifted through
    // eight bit steps.
    for (juce::uint32 i = 0; i < 256; ++i)
    {
        juce::uint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
} // namespace

juce::uint32 virtualConsoleCrc32(const juce::uint8* data, size_t length, juce::uint32 crc)
{
    static const auto table = makeCrcTable();
    // Inverting on entry and on exit lets calls be chained: passing the previous result as crc
    // continues the same checksum over the next buffer.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

//==============================================================================
class VirtualConsole::Connection : public HidConnection
{
public:
    // The shared_ptr keeps the console alive as long as any connection is open; the session is the
    // value current when open was called.
    Connection(std::shared_ptr<VirtualConsole> consoleToUse, juce::uint64 sessionToUse, std::vector<std::uint8_t> descriptorToUse)
        : console(std::move(consoleToUse)), session(sessionToUse), descriptor(std::move(descriptorToUse))
    {
    }

    int write(const std::uint8_t* report, std::size_t length, int) override
    {
        return console->connectionWrite(session, report, length);
    }

    int read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override
    {
        return console->connectionRead(session, buffer, capacity, timeoutMs);
    }

    std::vector<std::uint8_t> reportDescriptor() override { return descriptor; }

private:
    std::shared_ptr<VirtualConsole> console;
    juce::uint64 session;
    std::vector<std::uint8_t> descriptor;
};

//==============================================================================
VirtualConsole::VirtualConsole()
{
    // As a console leaves the factory, before its factory sounds are loaded:
    // every pad empty in the colour and mode a cleared model shows, the
    // effects at their defaults.
    const PadState empty;
    for (auto& pad : pads)
    {
        // The empty pad's 0xRRGGBB colour is split into its three bytes.
        pad.red = juce::uint8((empty.colour >> 16) & 0xFF);
        pad.green = juce::uint8((empty.colour >> 8) & 0xFF);
        pad.blue = juce::uint8(empty.colour & 0xFF);
        pad.playMode = empty.playMode;
    }
    for (int b = 0; b < kBanks; ++b)
        bankNames[size_t(b)] = "Bank " + std::to_string(b + 1);

    // EffectsModel needs a lock to be built; this local one serves only the defaults model, which
    // is used just to copy each channel's initial block.
    juce::CriticalSection modelLock;
    const EffectsModel defaults(modelLock);
    for (int c = 0; c < kEffectsChannels; ++c)
        effects[size_t(c)].block = defaults.makeInitialRecord(c).block;

    settingsImage.resize(kSettingsBytes);
    for (int i = 0; i < kSettingsBytes; ++i)
        settingsImage[size_t(i)] = juce::uint8((i * 7 + 3) & 0xFF);

    flashImage.assign(size_t(kFlashBytes), 0xFF);
}

VirtualConsole::~VirtualConsole() = default;

std::vector<std::uint8_t> VirtualConsole::descriptorFor(Identity which) const
{
    struct ReportShape
    {
        juce::uint8 id;
        int bytes;
        bool input;
    };
    // The normal identities declare six reports; the bootloader declares three, and its data block
    // carries kChunkBytes instead of kBlockBytes.
    static const ReportShape normal[] = { { kAckReportId, kAckBytes, true },       { reportReply, kRequestBytes, true },
                                          { reportConsoleBlock, kBlockBytes, true }, { reportBootCommand, 9, false },
                                          { reportDataBlock, kBlockBytes, false },   { reportRequest, kRequestBytes, false } };
    static const ReportShape boot[] = { { kAckReportId, kAckBytes, true },
                                        { reportBootCommand, 9, false },
                                        { reportDataBlock, kChunkBytes, false } };

    std::vector<std::uint8_t> d = { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08 };
    auto add = [&d](const ReportShape& r)
    {
        // Each report's byte count is appended low byte first, so 2048 becomes 0x00, 0x08.
        d.insert(d.end(), { 0x85, r.id, 0x96, std::uint8_t(r.bytes & 0xFF), std::uint8_t(r.bytes >> 8), 0x09, 0x01,
                            std::uint8_t(r.input ? 0x81 : 0x91), 0x02 });
    };
    if (which == Identity::bootloader)
        for (const auto& r : boot)
            add(r);
    else
        for (const auto& r : normal)
            add(r);
    d.push_back(0xC0);
    return d;
}

std::vector<HidInterfaceInfo> VirtualConsole::enumerate(std::uint16_t vendorId, std::uint16_t productId)
{
    std::lock_guard<std::mutex> guard(lock);
    // A due reboot or an expired linger takes effect only here and in open, when the host looks
    // for the device.
    applyRebootLocked();
    if (! plugged || vendorId != ConsoleIds::kVendorId || productId != productIdOf(identity))
        return {};
    // The bootloader reports its own release, and the normal identities report the firmware
    // release.
    return { { currentPath, identity == Identity::bootloader ? bootloaderRelease : firmwareRelease } };
}

std::unique_ptr<HidConnection> VirtualConsole::open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    applyRebootLocked();
    if (! plugged || path != currentPath)
        return nullptr;
    // shared_from_this needs the console to be owned by a std::shared_ptr.
    return std::make_unique<Connection>(shared_from_this(), session, descriptorFor(identity));
}

//==============================================================================
void VirtualConsole::plugIn(Identity which)
{
    std::lock_guard<std::mutex> guard(lock);
    // unplugLocked runs first, so queued input and held replies from the old session are dropped
    // and any blocked reader is woken.
    unplugLocked();
    // Plugging in by hand cancels any reboot or linger in progress.
    rebootPending = false;
    lingering = false;
    plugged = true;
    identity = which;
    if (which != Identity::bootloader)
        normalIdentity = which;
    // Each plug, unplug and reboot gives a new session number, so every connection carries the
    // session it was opened on.
    ++session;
    // Like hidraw, a replugged console usually comes back under a new node.
    currentPath = "/dev/hidraw-virtual" + std::to_string(nextPathNumber++);
}

void VirtualConsole::unplug()
{
    std::lock_guard<std::mutex> guard(lock);
    rebootPending = false;
    lingering = false;
    unplugLocked();
}

void VirtualConsole::unplugLocked()
{
    plugged = false;
    ++session;
    input.clear();
    heldReplies.clear();
    lateReplyMs = 0;
    receiving = Receiving::nothing;
    // Wakes any reader waiting in connectionRead for input, which was just cleared.
    inputArrived.notify_all();
}

void VirtualConsole::reboot(Identity into, int delayMs, int lingerMs)
{
    // This takes no lock itself yet writes fields guarded by lock, so the caller must already hold
    // it.
    const auto now = std::chrono::steady_clock::now();
    lingering = lingerMs > 0;
    if (lingering)
        lingerUntil = now + std::chrono::milliseconds(lingerMs);
    else
        unplugLocked();
    rebootPending = true;
    rebootInto = into;
    // The delay counts from the end of the linger: with linger 300 ms and delay 200 ms, the old
    // identity answers until +300 and the new one enumerates from +500.
    rebootAt = now + std::chrono::milliseconds(lingerMs + delayMs);
}

void VirtualConsole::applyRebootLocked()
{
    if (! rebootPending)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The linger can end on a call before rebootAt; the console then stays unplugged until the
    // delay has also passed.
    if (lingering && now >= lingerUntil)
    {
        lingering = false;
        unplugLocked();
    }
    if (now < rebootAt)
        return;
    rebootPending = false;
    plugged = true;
    identity = rebootInto;
    // Coming back uses a new session and a new path, just as a plug-in does.
    ++session;
    currentPath = "/dev/hidraw-virtual" + std::to_string(nextPathNumber++);
}

bool VirtualConsole::isPluggedIn() const
{
    std::lock_guard<std::mutex> guard(lock);
    return plugged;
}

VirtualConsole::Identity VirtualConsole::getIdentity() const
{
    std::lock_guard<std::mutex> guard(lock);
    return identity;
}

void VirtualConsole::setNormalIdentity(Identity which)
{
    std::lock_guard<std::mutex> guard(lock);
    normalIdentity = which;
}

void VirtualConsole::setRebootDelayMs(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    rebootDelayMs = milliseconds;
}

void VirtualConsole::setFirstBootDelayMs(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    firstBootDelayMs = milliseconds;
}

void VirtualConsole::setBootloaderLingerMs(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    bootloaderLingerMs = milliseconds;
}

void VirtualConsole::setFirmwareRelease(juce::uint16 release)
{
    std::lock_guard<std::mutex> guard(lock);
    firmwareRelease = release;
}

juce::uint16 VirtualConsole::getFirmwareRelease() const
{
    std::lock_guard<std::mutex> guard(lock);
    return firmwareRelease;
}

void VirtualConsole::setBootloaderRelease(juce::uint16 release)
{
    std::lock_guard<std::mutex> guard(lock);
    bootloaderRelease = release;
}

void VirtualConsole::setBlockSize(juce::uint16 bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    blockSize = bytes;
}

//==============================================================================
void VirtualConsole::setBusy(bool isBusy)
{
    std::lock_guard<std::mutex> guard(lock);
    busy = isBusy;
}

void VirtualConsole::setEffectsEditModeFromPanel(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    effectsEditMode = on;
}

bool VirtualConsole::getEffectsEditMode() const
{
    std::lock_guard<std::mutex> guard(lock);
    return effectsEditMode;
}

bool VirtualConsole::isInPodcastTransferMode() const
{
    std::lock_guard<std::mutex> guard(lock);
    return podcastTransferMode;
}

juce::uint8 VirtualConsole::peekStatus() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Bit 1 is edit mode, bit 2 is soundboard changed and bit 4 is busy; edit mode with busy gives
    // 5.
    return juce::uint8((effectsEditMode ? 1 : 0) | (soundboardChanged ? 2 : 0) | (busy ? 4 : 0));
}
