// Block transfers of ConsoleProtocol: sounds both ways and the settings image.

#include "diagnostics/DebugPrint.h"
#include "firmware/SoundSource.h"
#include "firmware/bellhaven.h"
#include "filesystem/CWaveFile.h"
#include "storage/FileReplacement.h"

#include <cstring>

namespace
{
constexpr juce::uint8 kSettingsHeader[ConsoleProtocol::kSettingsHeaderBytes] = {
    'M', 'V', 'X', '_', 'S', 'E', 'T', '[', 'v', '1', '.', '0', '.', '0', ']', 0
};

bool shouldStop()
{
    return juce::Thread::currentThreadShouldExit();
}
} // namespace

const juce::uint8* ConsoleProtocol::settingsFileHeader() { return kSettingsHeader; }

int ConsoleProtocol::sendSound(SoundSource& source, int pad, const juce::String& tag, const Progress& progress,
                               SentSound& sent)
{
    sent = {};
    if (! source.open() || source.getSampleRate() <= 0)
        return sendSourceUnreadable;

    // A console that does not answer is not a full one: say the transfer failed.
    juce::uint32 freeBytes = 0, padBytes = 0;
    if (! readFreeMemory(freeBytes))
        return sendWriteFailed;
    if (! readPadSoundSize(pad, padBytes))
        padBytes = 0;

    const int channels = juce::jmin(source.getNumChannels(), 2);
    if (channels <= 0)
        return sendSourceUnreadable;
    const auto frames = juce::int64(double(source.getLengthInFrames()) * kSoundRate / source.getSampleRate());
    const auto bytes = frames * channels * 2;
    if (juce::int64(freeBytes) + juce::int64(padBytes) < bytes || frames > juce::int64(0xFFFFFFFFu))
        return sendNoMemory;

    if (! declarePadSound(pad, channels, juce::uint32(frames), tag))
        return sendWriteFailed;

    const int framesPerBlock = kBlockBytes / (channels * 2);
    juce::int64 remaining = frames;
    juce::uint8 block[kBlockBytes];
    juce::uint8 reply[kRequestBytes];

    while (remaining > 0)
    {
        const int count = int(juce::jmin(juce::int64(framesPerBlock), remaining));
        std::memset(block, 0, sizeof(block));
        if (! source.readFrames(frames - remaining, count, channels, reinterpret_cast<juce::int16*>(block)))
            return sendSourceUnreadable;

        {
            const juce::ScopedLock sl(ioLock);
            if (! sendDataBlock(block, kBlockBytes))
            {
                debugPrint("Write failed");
                return sendWriteFailed;
            }
            AwaitHidReport4(reply);
        }

        remaining -= count;
        if (progress)
            progress(int(100 - remaining * 100 / frames));
        if (shouldStop())
            return sendCancelled;
    }

    readPadSoundCrc(pad, sent.crc);
    readPadSoundSize(pad, sent.size);
    return sendDone;
}

bool ConsoleProtocol::fetchSound(int pad, const juce::File& targetFile, const Progress& progress)
{
    int channels = 0, flag = 0;
    if (! readPadSoundInfo(pad, channels, flag) || channels == 0)
        return false;

    juce::uint32 total = 0;
    if (! readPadSoundByteCount(pad, total) || total == 0)
        return false;

    // The RIFF writer wants an existing, empty file.
    if (! targetFile.deleteFile() || ! targetFile.create())
        return false;
    auto writer = std::make_unique<CWaveFile>(targetFile.getFullPathName(), FourCC::riff, juce::uint32(kSoundRate),
                                              juce::uint16(channels), juce::uint16(16));
    if (writer->GetOpenResult() != RiffResults::success || writer->CreateChunk(FourCC::data) != RiffResults::success)
    {
        writer.reset();
        targetFile.deleteFile();
        return false;
    }

    // A download that does not finish leaves no half-written file behind.
    auto fail = [&writer, &targetFile]
    {
        writer.reset();
        targetFile.deleteFile();
        return false;
    };

    if (! startSoundReadout())
        return fail();

    const juce::uint32 count = (total + kBlockBytes - 1) / kBlockBytes;
    juce::uint32 remaining = total;
    juce::uint8 block[kBlockBytes];

    for (juce::uint32 i = 0; i < count; ++i)
    {
        bool received;
        {
            const juce::ScopedLock sl(ioLock);
            received = AwaitHidReport3(block);
        }
        if (! received || ! writer->Write(block, juce::jmin(remaining, juce::uint32(kBlockBytes))))
            return fail();

        if (progress)
            progress(int(juce::uint64(i) * 100 / count));
        remaining -= juce::jmin(remaining, juce::uint32(kBlockBytes));

        if (shouldStop())
            return fail();
    }

    // Closing the data chunk pads an odd byte count and patches the sizes; a
    // file whose header or last blocks did not reach the disk is no sound.
    writer->CloseChunk();
    writer->Close();
    if (writer->WriteFailed())
        return fail();
    writer.reset();
    return targetFile.getSize() >= juce::int64(44) + juce::int64(total);
}

bool ConsoleProtocol::readSettingsImage(const juce::File& targetFile)
{
    juce::uint32 size = 0;
    if (! readSettingsSize(size) || size == 0 || size > juce::uint32(kBlockBytes))
        return false;

    juce::uint8 block[kBlockBytes];
    {
        const juce::ScopedLock sl(ioLock);
        if (! startSettingsReadout() || ! AwaitHidReport3(block))
            return false;
    }

    // An older settings file of the same name stays until the new one is safely written.
    return FileReplacement::replace(targetFile, [&block, size](juce::OutputStream& out) {
        return out.write(kSettingsHeader, sizeof(kSettingsHeader)) && out.write(block, size);
    });
}

bool ConsoleProtocol::writeSettingsImage(const juce::File& sourceFile)
{
    juce::uint32 size = 0;
    if (! readSettingsSize(size) || size != juce::uint32(kSettingsImageBytes))
        return false;

    // The file is checked before the console is told to expect an image, so a
    // bad file never leaves it waiting for one.
    juce::uint8 block[kBlockBytes] {};
    {
        juce::FileInputStream in(sourceFile);
        juce::uint8 header[kSettingsHeaderBytes] {};
        if (! in.openedOk() || in.read(header, kSettingsHeaderBytes) != kSettingsHeaderBytes
            || std::memcmp(header, kSettingsHeader, sizeof(header)) != 0)
            return false;
        // A short or an oversized body is not an image this console wrote.
        if (in.getTotalLength() != kSettingsHeaderBytes + kSettingsImageBytes
            || in.read(block, kSettingsImageBytes) != kSettingsImageBytes)
            return false;
    }

    const juce::ScopedLock sl(ioLock);
    if (! startSettingsWrite() || ! sendDataBlock(block, kBlockBytes))
        return false;
    juce::uint8 reply[kRequestBytes];
    return AwaitHidReport4(reply);
}
