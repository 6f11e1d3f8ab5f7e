// Whatever the cable delivers: every report the protocol reads comes from the
// fuzzer's bytes, and every everyday read, the block transfers and the
// settings image are run against them.

#include "firmware/bellhaven.h"

#include <cstring>
#include <memory>

namespace
{
// Input: a sequence of reports, each one byte of identifier, one byte of
// length (times 16, up to 2048) and that many payload bytes. Writes succeed.
class FuzzedCable : public HidConnection
{
public:
    FuzzedCable(const std::uint8_t* data, std::size_t size) : next(data), end(data + size) {}

    int write(const std::uint8_t*, std::size_t length, int) override { return int(length); }

    int read(std::uint8_t* buffer, std::size_t capacity, int) override
    {
        if (end - next < 2)
            return -1; // gone: the protocol stops waiting at once
        const std::uint8_t id = next[0];
        std::size_t length = std::size_t(next[1]) * 16;
        next += 2;
        length = std::min({ length, std::size_t(end - next), capacity - 1 });
        buffer[0] = id;
        std::memcpy(buffer + 1, next, length);
        next += length;
        return int(length + 1);
    }

    std::vector<std::uint8_t> reportDescriptor() override { return {}; }

private:
    const std::uint8_t* next;
    const std::uint8_t* end;
};

const juce::File& scratchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::createTempFile("moravox-fuzz");
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ConsoleProtocol protocol;
    protocol.device.connection = std::make_unique<FuzzedCable>(data, size);
    protocol.device.outputReportLength = 65;
    protocol.device.inputReportLength = 2049;

    int number = 0;
    juce::uint8 bits = 0, red = 0, green = 0, blue = 0;
    juce::uint32 bytes = 0;
    bool flag = false;
    juce::String text;
    std::array<juce::uint8, ConsoleProtocol::kEffectsBlockBytes> block {};
    std::array<juce::int16, ConsoleProtocol::kMeterCount> meters {};

    protocol.readBankIndicator(number);
    protocol.readStatus(bits);
    protocol.readPadName(3, text);
    protocol.readBankName(1, text);
    protocol.readPadColour(3, red, green, blue);
    protocol.readPadPlayMode(3, number);
    protocol.readPadLooped(3, flag);
    protocol.readPadSoundInfo(3, number, number);
    protocol.readPadSoundSize(3, bytes);
    protocol.readPadSoundCrc(3, bytes);
    protocol.readFreeMemory(bytes);
    protocol.readSettingsSize(bytes);
    protocol.readEffectsBlock(4, block, meters);

    const auto sound = scratchFolder().getChildFile("sound.wav");
    protocol.fetchSound(3, sound, {});
    sound.deleteFile();
    const auto settings = scratchFolder().getChildFile("settings.mvxsettings");
    protocol.readSettingsImage(settings);
    settings.deleteFile();
    return 0;
}
