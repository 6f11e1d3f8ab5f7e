/*
 * Implements ConsoleProtocol: finding and opening the console or its bootloader over HID, the
 * request/reply exchange, and the catalogue of item reads and writes built on it. A catalogue
 * method fills a 64-byte block and calls readItem or writeItem, which pass through exchange and
 * transact to attempt; attempt sends the request header as a report and waits through awaitReport
 * for replies. device, receiveBuffer and lineUnsettled are shared by these calls and used under
 * ioLock, which several levels take again, so it must stay recursive. Exchanges assert they are
 * off the message thread and stop once the calling thread is asked to exit.
 */
#include "firmware/bellhaven.h"

#include "diagnostics/DebugPrint.h"
#include "firmware/ConsoleIds.h"
#include "firmware/ConsoleNames.h"

#include <BinaryData.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
// The kind also indexes awaitReport's failure messages and picks its read length, so the order
// must match both tables there.
enum AwaitKind
{
    awaitReply,
    awaitBlock,
    awaitAck
};

// Little-endian: 0x12345678 is stored as 78 56 34 12.
void putUint32(juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = juce::uint8(value >> (8 * i));
}

juce::uint32 getUint32(const juce::uint8* at)
{
    return juce::uint32(at[0]) | juce::uint32(at[1]) << 8 | juce::uint32(at[2]) << 16 | juce::uint32(at[3]) << 24;
}

// A sound's tag travels as 8-bit text.
void stringToLatin1(const juce::String& text, juce::uint8* out, int capacity)
{
    int i = 0;
    // For a capacity of at least 1, copies at most capacity - 1 characters and terminates;
    // characters above 255 become '?'. With capacity 13, a 20-character tag keeps its first 12.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && i < capacity - 1; ++i)
    {
        const auto c = p.getAndAdvance();
        out[i] = c < 256 ? juce::uint8(c) : juce::uint8('?');
    }
    out[i] = 0;
}
} // namespace

// Example: release 0x1234 gives extra 1, major 2, minor 3, patch 4.
VersionRecord VersionRecord::fromReleaseNumber(juce::uint16 release)
{
    VersionRecord v;
    v.extra = juce::uint8((release >> 12) & 0xF);
    v.major = juce::uint8((release >> 8) & 0xF);
    v.minor = juce::uint8((release >> 4) & 0xF);
    v.patch = juce::uint8(release & 0xF);
    return v;
}

ConsoleProtocol::ConsoleProtocol()
{
    setFirmwareImage(BinaryData::firmware_bin, size_t(BinaryData::firmware_binSize), { 0xC2, 1, 2 });
    setFontData(BinaryData::fonts_bin, size_t(BinaryData::fonts_binSize));
}

ConsoleProtocol::~ConsoleProtocol()
{
    // Taking the lock makes destruction wait for any exchange still holding it before the handle
    // closes.
    const juce::ScopedLock sl(ioLock);
    device.close();
}

void ConsoleProtocol::assertNotOnMessageThread() const
{
    // Exchanges block for seconds; the message thread must never wait for the console.
    jassert(! juce::MessageManager::existsAndIsCurrentThread());
}

bool ConsoleProtocol::cancelRequested()
{
    return juce::Thread::currentThreadShouldExit();
}

//==============================================================================
bool ConsoleProtocol::isOpen()
{
    const juce::ScopedLock sl(ioLock);
    return device.isOpen();
}

void ConsoleProtocol::markVersionsUnknown()
{
    // connect calls this both before opening and after, so a failed version query leaves the
    // versions unknown and the block size back at kBlockBytes.
    bootloaderVersion = VersionRecord::unknown();
    firmwareVersion = VersionRecord::unknown();
    blockSize = juce::uint16(kBlockBytes);
}

void ConsoleProtocol::closeDeviceLocked()
{
    const juce::ScopedLock sl(ioLock);
    device.close();
    // Unlike closeDevice, this does not call forgetHidDevice; clearing lineUnsettled keeps the
    // next connection from draining for a reply the old one lost.
    lineUnsettled = false;
}

bool ConsoleProtocol::probeConsole()
{
    // Stays 0 when neither normal product id is found, and also when the replug case below breaks
    // out.
    int answered = 0;
    for (auto id : { ConsoleIds::kFirstProductId, ConsoleIds::kSecondProductId })
    {
        const int found = openHidDevice(id, device, false);
        // Our open interface gone but another one there: the console was
        // replugged between two polls. Count this poll as a removal, so the
        // next one connects afresh instead of keeping a dead handle.
        if (found == hidScanOther && device.isOpen())
            break;
        if (found != hidScanNone)
        {
            answered = id;
            break;
        }
    }

    // Nothing found: the handle closes and both identity flags drop to 0 below, so isConnected
    // turns false.
    if (answered == 0)
        closeDeviceLocked();

    isSecondProduct = answered == ConsoleIds::kSecondProductId ? 1 : 0;
    isFirstProduct = answered == ConsoleIds::kFirstProductId ? 1 : 0;
    // inBootloader is cleared only on success; a failed probe leaves it as it was.
    if (answered != 0)
        inBootloader = 0;
    return answered != 0;
}

bool ConsoleProtocol::probeBootloader()
{
    // Any result other than hidScanNone counts as present, hidScanOther included.
    const bool present = openHidDevice(ConsoleIds::kBootloaderProductId, device, false) != hidScanNone;
    if (! present)
        closeDeviceLocked();

    inBootloader = present ? 1 : 0;
    // The normal identity flags are cleared only when the bootloader is found.
    if (present)
    {
        isFirstProduct = 0;
        isSecondProduct = 0;
    }
    return present;
}

bool ConsoleProtocol::openInto(juce::uint16 productId)
{
    // The scan itself runs unlocked; only handing the result over takes the lock.
    HidDevice candidate;
    // Scanning into a local object keeps ioLock free during the scan, so running exchanges are not
    // held up; device is replaced only once a handle is open.
    openHidDevice(productId, candidate, true);
    if (! candidate.isOpen())
        return false;

    const juce::ScopedLock sl(ioLock);
    // A failed scan returns above and never touches device.
    device = std::move(candidate);
    return true;
}

// With normal true, opens the first product id, falling back to the second, and reads the firmware
// version from the device's release number; with false, opens the bootloader and queries it. An
// already open device is reused without a new scan.
bool ConsoleProtocol::connect(bool normal)
{
    if (! isOpen())
    {
        markVersionsUnknown();
        if (normal)
        {
            if (! openInto(ConsoleIds::kFirstProductId))
                openInto(ConsoleIds::kSecondProductId);
        }
        else
        {
            openInto(ConsoleIds::kBootloaderProductId);
        }
    }

    if (! isOpen())
        return false;

    // Reset again even for a device that was already open, so versions from an earlier connection
    // never survive.
    markVersionsUnknown();

    if (normal)
    {
        // No exchange is needed here: release 0x0123, for example, gives 1.2.3 with extra 0.
        firmwareVersion = VersionRecord::fromReleaseNumber(device.versionNumber);
        return true;
    }

    // Both bootloader queries must succeed; the first failure makes connect return false.
    if (! GetFwVersion())
        return false;
    return GetBootloaderInfo();
}

bool ConsoleProtocol::resetIntoBootloader()
{
    // Nothing open: lineUnsettled is still cleared through closeDeviceLocked, and no command is
    // sent.
    if (! isOpen())
    {
        closeDeviceLocked();
        return false;
    }

    // The device is closed and forgotten whether or not the reset went out; the result reports
    // only the send.
    const bool sent = ResetConsole(0);
    closeDevice();
    return sent;
}

void ConsoleProtocol::closeDevice()
{
    const juce::ScopedLock sl(ioLock);
    // Forgets the path before closing, unlike closeDeviceLocked.
    forgetHidDevice(device.path);
    device.close();
    lineUnsettled = false;
}

//==============================================================================
bool ConsoleProtocol::sendRequestData(const juce::uint8* data)
{
    const juce::ScopedLock sl(ioLock);
    // Each send takes ioLock itself; inside transact the recursive lock is already held, so this
    // only nests.
    return device.writeReport(reportRequest, data, kRequestBytes);
}

bool ConsoleProtocol::sendDataBlock(const juce::uint8* data, int length)
{
    const juce::ScopedLock sl(ioLock);
    return device.writeReport(reportDataBlock, data, length);
}

bool ConsoleProtocol::sendBootCommand(const juce::uint8* bytes)
{
    const juce::ScopedLock sl(ioLock);
    return device.writeReport(reportBootCommand, bytes, kBootCommandBytes);
}

bool ConsoleProtocol::awaitReport(int kind, juce::uint8 wanted, juce::uint8* out, int outBytes)
{
    static const char* const failures[] = { "AwaitHidReport4 failed", "AwaitHidReport3 failed", "AwaitHidReport1 failed" };
    // Read length by kind: 64 bytes for a reply, 2048 for a block, 9 for an acknowledgement.
    const int askBytes = kind == awaitReply ? kRequestBytes : kind == awaitBlock ? kBlockBytes : kBootCommandBytes;
    const auto start = juce::Time::getMillisecondCounter();

    // Every failure path ends here: it marks the line unsettled so the next attempt drains late
    // reports first, zeroes the caller's buffer when there is one, and logs which wait failed.
    auto giveUp = [&]
    {
        lineUnsettled = true;
        if (out != nullptr)
            std::memset(out, 0, size_t(outBytes));
        debugPrint("%s", failures[kind]);
        return false;
    };

    for (;;)
    {
        // Measured from the start of the call across all reads, so a stream of unwanted reports
        // cannot stretch the wait past kAwaitDeadlineMs; unsigned subtraction stays right when the
        // millisecond counter wraps.
        if (juce::Time::getMillisecondCounter() - start > juce::uint32(kAwaitDeadlineMs))
            return giveUp();

        // One read of up to the transport's timeout, as the deadline counts
        // them, taken in slices so that a cancel is seen at once. A cancelled
        // wait gives up like a timed-out one: the reply may still come, and
        // the next request settles the line first.
        const auto readStart = juce::Time::getMillisecondCounter();
        juce::uint8 id = 0;
        bool received = false;
        while (! received)
        {
            if (cancelRequested())
                return giveUp();
            // Cleared before each read so a short report leaves zeros in the tail, not bytes of an
            // earlier one.
            std::memset(receiveBuffer, 0, sizeof(receiveBuffer));
            received = device.readReport(receiveBuffer, askBytes, id, kCancelCheckMs);
            // A device that has gone away will not answer: no point spinning to the deadline.
            if (! received && device.lastReadWasError())
                return giveUp();
            // An empty slice loops again until kIoTimeoutMs have passed; then the outer loop
            // checks the deadline.
            if (! received && juce::Time::getMillisecondCounter() - readStart >= juce::uint32(HidDevice::kIoTimeoutMs))
                break;
        }
        if (! received)
            continue;

        // Reports with another id, or an acknowledgement whose first byte differs, are dropped and
        // the wait goes on.
        if (kind == awaitReply && id == reportReply)
        {
            std::memcpy(out, receiveBuffer, size_t(kRequestBytes));
            return true;
        }
        if (kind == awaitBlock && id == reportConsoleBlock)
        {
            std::memcpy(out, receiveBuffer, size_t(kBlockBytes));
            return true;
        }
        // An acknowledgement is matched on its first byte, not on the report id, and nothing is
        // copied out.
        if (kind == awaitAck && receiveBuffer[0] == wanted)
            return true;
    }
}

bool ConsoleProtocol::AwaitHidReport4(juce::uint8* reply) { return awaitReport(awaitReply, reportReply, reply, kRequestBytes); }
bool ConsoleProtocol::AwaitHidReport3(juce::uint8* block) { return awaitReport(awaitBlock, reportConsoleBlock, block, kBlockBytes); }
bool ConsoleProtocol::AwaitHidReport1(juce::uint8 letter) { return awaitReport(awaitAck, letter, nullptr, 0); }

// A read is one request and one reply that lands in data. A write is the header, a reply, then
// data sent as a second request and a final reply that overwrites data. Any failing step fails the
// whole attempt.
bool ConsoleProtocol::attempt(juce::uint8 direction, const juce::uint8* header, juce::uint8* data)
{
    // Anything already waiting answers an earlier request; left there it would
    // be taken as this request's reply, and every later reply would shift by one.
    if (lineUnsettled.exchange(false))
    {
        device.drainUntilQuiet(kQuietLineMs, kMostDrainMs);
    }
    // Runs on every attempt, not only after a give-up.
    device.discardPendingReports();
    if (! sendRequestData(header))
        return false;

    if (direction == directionRead)
        return AwaitHidReport4(data);

    // The first reply of a write only answers the header and is thrown away.
    juce::uint8 scratch[kRequestBytes];
    if (! AwaitHidReport4(scratch))
        return false;
    if (! sendRequestData(data))
        return false;
    // The final reply lands in scratch first, so a retry still sends the caller's block.
    if (! AwaitHidReport4(scratch))
        return false;
    std::memcpy(data, scratch, sizeof(scratch));
    return true;
}

bool ConsoleProtocol::transact(juce::uint8 direction, juce::uint8 category, juce::uint16 command,
                               const juce::uint8* parameters, juce::uint8* data)
{
    assertNotOnMessageThread();

    // Header layout: bytes 0-3 the magic, little-endian; 4 direction; 5 category; 6-7 the command,
    // little-endian; 8-11 the parameters; the rest zero. Command 7, for example, gives bytes 6-7 =
    // 07 00.
    juce::uint8 header[kRequestBytes] {};
    putUint32(header, kMagic);
    header[4] = direction;
    header[5] = category;
    header[6] = juce::uint8(command & 0xFF);
    header[7] = juce::uint8(command >> 8);
    std::memcpy(header + 8, parameters, 4);

    const juce::ScopedLock sl(ioLock);
    // Up to kAttempts tries under one hold of ioLock, so no other exchange slips in between; a
    // cancel between tries ends the loop with false.
    for (int i = 0; i < kAttempts && ! cancelRequested(); ++i)
    {
        if (attempt(direction, header, data))
            return true;
    }
    return false;
}

//==============================================================================
bool ConsoleProtocol::exchange(juce::uint8 direction, juce::uint8 category, juce::uint16 command,
                               juce::uint8 p0, juce::uint8 p1, juce::uint8 p2, juce::uint8* data)
{
    assertNotOnMessageThread();
    const juce::ScopedLock sl(ioLock);
    // Checked under the lock, so closeDevice cannot close the device between this check and the
    // exchange.
    if (! device.isOpen() || cancelRequested())
        return false;
    // Byte 3 is always 0; for data commands p0 carries the item, p1 the index and p2 the extra
    // argument.
    const juce::uint8 parameters[4] = { p0, p1, p2, 0 };
    return transact(direction, category, command, parameters, data);
}

bool ConsoleProtocol::readItem(juce::uint8 item, int index, juce::uint8* reply)
{
    // The index is cut to one byte, so only 0-255 reach the console; writeItem does the same.
    return exchange(directionRead, categoryData, kDataCommand, item, juce::uint8(index), 0, reply);
}

bool ConsoleProtocol::writeItem(juce::uint8 item, int index, juce::uint8* block, juce::uint8 p2)
{
    return exchange(directionWrite, categoryData, kDataCommand, item, juce::uint8(index), p2, block);
}

bool ConsoleProtocol::readUint32Item(juce::uint8 item, int index, juce::uint32& value)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(item, index, reply))
        return false;
    // The value is the reply's first four bytes, little-endian.
    value = getUint32(reply);
    return true;
}

bool ConsoleProtocol::readText(juce::uint8 item, int index, juce::String& text)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(item, index, reply))
        return false;
    // Only the first kNameBytes of the reply are decoded.
    text = ConsoleNames::decode(reply, ConsoleNames::kNameBytes);
    return true;
}

bool ConsoleProtocol::writeText(juce::uint8 item, int index, const juce::String& text)
{
    // A text too long for the block is cut at a whole character so that its terminator still fits.
    juce::uint8 block[kRequestBytes] {};
    ConsoleNames::encode(text, block, kRequestBytes);
    return writeItem(item, index, block);
}

bool ConsoleProtocol::modeCommand(juce::uint16 command, juce::uint8 p0)
{
    juce::uint8 block[kRequestBytes] {};
    // A mode command carries its argument in p0 and sends a zeroed data block.
    return exchange(directionWrite, categoryMode, command, p0, 0, 0, block);
}

juce::uint32 ConsoleProtocol::toOpaqueColour(juce::uint8 red, juce::uint8 green, juce::uint8 blue)
{
    // Example: 255, 128, 0 gives 0xFFFF8000.
    return 0xFF000000u + juce::uint32(red) * 65536u + juce::uint32(green) * 256u + blue;
}

bool ConsoleProtocol::readPadColour(int pad, juce::uint8& red, juce::uint8& green, juce::uint8& blue)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemPadColour, pad, reply))
        return false;
    red = reply[0];
    green = reply[1];
    blue = reply[2];
    return true;
}

bool ConsoleProtocol::writePadColour(int pad, juce::uint8 red, juce::uint8 green, juce::uint8 blue)
{
    juce::uint8 block[kRequestBytes] {};
    block[0] = red;
    block[1] = green;
    block[2] = blue;
    return writeItem(itemPadColour, pad, block);
}

bool ConsoleProtocol::readPadPlayMode(int pad, int& mode)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemPadPlayMode, pad, reply))
        return false;
    mode = reply[0];
    return true;
}

bool ConsoleProtocol::writePadPlayMode(int pad, int mode)
{
    juce::uint8 block[kRequestBytes] {};
    block[0] = juce::uint8(mode);
    // The log line is written only after the console took the write.
    if (! writeItem(itemPadPlayMode, pad, block))
        return false;
    debugPrint(" set pad mode - %d", mode);
    return true;
}

bool ConsoleProtocol::readPadLooped(int pad, bool& looped)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemPadLooped, pad, reply))
        return false;
    looped = reply[0] != 0;
    return true;
}

bool ConsoleProtocol::writePadLooped(int pad, bool looped)
{
    juce::uint8 block[kRequestBytes] {};
    block[0] = looped ? 1 : 0;
    if (! writeItem(itemPadLooped, pad, block))
        return false;
    debugPrint(" set looped - %d", looped ? 1 : 0);
    return true;
}

bool ConsoleProtocol::readPadName(int pad, juce::String& text) { return readText(itemPadName, pad, text); }

bool ConsoleProtocol::writePadName(int pad, const juce::String& text)
{
    if (! writeText(itemPadName, pad, text))
        return false;
    debugPrint(" set pad name - %s", text.toRawUTF8());
    return true;
}

bool ConsoleProtocol::readBankName(int bank, juce::String& text) { return readText(itemBankName, bank, text); }

bool ConsoleProtocol::writeBankName(int bank, const juce::String& text)
{
    if (! writeText(itemBankName, bank, text))
        return false;
    debugPrint(" set bank name - %s", text.toRawUTF8());
    return true;
}

bool ConsoleProtocol::declarePadSound(int pad, int channels, juce::uint32 frames, const juce::String& tag)
{
    constexpr int kTagOffset = 4;
    constexpr int kTagChars = 12;
    juce::uint8 block[kRequestBytes] {};
    // Block layout: the frame count as a little-endian uint32 in bytes 0-3, then the tag in bytes
    // 4-15; the channel count travels as parameter p2.
    putUint32(block, frames);
    juce::uint8 tagBytes[kTagChars + 1] {};
    // A 13-byte buffer holds 12 characters plus terminator, but only the 12 characters are copied,
    // so a 12-character tag reaches the console unterminated; shorter tags are zero-padded.
    stringToLatin1(tag, tagBytes, kTagChars + 1);
    std::memcpy(block + kTagOffset, tagBytes, kTagChars);
    return writeItem(itemPadSound, pad, block, juce::uint8(channels));
}

bool ConsoleProtocol::clearBank(int bank)
{
    juce::uint8 block[kRequestBytes] {};
    return writeItem(itemClearBank, bank, block);
}

bool ConsoleProtocol::readPadSoundSize(int pad, juce::uint32& bytes) { return readUint32Item(itemPadSoundSize, pad, bytes); }
bool ConsoleProtocol::readPadSoundCrc(int pad, juce::uint32& crc) { return readUint32Item(itemPadSoundCrc, pad, crc); }
bool ConsoleProtocol::readPadSoundByteCount(int pad, juce::uint32& bytes) { return readUint32Item(itemPadSoundByteCount, pad, bytes); }
bool ConsoleProtocol::readFreeMemory(juce::uint32& bytes) { return readUint32Item(itemFreeMemory, 0, bytes); }
bool ConsoleProtocol::readSettingsSize(juce::uint32& bytes) { return readUint32Item(itemSettingsSize, 0, bytes); }

bool ConsoleProtocol::readPadSoundInfo(int pad, int& channels, int& flag)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemPadSoundInfo, pad, reply))
        return false;
    channels = reply[0];
    flag = reply[1];
    return true;
}

bool ConsoleProtocol::readBankIndicator(int& value)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemBankIndicator, 0, reply))
        return false;
    value = reply[0];
    return true;
}

bool ConsoleProtocol::readStatus(juce::uint8& bits)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemStatus, 0, reply))
        return false;
    bits = reply[0];
    return true;
}

bool ConsoleProtocol::startSettingsReadout()
{
    juce::uint8 reply[kRequestBytes] {};
    return readItem(itemSettingsTransfer, 0, reply);
}

bool ConsoleProtocol::startSettingsWrite()
{
    juce::uint8 block[kRequestBytes] {};
    return writeItem(itemSettingsTransfer, 0, block);
}

bool ConsoleProtocol::startSoundReadout()
{
    juce::uint8 reply[kRequestBytes] {};
    return readItem(itemSoundReadout, 0, reply);
}

bool ConsoleProtocol::endSoundReadout()
{
    juce::uint8 block[kRequestBytes] {};
    return writeItem(itemEndSoundReadout, 0, block);
}

bool ConsoleProtocol::writeClock(const juce::Time& localTime)
{
    juce::uint8 block[kRequestBytes] {};
    block[0] = juce::uint8(localTime.getHours());
    block[1] = juce::uint8(localTime.getMinutes());
    block[2] = juce::uint8(localTime.getSeconds());
    block[3] = juce::uint8(localTime.getDayOfMonth());
    // juce counts months from 0, the console from 1.
    block[4] = juce::uint8(localTime.getMonth() + 1);
    // The year goes out little-endian in bytes 5-6; each other field is a single byte.
    const auto year = juce::uint16(localTime.getYear());
    block[5] = juce::uint8(year & 0xFF);
    block[6] = juce::uint8(year >> 8);
    return writeItem(itemClock, 0, block);
}

bool ConsoleProtocol::readEffectsBlock(int channel, std::array<juce::uint8, kEffectsBlockBytes>& block,
                                       std::array<juce::int16, kMeterCount>& meters)
{
    juce::uint8 reply[kRequestBytes] {};
    if (! readItem(itemEffectsBlock, wireChannel(channel), reply))
        return false;
    std::memcpy(block.data(), reply, block.size());
    // The five signed 16-bit meters follow the 48 effects bytes, little-endian, in bytes 48-57:
    // bytes 34 FF, for example, make 0xFF34, which is -204.
    for (int i = 0; i < kMeterCount; ++i)
        meters[size_t(i)] = juce::int16(juce::uint16(reply[48 + 2 * i] | reply[49 + 2 * i] << 8));
    return true;
}

bool ConsoleProtocol::writeEffectsBlock(int channel, const std::array<juce::uint8, kEffectsBlockBytes>& block)
{
    juce::uint8 data[kRequestBytes] {};
    // Only the 48 effects bytes are sent; the meter area and the rest of the block stay zero.
    std::memcpy(data, block.data(), block.size());
    return writeItem(itemEffectsBlock, wireChannel(channel), data);
}

bool ConsoleProtocol::enterPodcastTransferMode() { return modeCommand(commandEnterPodcastTransfer, 0); }
bool ConsoleProtocol::leavePodcastTransferMode() { return modeCommand(commandLeavePodcastTransfer, 0); }
bool ConsoleProtocol::setEffectsEditMode(bool on) { return modeCommand(commandEffectsEditMode, on ? 1 : 0); }

bool ConsoleProtocol::declareFontData(const juce::uint8* header)
{
    juce::uint8 block[kRequestBytes] {};
    // The 44-byte header goes into an otherwise zero 64-byte block.
    std::memcpy(block, header, size_t(kFontHeaderBytes));
    return writeItem(itemFontData, 0, block);
}
