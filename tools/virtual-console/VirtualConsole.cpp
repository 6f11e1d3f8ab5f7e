#include "VirtualConsole.h"

#include "effects/EffectsModel.h"
#include "firmware/ConsoleIds.h"
#include "soundboard/PadState.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

namespace
{
constexpr juce::uint32 kMagic = 0x3EB00E52;
constexpr int kRequestBytes = 64;
constexpr int kAckBytes = 64;
constexpr int kFontHeaderBytes = 44;
constexpr juce::uint8 reportBootCommand = 2, reportDataBlock = 3, reportReply = 4, reportRequest = 5,
                      reportConsoleBlock = 6;
constexpr int wireChannels[VirtualConsole::kEffectsChannels] = { 0, 1, 2, 3, 8 };

juce::uint32 getUint32(const juce::uint8* at)
{
    return juce::uint32(at[0]) | juce::uint32(at[1]) << 8 | juce::uint32(at[2]) << 16 | juce::uint32(at[3]) << 24;
}

void putUint32(juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = juce::uint8(value >> (8 * i));
}

void putInt16(juce::uint8* at, int value)
{
    const auto v = juce::uint16(juce::int16(value));
    at[0] = juce::uint8(v & 0xFF);
    at[1] = juce::uint8(v >> 8);
}

juce::String textFrom(const juce::uint8* bytes, int maxBytes)
{
    juce::String text;
    for (int i = 0; i < maxBytes && bytes[i] != 0; ++i)
        text += juce::String::charToString(juce::juce_wchar(bytes[i]));
    return text;
}

// A name block as the host sent it: the bytes up to the terminator.
std::string bytesFrom(const juce::uint8* bytes, int maxBytes)
{
    int length = 0;
    while (length < maxBytes && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), size_t(length));
}

// The console answers with at most the first maxBytes bytes of a name.
void bytesTo(const std::string& name, juce::uint8* out, int maxBytes)
{
    std::memcpy(out, name.data(), std::min(name.size(), size_t(maxBytes)));
}

int channelSlot(int wireChannel)
{
    for (int i = 0; i < VirtualConsole::kEffectsChannels; ++i)
        if (wireChannels[i] == wireChannel)
            return i;
    return -1;
}

juce::uint16 productIdOf(VirtualConsole::Identity identity)
{
    switch (identity)
    {
        case VirtualConsole::Identity::firstProduct: return ConsoleIds::kFirstProductId;
        case VirtualConsole::Identity::secondProduct: return ConsoleIds::kSecondProductId;
        case VirtualConsole::Identity::bootloader: return ConsoleIds::kBootloaderProductId;
    }
    return 0;
}

juce::int64 threadCpuNanoseconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return juce::int64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table {};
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
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

//==============================================================================
class VirtualConsole::Connection : public HidConnection
{
public:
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
        pad.red = juce::uint8((empty.colour >> 16) & 0xFF);
        pad.green = juce::uint8((empty.colour >> 8) & 0xFF);
        pad.blue = juce::uint8(empty.colour & 0xFF);
        pad.playMode = empty.playMode;
    }
    for (int b = 0; b < kBanks; ++b)
        bankNames[size_t(b)] = "Bank " + std::to_string(b + 1);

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
    static const ReportShape normal[] = { { kAckReportId, kAckBytes, true },       { reportReply, kRequestBytes, true },
                                          { reportConsoleBlock, kBlockBytes, true }, { reportBootCommand, 9, false },
                                          { reportDataBlock, kBlockBytes, false },   { reportRequest, kRequestBytes, false } };
    static const ReportShape boot[] = { { kAckReportId, kAckBytes, true },
                                        { reportBootCommand, 9, false },
                                        { reportDataBlock, kChunkBytes, false } };

    std::vector<std::uint8_t> d = { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08 };
    auto add = [&d](const ReportShape& r)
    {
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
    applyRebootLocked();
    if (! plugged || vendorId != ConsoleIds::kVendorId || productId != productIdOf(identity))
        return {};
    return { { currentPath, identity == Identity::bootloader ? bootloaderRelease : firmwareRelease } };
}

std::unique_ptr<HidConnection> VirtualConsole::open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    applyRebootLocked();
    if (! plugged || path != currentPath)
        return nullptr;
    return std::make_unique<Connection>(shared_from_this(), session, descriptorFor(identity));
}

//==============================================================================
void VirtualConsole::plugIn(Identity which)
{
    std::lock_guard<std::mutex> guard(lock);
    unplugLocked();
    rebootPending = false;
    lingering = false;
    plugged = true;
    identity = which;
    if (which != Identity::bootloader)
        normalIdentity = which;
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
    inputArrived.notify_all();
}

void VirtualConsole::reboot(Identity into, int delayMs, int lingerMs)
{
    const auto now = std::chrono::steady_clock::now();
    lingering = lingerMs > 0;
    if (lingering)
        lingerUntil = now + std::chrono::milliseconds(lingerMs);
    else
        unplugLocked();
    rebootPending = true;
    rebootInto = into;
    rebootAt = now + std::chrono::milliseconds(lingerMs + delayMs);
}

void VirtualConsole::applyRebootLocked()
{
    if (! rebootPending)
        return;
    const auto now = std::chrono::steady_clock::now();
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
void VirtualConsole::dropReports(juce::uint8 reportId, int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    drops[reportId] = { skip, count };
}

void VirtualConsole::delayNextReply(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    lateReplyMs = milliseconds;
}

void VirtualConsole::holdReplies(int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    holdCount = count;
    holdSkip = skip;
}

void VirtualConsole::releaseHeldReplies()
{
    std::lock_guard<std::mutex> guard(lock);
    holdCount = holdSkip = 0;
    for (auto& report : heldReplies)
    {
        Pending pending;
        pending.due = std::chrono::steady_clock::now();
        if (! input.empty())
            pending.due = std::max(pending.due, input.back().due);
        pending.report = std::move(report);
        input.push_back(std::move(pending));
    }
    heldReplies.clear();
    inputArrived.notify_all();
}

int VirtualConsole::getHeldReplyCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return int(heldReplies.size());
}

void VirtualConsole::injectBeforeNextReply(juce::uint8 reportId)
{
    std::lock_guard<std::mutex> guard(lock);
    injectReportId = reportId;
}

void VirtualConsole::refuseEraseAtPage(int page)
{
    std::lock_guard<std::mutex> guard(lock);
    refusedPage = page;
}

void VirtualConsole::failWrites(int count, int skip)
{
    std::lock_guard<std::mutex> guard(lock);
    writeFailCount = count;
    writeFailSkip = skip;
}

void VirtualConsole::unplugAfterWrites(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    writesUntilUnplug = count;
}

void VirtualConsole::setLatencyMicroseconds(int microseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    latency = std::chrono::microseconds(microseconds);
}

void VirtualConsole::delayClearReplies(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    clearReplyDelayMs = milliseconds;
}

void VirtualConsole::delayNextSettingsAck(int milliseconds)
{
    std::lock_guard<std::mutex> guard(lock);
    settingsAckDelayMs = milliseconds;
}

void VirtualConsole::clearFaults()
{
    std::lock_guard<std::mutex> guard(lock);
    drops.clear();
    lateReplyMs = 0;
    holdSkip = holdCount = 0;
    heldReplies.clear();
    clearReplyDelayMs = 0;
    settingsAckDelayMs = 0;
    injectReportId = 0;
    refusedPage = 0;
    writeFailCount = writeFailSkip = 0;
    writesUntilUnplug = -1;
    latency = std::chrono::microseconds(0);
    firstBootDelayMs = 0;
    bootloaderLingerMs = 0;
}

//==============================================================================
int VirtualConsole::connectionWrite(juce::uint64 from, const std::uint8_t* report, std::size_t length)
{
    const auto cpuStart = threadCpuNanoseconds();
    WriteObserver observer;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (from != session || ! plugged || length == 0)
            return -1;

        ++hostWrites;
        if (writeFailSkip > 0)
        {
            --writeFailSkip;
        }
        else if (writeFailCount > 0)
        {
            --writeFailCount;
            return -1;
        }

        observer = writeObserver;
    }

    // Outside the lock, so the observer may look at anything it likes.
    if (observer)
        observer(report, length);

    {
        std::lock_guard<std::mutex> guard(lock);
        if (from != session || ! plugged)
            return -1;
        traceLocked(true, report, length);
        processLocked(report, length);
        if (writesUntilUnplug > 0 && --writesUntilUnplug == 0)
        {
            writesUntilUnplug = -1;
            unplugLocked();
        }
    }
    modelCpuNanoseconds += threadCpuNanoseconds() - cpuStart;
    return int(length);
}

int VirtualConsole::connectionRead(juce::uint64 from, std::uint8_t* buffer, std::size_t capacity, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    for (;;)
    {
        if (from != session || ! plugged)
            return -1;

        const auto now = std::chrono::steady_clock::now();
        if (! input.empty() && input.front().due <= now)
        {
            const auto& report = input.front().report;
            const auto count = std::min(capacity, report.size());
            std::memcpy(buffer, report.data(), count);
            traceLocked(false, report.data(), count);
            input.pop_front();
            return int(count);
        }
        if (now >= deadline)
            return 0;

        const auto wakeAt = input.empty() ? deadline : std::min(deadline, input.front().due);
        inputArrived.wait_until(guard, wakeAt);
    }
}

void VirtualConsole::pushReport(juce::uint8 id, const juce::uint8* payload, std::size_t length,
                                std::chrono::milliseconds lateBy)
{
    auto drop = drops.find(id);
    if (drop != drops.end())
    {
        auto& [skip, count] = drop->second;
        if (skip > 0)
            --skip;
        else if (count > 0)
        {
            if (--count == 0)
                drops.erase(drop);
            return;
        }
    }

    Pending pending;
    pending.due = std::chrono::steady_clock::now() + latency + lateBy;
    if (! input.empty())
        pending.due = std::max(pending.due, input.back().due);
    pending.report.resize(length + 1);
    pending.report[0] = id;
    std::memcpy(pending.report.data() + 1, payload, length);
    input.push_back(std::move(pending));
    inputArrived.notify_all();
}

void VirtualConsole::pushReply(const juce::uint8* reply)
{
    if (injectReportId != 0)
    {
        const auto id = juce::uint8(injectReportId);
        injectReportId = 0;
        std::vector<juce::uint8> junk(id == reportConsoleBlock ? kBlockBytes : kRequestBytes, 0xEE);
        pushReport(id, junk.data(), junk.size());
    }
    if (holdSkip > 0)
    {
        --holdSkip;
    }
    else if (holdCount > 0)
    {
        --holdCount;
        std::vector<juce::uint8> report(kRequestBytes + 1);
        report[0] = reportReply;
        std::memcpy(report.data() + 1, reply, kRequestBytes);
        heldReplies.push_back(std::move(report));
        return;
    }
    const auto lateBy = std::chrono::milliseconds(std::exchange(lateReplyMs, 0));
    pushReport(reportReply, reply, kRequestBytes, lateBy);
}

void VirtualConsole::pushAck(juce::uint8 letter, juce::uint8 status, std::initializer_list<juce::uint8> extra)
{
    juce::uint8 ack[kAckBytes] {};
    ack[0] = letter;
    ack[1] = status;
    int i = 2;
    for (auto b : extra)
        ack[i++] = b;
    pushReport(kAckReportId, ack, sizeof(ack));
}

//==============================================================================
void VirtualConsole::processLocked(const std::uint8_t* report, std::size_t length)
{
    const juce::uint8 id = report[0];
    const juce::uint8* payload = report + 1;
    const std::size_t payloadLength = length - 1;

    if (identity == Identity::bootloader)
    {
        if (id == reportBootCommand && payloadLength >= 9)
            handleBootCommand(payload);
        else if (id == reportDataBlock && payloadLength >= size_t(kChunkBytes))
            handleImageChunk(payload);
        return;
    }

    if (id == reportRequest && payloadLength >= size_t(kRequestBytes))
    {
        handleRequestReport(payload);
    }
    else if (id == reportDataBlock)
    {
        handleDataBlock(payload, payloadLength);
    }
    else if (id == reportBootCommand && payloadLength >= 9 && payload[0] == 'R')
    {
        reboot(Identity::bootloader, rebootDelayMs);
    }
}

void VirtualConsole::handleRequestReport(const juce::uint8* payload)
{
    // A new header while a data block is expected means the host gave up on the
    // last request and started over; the console follows it.
    if (receiving == Receiving::writeData && getUint32(payload) != kMagic)
    {
        receiving = Receiving::nothing;
        std::memcpy(pendingWrite.data.data(), payload, kRequestBytes);
        recordLocked(pendingWrite);
        handleWrite(pendingWrite);
        if (pendingWrite.category == 3 && pendingWrite.parameters[0] == 18 && clearReplyDelayMs > 0)
            lateReplyMs = clearReplyDelayMs;
        juce::uint8 reply[kRequestBytes] {};
        pushReply(reply);
        return;
    }

    if (getUint32(payload) != kMagic)
    {
        ++badMagic;
        return;
    }
    handleHeader(payload);
}

void VirtualConsole::handleHeader(const juce::uint8* header)
{
    Request request;
    request.direction = header[4];
    request.category = header[5];
    request.command = juce::uint16(header[6] | header[7] << 8);
    std::memcpy(request.parameters.data(), header + 8, 4);

    juce::uint8 reply[kRequestBytes] {};
    if (request.direction == 1)
    {
        receiving = Receiving::nothing;
        recordLocked(request);
        if (! handleRead(request, reply))
            pushReply(reply);
        return;
    }

    // A write: ready for the data block.
    pendingWrite = request;
    receiving = Receiving::writeData;
    pushReply(reply);
}

bool VirtualConsole::handleRead(const Request& request, juce::uint8* reply)
{
    if (request.category != 3 || request.command != 1)
        return false;

    const int item = request.parameters[0];
    const int index = request.parameters[1];
    const bool padIndex = index >= 0 && index < kPads;
    const auto& pad = pads[size_t(padIndex ? index : 0)];

    switch (item)
    {
        case 0:
            if (padIndex)
            {
                reply[0] = pad.red;
                reply[1] = pad.green;
                reply[2] = pad.blue;
            }
            break;
        case 1:
            if (padIndex)
                reply[0] = juce::uint8(pad.playMode);
            break;
        case 2:
            if (padIndex)
                bytesTo(padNames[size_t(index)], reply, 16);
            break;
        case 7:
        case 9:
            if (padIndex)
                putUint32(reply, juce::uint32(pad.samples.size()));
            if (item == 9)
                readoutPad = padIndex ? index : -1;
            break;
        case 8: putUint32(reply, storeCapacity - std::min(storeCapacity, usedBytesLocked())); break;
        case 12: reply[0] = juce::uint8(bankIndicator); break;
        case 13:
            if (padIndex)
                putUint32(reply, pad.channels == 0 ? 0 : virtualConsoleCrc32(pad.samples.data(), pad.samples.size()));
            break;
        case 14:
            if (readoutPad >= 0)
            {
                // The reply first, then the whole sound, block after block.
                pushReply(reply);
                const auto& samples = pads[size_t(readoutPad)].samples;
                for (size_t offset = 0; offset < samples.size(); offset += kBlockBytes)
                {
                    juce::uint8 block[kBlockBytes] {};
                    std::memcpy(block, samples.data() + offset, std::min(size_t(kBlockBytes), samples.size() - offset));
                    pushReport(reportConsoleBlock, block, sizeof(block));
                }
                readoutPad = -1;
                return true;
            }
            break;
        case 15:
            if (padIndex)
            {
                reply[0] = juce::uint8(pad.channels);
                reply[1] = juce::uint8(pad.flag);
            }
            break;
        case 16:
            if (index >= 0 && index < kBanks)
                bytesTo(bankNames[size_t(index)], reply, 16);
            break;
        case 19: putUint32(reply, reportedSettingsSize); break;
        case 20:
        {
            pushReply(reply);
            juce::uint8 block[kBlockBytes] {};
            std::memcpy(block, settingsImage.data(), settingsImage.size());
            pushReport(reportConsoleBlock, block, sizeof(block));
            return true;
        }
        case 23:
        {
            const int slot = channelSlot(index);
            if (slot >= 0)
            {
                std::memcpy(reply, effects[size_t(slot)].block.data(), 48);
                fillMeters(index, reply);
            }
            break;
        }
        case 24:
            reply[0] = juce::uint8((effectsEditMode ? 1 : 0) | (soundboardChanged ? 2 : 0) | (busy ? 4 : 0));
            // The changed bit is a latch: it tells the host once.
            soundboardChanged = false;
            break;
        case 25:
            if (padIndex)
                reply[0] = pad.looped ? 1 : 0;
            break;
        default: break;
    }
    return false;
}

void VirtualConsole::handleWrite(const Request& request)
{
    const auto* data = request.data.data();

    if (request.category == 1)
    {
        switch (request.command)
        {
            case 5: podcastTransferMode = true; break;
            case 6: podcastTransferMode = false; break;
            case 7: effectsEditMode = request.parameters[0] != 0; break;
            default: break;
        }
        return;
    }
    if (request.category != 3 || request.command != 1)
        return;

    const int item = request.parameters[0];
    const int index = request.parameters[1];
    const bool padIndex = index >= 0 && index < kPads;
    auto& pad = pads[size_t(padIndex ? index : 0)];

    switch (item)
    {
        case 0:
            if (padIndex)
            {
                pad.red = data[0];
                pad.green = data[1];
                pad.blue = data[2];
                soundboardChangedLocked();
            }
            break;
        case 1:
            if (padIndex)
            {
                pad.playMode = data[0];
                soundboardChangedLocked();
            }
            break;
        case 2:
            if (padIndex)
            {
                padNames[size_t(index)] = bytesFrom(data, 63);
                soundboardChangedLocked();
            }
            break;
        case 3:
            if (padIndex)
            {
                const int channels = request.parameters[2];
                const auto frames = getUint32(data);
                pad.samples.clear();
                pad.channels = channels;
                pad.frames = frames;
                pad.tag = textFrom(data + 4, 12);
                pad.blocksReceived = 0;
                soundboardChangedLocked();
                if (channels == 0 || frames == 0)
                {
                    pad.channels = 0;
                    pad.frames = 0;
                    break;
                }
                soundPad = index;
                soundBytesExpected = frames * juce::uint32(channels) * 2;
                soundBytesReceived = 0;
                pad.samples.assign(soundBytesExpected, 0);
                receiving = Receiving::sound;
            }
            break;
        case 16:
            if (index >= 0 && index < kBanks)
            {
                bankNames[size_t(index)] = bytesFrom(data, 63);
                soundboardChangedLocked();
            }
            break;
        case 18:
            if (index >= 0 && index < kBanks)
            {
                for (int p = index * 8; p < index * 8 + 8; ++p)
                {
                    auto& cleared = pads[size_t(p)];
                    padNames[size_t(p)].clear();
                    cleared.looped = false;
                    cleared.flag = 0;
                    cleared.channels = 0;
                    cleared.frames = 0;
                    cleared.tag = {};
                    cleared.samples.clear();
                    cleared.blocksReceived = 0;
                }
                soundboardChangedLocked();
            }
            break;
        case 20: receiving = Receiving::settings; break;
        case 21:
            clock.hour = data[0];
            clock.minute = data[1];
            clock.second = data[2];
            clock.day = data[3];
            clock.month = data[4];
            clock.year = data[5] | data[6] << 8;
            clock.set = true;
            break;
        case 22:
            // Stop streaming: whatever blocks are still queued go away.
            input.erase(std::remove_if(input.begin(), input.end(),
                                       [](const Pending& p) { return p.report[0] == reportConsoleBlock; }),
                        input.end());
            break;
        case 23:
        {
            const int slot = channelSlot(index);
            if (slot >= 0)
                std::memcpy(effects[size_t(slot)].block.data(), data, 48);
            break;
        }
        case 25:
            if (padIndex)
            {
                pad.looped = data[0] != 0;
                soundboardChangedLocked();
            }
            break;
        case 27:
            fontHeader.assign(data, data + kFontHeaderBytes);
            fontExpected = getUint32(data);
            fontReceived.clear();
            fontReceived.reserve(fontExpected);
            fontsOk = false;
            receiving = Receiving::fonts;
            break;
        default: break;
    }
}

void VirtualConsole::handleDataBlock(const juce::uint8* payload, std::size_t length)
{
    switch (receiving)
    {
        case Receiving::sound:
        {
            auto& pad = pads[size_t(soundPad)];
            const auto take = std::min<juce::uint32>(juce::uint32(std::min<std::size_t>(length, kBlockBytes)),
                                                     soundBytesExpected - soundBytesReceived);
            std::memcpy(pad.samples.data() + soundBytesReceived, payload, take);
            soundBytesReceived += take;
            ++pad.blocksReceived;
            if (soundBytesReceived >= soundBytesExpected)
            {
                receiving = Receiving::nothing;
                soundboardChangedLocked();
            }
            juce::uint8 reply[kRequestBytes] {};
            pushReply(reply);
            break;
        }
        case Receiving::settings:
        {
            receiving = Receiving::nothing;
            std::memcpy(settingsImage.data(), payload, std::min<std::size_t>(length, settingsImage.size()));
            lateReplyMs = std::exchange(settingsAckDelayMs, 0);
            juce::uint8 reply[kRequestBytes] {};
            pushReply(reply);
            break;
        }
        case Receiving::fonts:
        {
            const auto take = std::min<std::size_t>(std::min<std::size_t>(length, blockSize), fontExpected - fontReceived.size());
            fontReceived.insert(fontReceived.end(), payload, payload + take);
            if (fontReceived.size() >= fontExpected)
            {
                lastFontBlock.assign(payload, payload + std::min<std::size_t>(length, blockSize));
                receiving = Receiving::nothing;
                finishFontsLocked();
                pushAck('P', fontsOk ? 'A' : 'E');
            }
            else
            {
                pushAck('P', 'A');
            }
            break;
        }
        case Receiving::writeData:
        case Receiving::nothing: break;
    }
}

void VirtualConsole::finishFontsLocked()
{
    // The console checks the data against the header it was announced with.
    fontsOk = fontReceived.size() >= size_t(kFontHeaderBytes)
              && std::equal(fontHeader.begin(), fontHeader.end(), fontReceived.begin())
              && getUint32(fontHeader.data() + 4) == juce::uint32(kFontHeaderBytes)
              && getUint32(fontHeader.data() + 8) == fontExpected - juce::uint32(kFontHeaderBytes)
              && virtualConsoleCrc32(fontReceived.data() + kFontHeaderBytes, fontReceived.size() - kFontHeaderBytes)
                     == getUint32(fontHeader.data() + 12);
}

void VirtualConsole::handleBootCommand(const juce::uint8* payload)
{
    switch (payload[0])
    {
        case 'V':
            if (firmwareValid)
                pushAck('V', 'A', { juce::uint8((firmwareRelease >> 4 & 0xF) << 4 | (firmwareRelease & 0xF)),
                                    juce::uint8(firmwareRelease >> 8 & 0xF) });
            else
                pushAck('V', 'E');
            break;
        case 'I':
            pushAck('I', 'A', { juce::uint8((bootloaderRelease >> 4 & 0xF) << 4 | (bootloaderRelease & 0xF)),
                                juce::uint8(bootloaderRelease >> 8 & 0xF), juce::uint8(blockSize & 0xFF),
                                juce::uint8(blockSize >> 8) });
            break;
        case 'E':
        {
            const int page = payload[1] | payload[2] << 8;
            if (page == refusedPage || page < 1)
            {
                pushAck('E', 'N');
                break;
            }
            firmwareValid = false;
            currentPage = page;
            chunksExpected = chunksPerPage;
            chunkIndex = 0;
            pagesErased.insert(page);
            pagesComplete.erase(page);
            const auto pageBytes = size_t(chunksPerPage) * kChunkBytes;
            const auto start = size_t(page - 1) * pageBytes;
            if (start < flashImage.size())
                std::fill(flashImage.begin() + long(start),
                          flashImage.begin() + long(std::min(flashImage.size(), start + pageBytes)), 0xFF);
            pushAck('E', 'A', { juce::uint8(chunksPerPage & 0xFF), juce::uint8(chunksPerPage >> 8) });
            break;
        }
        case 'R':
        {
            // The new firmware runs only when every page arrived; otherwise the
            // console stays in its bootloader.
            const bool complete = allPagesWrittenLocked();
            if (complete)
            {
                firmwareRelease = releaseAfterFlash;
                firmwareValid = true;
            }
            if (complete)
                reboot(normalIdentity, firstBootDelayMs > 0 ? firstBootDelayMs : rebootDelayMs, bootloaderLingerMs);
            else
                reboot(Identity::bootloader, rebootDelayMs);
            break;
        }
        default: break;
    }
}

void VirtualConsole::handleImageChunk(const juce::uint8* payload)
{
    if (currentPage == 0 || chunkIndex >= chunksExpected)
    {
        pushAck('P', 'E');
        return;
    }
    const auto offset = (size_t(currentPage - 1) * size_t(chunksPerPage) + size_t(chunkIndex)) * kChunkBytes;
    if (offset + kChunkBytes <= flashImage.size())
        std::memcpy(flashImage.data() + offset, payload, kChunkBytes);
    ++chunkIndex;
    ++chunksReceived;
    if (chunkIndex == chunksExpected)
        pagesComplete.insert(currentPage);
    pushAck('P', 'A');
}

bool VirtualConsole::allPagesWrittenLocked() const
{
    const int pageBytes = chunksPerPage * kChunkBytes;
    const int pages = (kFlashBytes + pageBytes - 1) / pageBytes;
    for (int p = 1; p <= pages; ++p)
        if (pagesComplete.count(p) == 0)
            return false;
    return true;
}

void VirtualConsole::fillMeters(int wireChannel, juce::uint8* reply) const
{
    // Levels in tenths of a decibel: silence while nothing plays, otherwise a
    // level that breathes and a compressor that pulls it down as it rises.
    // The gain reduction (field 2) is what the compressor takes off: 0 or more.
    std::array<juce::int16, 5> fields { -1000, -1000, 0, -1000, -1000 };
    if (audioPlaying)
    {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - playStart).count();
        const double swing = std::sin(2.0 * juce::MathConstants<double>::pi * 0.8 * t + wireChannel);
        const int level = int(-180 + 80 * swing);
        const int reduction = level > -150 ? (level + 150) / 3 : 0;
        const int second = level - 30;
        fields = { juce::int16(level), juce::int16(level - reduction), juce::int16(reduction),
                   juce::int16(second), juce::int16(second - reduction) };
    }
    for (size_t i = 0; i < fields.size(); ++i)
        putInt16(reply + 48 + 2 * int(i), fields[i]);
    metersSent[wireChannel] = fields;
}

std::array<juce::int16, 5> VirtualConsole::lastMetersSent(int wireChannel) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = metersSent.find(wireChannel);
    return found != metersSent.end() ? found->second : std::array<juce::int16, 5> {};
}

juce::uint32 VirtualConsole::usedBytesLocked() const
{
    juce::uint64 used = 0;
    for (const auto& pad : pads)
        used += pad.samples.size();
    return juce::uint32(std::min<juce::uint64>(used, 0xFFFFFFFFu));
}

//==============================================================================
VirtualConsole::Pad VirtualConsole::getPad(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    auto copy = pads[size_t(pad)];
    copy.name = textOfName(padNames[size_t(pad)]);
    return copy;
}

void VirtualConsole::setPad(int pad, const Pad& state)
{
    std::lock_guard<std::mutex> guard(lock);
    pads[size_t(pad)] = state;
    pads[size_t(pad)].name = {};
    padNames[size_t(pad)] = bytesOfName(state.name);
    if (state.channels > 0 && state.samples.empty())
        pads[size_t(pad)].samples.assign(size_t(state.frames) * size_t(state.channels) * 2, 0);
    soundboardChangedLocked();
}

juce::String VirtualConsole::getBankName(int bank) const { return textOfName(getBankNameBytes(bank)); }

void VirtualConsole::setBankName(int bank, const juce::String& name) { setBankNameBytes(bank, bytesOfName(name)); }

std::string VirtualConsole::getPadNameBytes(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    return padNames[size_t(pad)];
}

void VirtualConsole::setPadNameBytes(int pad, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    padNames[size_t(pad)] = bytes;
    soundboardChangedLocked();
}

std::string VirtualConsole::getBankNameBytes(int bank) const
{
    std::lock_guard<std::mutex> guard(lock);
    return bankNames[size_t(bank)];
}

void VirtualConsole::setBankNameBytes(int bank, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    bankNames[size_t(bank)] = bytes;
    soundboardChangedLocked();
}

juce::String VirtualConsole::textOfName(const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString(bytes.data(), int(bytes.size())))
        return juce::String::fromUTF8(bytes.data(), int(bytes.size()));
    return textFrom(reinterpret_cast<const juce::uint8*>(bytes.data()), int(bytes.size()));
}

std::string VirtualConsole::bytesOfName(const juce::String& text) { return text.toStdString(); }

void VirtualConsole::setBankIndicator(int value)
{
    std::lock_guard<std::mutex> guard(lock);
    bankIndicator = value;
}

juce::uint32 VirtualConsole::getFreeMemory() const
{
    std::lock_guard<std::mutex> guard(lock);
    return storeCapacity - std::min(storeCapacity, usedBytesLocked());
}

void VirtualConsole::setStoreCapacity(juce::uint32 bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    storeCapacity = bytes;
}

juce::uint32 VirtualConsole::soundCrc(int pad) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto& samples = pads[size_t(pad)].samples;
    return virtualConsoleCrc32(samples.data(), samples.size());
}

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
    return juce::uint8((effectsEditMode ? 1 : 0) | (soundboardChanged ? 2 : 0) | (busy ? 4 : 0));
}

void VirtualConsole::setAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> guard(lock);
    if (playing && ! audioPlaying)
        playStart = std::chrono::steady_clock::now();
    audioPlaying = playing;
}

std::array<juce::uint8, 48> VirtualConsole::getEffectsBlock(int wireChannel) const
{
    std::lock_guard<std::mutex> guard(lock);
    const int slot = channelSlot(wireChannel);
    return slot >= 0 ? effects[size_t(slot)].block : std::array<juce::uint8, 48> {};
}

void VirtualConsole::setEffectsBlock(int wireChannel, const std::array<juce::uint8, 48>& block)
{
    std::lock_guard<std::mutex> guard(lock);
    const int slot = channelSlot(wireChannel);
    if (slot >= 0)
        effects[size_t(slot)].block = block;
}

VirtualConsole::Clock VirtualConsole::getClock() const
{
    std::lock_guard<std::mutex> guard(lock);
    return clock;
}

std::vector<juce::uint8> VirtualConsole::getSettingsImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return settingsImage;
}

void VirtualConsole::setSettingsImage(const std::vector<juce::uint8>& image)
{
    std::lock_guard<std::mutex> guard(lock);
    settingsImage = image;
    settingsImage.resize(kSettingsBytes);
}

void VirtualConsole::setReportedSettingsSize(juce::uint32 bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    reportedSettingsSize = bytes;
}

void VirtualConsole::setChunksPerPage(int chunks)
{
    std::lock_guard<std::mutex> guard(lock);
    chunksPerPage = chunks;
}

std::vector<juce::uint8> VirtualConsole::getFlashedImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return flashImage;
}

int VirtualConsole::getPagesErased() const
{
    std::lock_guard<std::mutex> guard(lock);
    return int(pagesErased.size());
}

int VirtualConsole::getChunksReceived() const
{
    std::lock_guard<std::mutex> guard(lock);
    return chunksReceived;
}

void VirtualConsole::setReleaseAfterFlash(juce::uint16 release)
{
    std::lock_guard<std::mutex> guard(lock);
    releaseAfterFlash = release;
}

bool VirtualConsole::fontsValid() const
{
    std::lock_guard<std::mutex> guard(lock);
    return fontsOk;
}

juce::uint32 VirtualConsole::getFontBytesReceived() const
{
    std::lock_guard<std::mutex> guard(lock);
    return juce::uint32(fontReceived.size());
}

std::vector<juce::uint8> VirtualConsole::getLastFontBlock() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastFontBlock;
}

void VirtualConsole::setWriteObserver(WriteObserver observer)
{
    std::lock_guard<std::mutex> guard(lock);
    writeObserver = std::move(observer);
}

void VirtualConsole::recordRequests(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    recording = on;
    if (! on)
        std::vector<Request>().swap(requests);
}

void VirtualConsole::recordLocked(const Request& request)
{
    if (recording)
        requests.push_back(request);
}

std::vector<VirtualConsole::Request> VirtualConsole::getRequests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}

void VirtualConsole::clearRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    requests.clear();
    hostWrites = 0;
}

int VirtualConsole::getHostWriteCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return hostWrites;
}

int VirtualConsole::getBadMagicCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return badMagic;
}

//==============================================================================
bool VirtualConsole::startTrace(const juce::File& file)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (! stream->openedOk())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    trace = std::move(stream);
    traceStart = std::chrono::steady_clock::now();
    return true;
}

void VirtualConsole::stopTrace()
{
    std::lock_guard<std::mutex> guard(lock);
    if (trace != nullptr)
        trace->flush();
    trace.reset();
}

void VirtualConsole::traceLocked(bool fromHost, const std::uint8_t* report, std::size_t length)
{
    if (trace == nullptr || length == 0)
        return;

    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - traceStart).count();
    auto used = length;
    while (used > 1 && report[used - 1] == 0)
        --used;

    juce::String line;
    line.preallocateBytes(32 + 2 * used);
    line << juce::String(juce::int64(micros)).paddedLeft('0', 10) << (fromHost ? " H>C " : " C>H ")
         << juce::String::toHexString(int(report[0])).paddedLeft('0', 2) << ' ' << juce::String(juce::int64(length - 1)) << ' ';
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * used);
    for (std::size_t i = 1; i < used; ++i)
    {
        hex += digits[report[i] >> 4];
        hex += digits[report[i] & 0x0F];
    }
    line << hex.c_str() << '\n';
    trace->writeText(line, false, false, nullptr);
}

juce::String VirtualConsole::compareTraces(const juce::File& recorded, const juce::File& reference)
{
    juce::StringArray a, b;
    if (! recorded.existsAsFile())
        return "no recorded trace at " + recorded.getFullPathName();
    if (! reference.existsAsFile())
        return "no reference trace at " + reference.getFullPathName();
    recorded.readLines(a);
    reference.readLines(b);
    a.removeEmptyStrings(false);
    b.removeEmptyStrings(false);

    // The time is the first field; everything after it must agree byte for byte.
    auto withoutTime = [](const juce::String& line) { return line.fromFirstOccurrenceOf(" ", false, false); };
    const int common = juce::jmin(a.size(), b.size());
    for (int i = 0; i < common; ++i)
        if (withoutTime(a[i]) != withoutTime(b[i]))
            return "report " + juce::String(i + 1) + " differs:\n  recorded  " + withoutTime(a[i]).substring(0, 160)
                   + "\n  reference " + withoutTime(b[i]).substring(0, 160);
    if (a.size() != b.size())
        return "the recorded trace has " + juce::String(a.size()) + " reports, the reference " + juce::String(b.size());
    return {};
}
