// The bootloader: its commands, the flashed image, and the font data.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

using namespace VirtualConsoleWire;

// Answers bootloader commands by the letter in payload[0]. Each answer goes out as an ack carrying
// the same letter, and an unknown letter gets no answer at all.
void VirtualConsole::handleBootCommand(const juce::uint8* payload)
{
    switch (payload[0])
    {
        case 'V':
            // A release travels as two bytes: the low byte, then bits 8 to 11. So release 0x0123
            // is sent as 0x23, 0x01, and 'E' means no valid firmware is present.
            if (firmwareValid)
                pushAck('V', 'A', { juce::uint8((firmwareRelease >> 4 & 0xF) << 4 | (firmwareRelease & 0xF)),
                                    juce::uint8(firmwareRelease >> 8 & 0xF) });
            else
                pushAck('V', 'E');
            break;
        case 'I':
            // After the release comes blockSize, little-endian: 256 goes out as 0x00, 0x01.
            pushAck('I', 'A', { juce::uint8((bootloaderRelease >> 4 & 0xF) << 4 | (bootloaderRelease & 0xF)),
                                juce::uint8(bootloaderRelease >> 8 & 0xF), juce::uint8(blockSize & 0xFF),
                                juce::uint8(blockSize >> 8) });
            break;
        case 'E':
        {
            // Pages are numbered from 1, little-endian in payload bytes 1 and 2. Page 0 or below,
            // and the page a test refused, are answered 'N' and change nothing.
            const int page = payload[1] | payload[2] << 8;
            if (page == refusedPage || page < 1)
            {
                pushAck('E', 'N');
                break;
            }
            // Any accepted erase marks the firmware invalid and restarts the chunk count for this
            // page, so the following image chunks land in it. The page stays incomplete until all
            // its chunks arrive again.
            firmwareValid = false;
            currentPage = page;
            chunksExpected = chunksPerPage;
            chunkIndex = 0;
            pagesErased.insert(page);
            pagesComplete.erase(page);
            // Page p covers bytes (p-1)*pageBytes up to p*pageBytes: with 4 chunks of 64 bytes,
            // page 3 is bytes 512 to 767. A page starting past the image end is still acknowledged
            // but fills nothing, and the last page is cut at the end.
            const auto pageBytes = size_t(chunksPerPage) * kChunkBytes;
            const auto start = size_t(page - 1) * pageBytes;
            if (start < flashImage.size())
                std::fill(flashImage.begin() + long(start),
                          flashImage.begin() + long(std::min(flashImage.size(), start + pageBytes)), 0xFF);
            // The ack tells the host how many chunks the page takes, little-endian.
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
            // A complete image boots the normal identity, using the first-boot delay when one is
            // set and also passing bootloaderLingerMs. Otherwise the console comes back as the
            // bootloader after rebootDelayMs.
            if (complete)
                reboot(normalIdentity, firstBootDelayMs > 0 ? firstBootDelayMs : rebootDelayMs, bootloaderLingerMs);
            else
                reboot(Identity::bootloader, rebootDelayMs);
            break;
        }
        default: break;
    }
}

// Stores one kChunkBytes chunk in the next slot of the page last erased. Chunks count only after
// an 'E' and only up to chunksPerPage per erase; anything else is answered 'P','E'.
void VirtualConsole::handleImageChunk(const juce::uint8* payload)
{
    if (currentPage == 0 || chunkIndex >= chunksExpected)
    {
        pushAck('P', 'E');
        return;
    }
    // Example: with chunksPerPage 4, page 2 and chunk index 1, the chunk sits (1*4+1) chunks in,
    // at offset 5*kChunkBytes.
    const auto offset = (size_t(currentPage - 1) * size_t(chunksPerPage) + size_t(chunkIndex)) * kChunkBytes;
    // A chunk past the image end is still acknowledged and counted, but not stored.
    if (offset + kChunkBytes <= flashImage.size())
        std::memcpy(flashImage.data() + offset, payload, kChunkBytes);
    ++chunkIndex;
    ++chunksReceived;
    // A page becomes complete only on its last chunk, which is what allPagesWrittenLocked checks.
    if (chunkIndex == chunksExpected)
        pagesComplete.insert(currentPage);
    pushAck('P', 'A');
}

// Checks that every page covering kFlashBytes is complete. The page count rounds up, so 1000 flash
// bytes in 256-byte pages need pages 1 to 4; pages beyond that range do not matter.
bool VirtualConsole::allPagesWrittenLocked() const
{
    const int pageBytes = chunksPerPage * kChunkBytes;
    const int pages = (kFlashBytes + pageBytes - 1) / pageBytes;
    for (int p = 1; p <= pages; ++p)
        if (pagesComplete.count(p) == 0)
            return false;
    return true;
}

// Sets fontsOk only when all of these hold: the received data begins with the announced header;
// header bytes 4 to 7 give kFontHeaderBytes; bytes 8 to 11 give the announced total minus the
// header; and the CRC-32 in bytes 12 to 15 matches everything received after the header.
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

// Read by every later erase, every chunk offset and allPagesWrittenLocked.
void VirtualConsole::setChunksPerPage(int chunks)
{
    std::lock_guard<std::mutex> guard(lock);
    chunksPerPage = chunks;
}

// Returns a copy taken under the lock, so the caller can inspect it while flashing continues.
std::vector<juce::uint8> VirtualConsole::getFlashedImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return flashImage;
}

// Counts the entries in pagesErased; erases add to it, and nothing in these files removes any.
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
