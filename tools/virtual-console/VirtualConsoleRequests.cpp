// The normal identities' requests: headers, reads, writes and the data blocks after them.

#include "VirtualConsole.h"
#include "VirtualConsoleWire.h"

#include <utility>

using namespace VirtualConsoleWire;

// connectionWrite never passes an empty report, so the id byte exists. The bootloader identity
// answers only boot commands and image chunks, and short reports of either kind are ignored.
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

    // Normal identities take request reports, data blocks and the 'R' boot command, which drops
    // back into the bootloader; anything else is ignored.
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

// Routes a request report: the data of a pending write, a header, or else a stray counted in
// badMagic.
void VirtualConsole::handleRequestReport(const juce::uint8* payload)
{
    // A new header while a data block is expected means the host gave up on the
    // last request and started over; the console follows it.
    if (receiving == Receiving::writeData && getUint32(payload) != kMagic)
    {
        // A non-magic report while a write waits is that write's data. Its kRequestBytes become
        // pendingWrite.data, the write is recorded and applied, and an all-zero reply confirms it.
        receiving = Receiving::nothing;
        std::memcpy(pendingWrite.data.data(), payload, kRequestBytes);
        recordLocked(pendingWrite);
        handleWrite(pendingWrite);
        // A bank clear (category 3, item 18) gets its reply delayed by clearReplyDelayMs on each
        // such write.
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

// Header layout: bytes 0 to 3 are the magic, 4 the direction, 5 the category, 6 and 7 the command
// little-endian, and 8 to 11 four one-byte parameters. Direction 1 reads; any other value is a
// write.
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
        // A read drops any unfinished write state. It is answered at once unless handleRead queued
        // its own reply.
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

// Fills reply for category 3, command 1, with parameters[0] naming the item and parameters[1] a
// pad, bank or channel. Other requests, unknown items and pad items with an out-of-range index get
// all-zero replies. Returns true only when it has already queued the reply itself.
bool VirtualConsole::handleRead(const Request& request, juce::uint8* reply)
{
    if (request.category != 3 || request.command != 1)
        return false;

    const int item = request.parameters[0];
    const int index = request.parameters[1];
    const bool padIndex = index >= 0 && index < kPads;
    // An out-of-range index binds pad 0 so the reference is valid; every pad item checks padIndex
    // before reading it.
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
        // Items 7 and 9 both report the sound size in bytes. Item 9 also picks the pad that item
        // 14 streams, or none for a bad index.
        case 7:
        case 9:
            if (padIndex)
                putUint32(reply, juce::uint32(pad.samples.size()));
            if (item == 9)
                readoutPad = padIndex ? index : -1;
            break;
        case 8: putUint32(reply, storeCapacity - std::min(storeCapacity, usedBytesLocked())); break;
        case 12: reply[0] = juce::uint8(bankIndicator); break;
        // A pad without channels reports 0 instead of a CRC.
        case 13:
            if (padIndex)
                putUint32(reply, pad.channels == 0 ? 0 : virtualConsoleCrc32(pad.samples.data(), pad.samples.size()));
            break;
        // Without an item 9 first, item 14 gets an all-zero reply. After one, blocks are
        // kBlockBytes each with the last zero-padded, so 2.5 blocks of sound go out as 3, and the
        // selection is used up.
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
        // The settings image goes out in one block after the reply, so it must fit kBlockBytes.
        case 20:
        {
            pushReply(reply);
            juce::uint8 block[kBlockBytes] {};
            std::memcpy(block, settingsImage.data(), settingsImage.size());
            pushReport(reportConsoleBlock, block, sizeof(block));
            return true;
        }
        // Returns the channel's 48-byte effects block with the meter fields written from byte 48
        // on; an unknown channel gets zeros.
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
        // Bit 0 is effects edit mode, bit 1 soundboard changed and bit 2 busy. Edit mode on with a
        // change pending reads 3, then 1 on the next read.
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

// Applies a write once its data has arrived. Category 1 switches modes; category 3 command 1 sets
// the item in parameters[0] for the pad, bank or channel in parameters[1]; everything else is
// accepted and ignored.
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
                // Names are taken from the first 63 data bytes.
                padNames[size_t(index)] = bytesFrom(data, 63);
                soundboardChangedLocked();
            }
            break;
        // A sound header: channels come from parameters[2], the frame count from data bytes 0 to 3
        // and a 12-byte tag after it. The old sound is dropped first; zero channels or frames
        // leaves the pad empty and expects no audio.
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
                // Samples are 16-bit, so 1000 stereo frames expect 4000 bytes. The buffer is
                // zeroed first, so a short transfer leaves zeros at the end.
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
        // Bank n owns pads 8n to 8n+7, so clearing bank 2 empties pads 16 to 23; colours and play
        // modes stay.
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
        // The settings themselves come in the next data block.
        case 20: receiving = Receiving::settings; break;
        case 21:
            clock.hour = data[0];
            clock.minute = data[1];
            clock.second = data[2];
            clock.day = data[3];
            clock.month = data[4];
            // The year is little-endian in bytes 5 and 6.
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
        // Font upload: the data starts with the header, whose first four bytes give the total
        // length including that header; finishFontsLocked checks the rest at the end.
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

// Takes the data blocks that follow a sound, settings or font write. With nothing pending they are
// dropped unanswered.
void VirtualConsole::handleDataBlock(const juce::uint8* payload, std::size_t length)
{
    switch (receiving)
    {
        case Receiving::sound:
        {
            auto& pad = pads[size_t(soundPad)];
            // Each block adds up to kBlockBytes, never past the expected size; extra bytes in the
            // last block are ignored, and every block is answered.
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
            // Any settings-ack delay is used once, on this reply.
            lateReplyMs = std::exchange(settingsAckDelayMs, 0);
            juce::uint8 reply[kRequestBytes] {};
            pushReply(reply);
            break;
        }
        case Receiving::fonts:
        {
            // Font blocks count up to blockSize, the size the bootloader announces. 1000 expected
            // bytes in 256-byte blocks take three full blocks and 232 bytes of the fourth.
            const auto take = std::min<std::size_t>(std::min<std::size_t>(length, blockSize), fontExpected - fontReceived.size());
            fontReceived.insert(fontReceived.end(), payload, payload + take);
            if (fontReceived.size() >= fontExpected)
            {
                // The final block is kept as sent, up to blockSize, including bytes beyond the
                // expected length.
                lastFontBlock.assign(payload, payload + std::min<std::size_t>(length, blockSize));
                receiving = Receiving::nothing;
                finishFontsLocked();
                // Only the last block's ack carries the verdict, 'A' when the checks pass and 'E'
                // otherwise; every earlier block gets 'A'.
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
