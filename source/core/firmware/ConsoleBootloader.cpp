// The bootloader commands, the firmware flashing and the font upload of
// ConsoleProtocol, and the rule that decides whether firmware is outdated.

#include "common/AppInfo.h"
#include "diagnostics/DebugPrint.h"
#include "firmware/bellhaven.h"

#include <cstring>

namespace
{
// Byte 1 of every acknowledgement read below holds one of these three reply codes.
constexpr juce::uint8 kAccepted = 'A';
constexpr juce::uint8 kRefused = 'N';
constexpr juce::uint8 kError = 'E';

// Bytes 2..3 of a 'V' or 'I' acknowledgement: minor and patch nibbles, then major.
// The extra number is not part of the answer and keeps its value.
VersionRecord withAcknowledgedVersion(VersionRecord v, const juce::uint8* ack)
{
    // For example, ack[2] = 0x35 and ack[3] = 2 give 2.3.5.
    v.major = ack[3];
    v.minor = juce::uint8(ack[2] >> 4);
    v.patch = juce::uint8(ack[2] & 0x0F);
    return v;
}
} // namespace

void ConsoleProtocol::setFirmwareImage(const void* data, size_t length, const std::array<juce::uint8, 3>& version)
{
    imageData = static_cast<const juce::uint8*>(data);
    // A null image gets length 0, so flashFirmware refuses it and isFirmwareOutdated uses the 0xFF
    // reference instead of reading imageVersion.
    imageLength = data != nullptr ? length : 0;
    imageVersion = version;
}

void ConsoleProtocol::setFontData(const void* data, size_t length)
{
    fontData = static_cast<const juce::uint8*>(data);
    fontLength = data != nullptr ? length : 0;
}

VersionRecord ConsoleProtocol::getImageVersion() const
{
    VersionRecord v;
    // Byte 0 packs extra in its high nibble and major in its low one: {0x12, 1, 0} reads as 2.1.0
    // with extra 1.
    v.major = juce::uint8(imageVersion[0] & 0x0F);
    v.extra = juce::uint8(imageVersion[0] >> 4);
    v.minor = imageVersion[1];
    v.patch = imageVersion[2];
    return v;
}

bool ConsoleProtocol::GetFwVersion()
{
    const juce::uint8 command[kBootCommandBytes] = { 'V' };
    const juce::ScopedLock sl(ioLock);
    // ioLock is held from the command until its reply is read, so no other transfer can put its
    // report between them.
    if (! sendBootCommand(command) || ! AwaitHidReport1('V'))
    {
        debugPrint("GetFwVersion failed");
        return false;
    }

    // Any other reply code leaves the stored version as it was, yet the call still returns true
    // because the console answered.
    if (receiveBuffer[1] == kAccepted)
        firmwareVersion = withAcknowledgedVersion(firmwareVersion.load(), receiveBuffer);
    else if (receiveBuffer[1] == kError)
    {
        firmwareVersion = VersionRecord::unknown();
    }
    return true;
}

bool ConsoleProtocol::GetBootloaderInfo()
{
    const juce::uint8 command[kBootCommandBytes] = { 'I' };
    const juce::ScopedLock sl(ioLock);
    if (! sendBootCommand(command) || ! AwaitHidReport1('I'))
        return false;

    if (receiveBuffer[1] == kAccepted)
        bootloaderVersion = withAcknowledgedVersion(bootloaderVersion.load(), receiveBuffer);
    // Bytes 4..5 are read little-endian whatever the reply code: 0x40, 0x00 gives 64. uploadFonts
    // refuses to run while this is still 0.
    blockSize = juce::uint16(receiveBuffer[4] | receiveBuffer[5] << 8);
    return true;
}

bool ConsoleProtocol::ResetConsole(unsigned reason)
{
    debugPrint("Reset %u", reason);
    const juce::uint8 command[kBootCommandBytes] = { 'R' };
    // No reply is awaited, so true only means the command went out.
    if (sendBootCommand(command))
        return true;
    debugPrint("Reset failed");
    return false;
}

bool ConsoleProtocol::flashPages(std::atomic<int>& progress)
{
    size_t written = 0;
    size_t remaining = imageLength;
    const juce::uint8* position = imageData;
    bool ok = true;

    // Pages are numbered from 1 and sent little-endian in bytes 1..2 of the erase command. The
    // lock is taken per page, so other callers can reach the device between pages.
    for (unsigned page = 1; remaining != 0 && ok; ++page)
    {
        const juce::ScopedLock sl(ioLock);
        debugPrint("Erase page %u", page);
        const juce::uint8 erase[kBootCommandBytes] = { 'E', juce::uint8(page & 0xFF), juce::uint8(page >> 8) };
        const bool answered = sendBootCommand(erase) && AwaitHidReport1('E');

        if (answered && receiveBuffer[1] == kRefused)
        {
            debugPrint("Erase page %u - NAK", page);
            debugPrint("Erase failed");
            ok = false;
            break;
        }

        // The erase reply gives, in bytes 2..3, how many chunks this page takes.
        const int chunks = receiveBuffer[2] | receiveBuffer[3] << 8;
        // A page of no chunks would never move us on; treat it like a refused erase.
        if (! answered || receiveBuffer[1] != kAccepted || chunks == 0)
        {
            debugPrint("Erase failed");
            ok = false;
            break;
        }

        // A page that would run past the image's end is cut at the end.
        for (int chunk = 0; chunk < chunks && ok && remaining != 0; ++chunk)
        {
            const bool acknowledged = sendDataBlock(position, kImageChunkBytes) && AwaitHidReport1('P')
                                      && receiveBuffer[1] == kAccepted;
            if (! acknowledged)
            {
                debugPrint("Write failed");
                ok = false;
            }
            written += kImageChunkBytes;
            // Clamped so that a short last chunk brings remaining to 0 instead of wrapping: with
            // 100 bytes and 64-byte chunks, remaining goes 36 and then 0.
            remaining -= std::min(remaining, size_t(kImageChunkBytes));
            position += kImageChunkBytes;
            // The 64-bit product keeps written * 100 from overflowing for large images.
            progress = int(juce::uint64(written) * 100 / imageLength);
        }
    }
    return ok;
}

bool ConsoleProtocol::flashFirmware(std::atomic<int>& progress)
{
    if (imageData == nullptr || imageLength == 0)
        return false;

    // A failed connect still sets progress to 100, so anything waiting on it sees the operation
    // end.
    if (! connect(false))
    {
        progress = 100;
        return false;
    }

    const bool ok = flashPages(progress);
    progress = 100;
    return ok;
}

bool ConsoleProtocol::uploadFonts(std::atomic<int>& progress)
{
    const int size = blockSize.load();
    jassert(size != 0);
    progress = 0;
    // A font shorter than kFontHeaderBytes is refused before declareFontData is given it.
    if (size == 0 || fontData == nullptr || fontLength < size_t(kFontHeaderBytes))
        return false;

    {
        const juce::ScopedLock sl(ioLock);
        if (! device.isOpen() || ! declareFontData(fontData))
            return false;
    }

    // Rounded up: 1000 bytes in 64-byte blocks gives 16 blocks, the last one holding 40 bytes
    // followed by 24 zeros.
    const size_t count = (fontLength + size_t(size) - 1) / size_t(size);
    std::vector<juce::uint8> block(static_cast<size_t>(size));
    size_t remaining = fontLength;
    const juce::uint8* position = fontData;

    for (size_t i = 0; i < count; ++i)
    {
        const size_t take = std::min(remaining, size_t(size));
        std::memcpy(block.data(), position, take);
        std::memset(block.data() + take, 0, block.size() - take);

        {
            const juce::ScopedLock sl(ioLock);
            const bool acknowledged = sendDataBlock(block.data(), size) && AwaitHidReport1('P')
                                      && receiveBuffer[1] == kAccepted;
            if (! acknowledged)
            {
                debugPrint("Write failed");
                return false;
            }
        }

        // This counts the blocks before this one, so progress reaches 100 only on the line after
        // the loop.
        progress = int(juce::uint64(i) * 100 / count);
        remaining -= take;
        position += take;
    }

    progress = 100;
    return true;
}

bool ConsoleProtocol::isVersionOutdated(const VersionRecord& console, const VersionRecord& reference, bool betaBuild)
{
    // A console whose version is unknown is never reported as outdated.
    if (console.isUnknown())
        return false;

    const auto V = console.number();
    const auto E = reference.number();
    const auto X = console.extra;
    const auto Y = reference.extra;

    constexpr juce::uint32 kBetaSpecialCase = 0x020100; // 2.1.0
    // Only in a beta build with both at 2.1.0: the console is outdated when the reference carries
    // an extra number and the console carries none.
    if (betaBuild && V == kBetaSpecialCase && E == kBetaSpecialCase)
        return Y != 0 && X == 0;

    // Different version numbers are decided by their order alone; the extra numbers matter only
    // when the numbers are equal.
    if (V != E)
        return V < E;

    // With no reference extra, any console extra is outdated (2.1.0 extra 3 against 2.1.0).
    // Otherwise only a nonzero console extra below the reference's is (1 against 2), and extra 0
    // is not.
    if (Y == 0)
        return X != 0;
    return X != 0 && X < Y;
}

bool ConsoleProtocol::isFirmwareOutdated() const
{
    VersionRecord reference;
    if (imageData != nullptr)
    {
        reference = getImageVersion();
    }
    else
    {
        // With no image, the reference is 255.255.255 with no extra, so a known console version
        // that compares below it counts as outdated.
        reference.major = 0xFF;
        reference.minor = 0xFF;
        reference.patch = 0xFF;
        reference.extra = 0;
    }
    return isVersionOutdated(firmwareVersion.load(), reference, isBetaBuild());
}
