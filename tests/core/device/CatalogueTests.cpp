/*
 * Checks the protocol's pad, bank, sound, clock, effects, mode and status items against a virtual
 * console. Each fixture test runs a batch of calls through onWorker, folds their results into one
 * flag, and then compares what the protocol read back with the console's own state and its log of
 * requests. The tests also pin down the request layout (direction, category, command, parameters,
 * data) and show that nothing is written while the device is closed. They check how names cross
 * the console's 16-byte limit as UTF-8. The last test calls ConsoleNames directly, without a
 * console.
 */
#include "DeviceTestFixture.h"

#include "firmware/ConsoleNames.h"

#include <cstring>

TEST_F(DeviceTest, PadAndBankItemsRoundTrip)
{
    connectConsole();
    DiagnosticCapture diagnostics;
    juce::uint8 red = 0, green = 0, blue = 0;
    int mode = -1;
    bool looped = false;
    juce::String padName, bankName, longName;
    bool ok = true;

    // Because of &=, the remaining calls still run after a failure, and any single false clears
    // ok.
    onWorker([&]
             {
                 ok &= protocol().writePadColour(17, 0x12, 0x34, 0x56);
                 ok &= protocol().readPadColour(17, red, green, blue);
                 ok &= protocol().writePadPlayMode(17, 2);
                 ok &= protocol().readPadPlayMode(17, mode);
                 ok &= protocol().writePadLooped(17, true);
                 ok &= protocol().readPadLooped(17, looped);
                 ok &= protocol().writePadName(17, "Jingle");
                 ok &= protocol().readPadName(17, padName);
                 ok &= protocol().writeBankName(6, "Interviews");
                 ok &= protocol().readBankName(6, bankName);
                 // The console keeps longer names than it gives back.
                 ok &= protocol().writePadName(18, "A name of twenty chars");
                 // Names come back through a 16-byte field, so a 22-character name returns as its
                 // first 16 characters.
                 ok &= protocol().readPadName(18, longName);
             });

    EXPECT_TRUE(ok);
    // toOpaqueColour packs the three channels under an alpha of 0xFF, so 0x12, 0x34 and 0x56
    // become 0xFF123456.
    EXPECT_EQ(ConsoleProtocol::toOpaqueColour(red, green, blue), 0xFF123456u);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(looped);
    EXPECT_EQ(padName, "Jingle");
    EXPECT_EQ(bankName, "Interviews");
    EXPECT_EQ(longName, "A name of twenty");
    EXPECT_EQ(console->getPad(17).name, "Jingle");
    EXPECT_EQ(console->getBankName(6), "Interviews");
    // Every write except the colour is logged, each with a leading space. The pad name is logged
    // at its full 22 characters, so the cut happens only on the way back.
    EXPECT_EQ(diagnostics.get().joinIntoString("|"),
              " set pad mode - 2| set looped - 1| set pad name - Jingle| set bank name - Interviews"
              "| set pad name - A name of twenty chars");

    // The request that carried the colour: item 0, pad 17, red green blue.
    const auto requests = console->getRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].direction, 0);
    EXPECT_EQ(requests[0].category, 3);
    EXPECT_EQ(requests[0].command, 1);
    EXPECT_EQ(requests[0].parameters, (std::array<juce::uint8, 4> { 0, 17, 0, 0 }));
    // Red and blue sit at data[0] and data[2], with green between them.
    EXPECT_EQ(requests[0].data[0], 0x12);
    EXPECT_EQ(requests[0].data[2], 0x56);
}

TEST_F(DeviceTest, SoundItemsAndClearBankActOnTheConsole)
{
    connectConsole();
    VirtualConsole::Pad pad = console->getPad(9);
    pad.channels = 2;
    pad.frames = 300;
    pad.flag = 1;
    console->setPad(9, pad);

    juce::uint32 size = 0, byteCount = 0, crc = 0, freeBefore = 0, freeAfter = 0;
    int channels = -1, flag = -1, channelsAfter = -1;
    juce::String nameAfter;
    bool ok = true;
    onWorker([&]
             {
                 ok &= protocol().readPadSoundSize(9, size);
                 ok &= protocol().readPadSoundByteCount(9, byteCount);
                 ok &= protocol().readPadSoundCrc(9, crc);
                 ok &= protocol().readPadSoundInfo(9, channels, flag);
                 ok &= protocol().readFreeMemory(freeBefore);
                 ok &= protocol().clearBank(1);
                 ok &= protocol().readPadSoundInfo(9, channelsAfter, flag);
                 ok &= protocol().readPadName(9, nameAfter);
                 ok &= protocol().readFreeMemory(freeAfter);
             });
    EXPECT_TRUE(ok);
    // 300 frames of 2 channels come to 1200 bytes, two per sample.
    EXPECT_EQ(size, 1200u);
    EXPECT_EQ(byteCount, 1200u);
    // The virtual console's sound data is zeros, so its CRC is that of 1200 zero bytes.
    EXPECT_EQ(crc, virtualConsoleCrc32(std::vector<juce::uint8>(1200, 0).data(), 1200));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(freeBefore, VirtualConsole::kStoreBytes - 1200);
    // Clearing bank 1 empties pad 9, its name included, and gives its 1200 bytes back to the
    // store.
    EXPECT_EQ(channelsAfter, 0);
    EXPECT_EQ(nameAfter, "");
    EXPECT_EQ(freeAfter, VirtualConsole::kStoreBytes);

    // Clearing a pad is a declaration of nothing.
    pad.channels = 1;
    console->setPad(20, pad);
    // Zero channels and zero frames with an empty name leave the pad with no sound.
    onWorker([&] { ok = protocol().declarePadSound(20, 0, 0, {}) && protocol().readPadSoundInfo(20, channels, flag); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(channels, 0);
}

TEST_F(DeviceTest, ClockEffectsModesAndStatusTravelAsTheConsoleExpects)
{
    connectConsole();
    console->setAudioPlaying(true);
    std::array<juce::uint8, 48> block {}, readBack {};
    // Fills the block with 200 down to 153, so a reversed or shifted block would not match.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = juce::uint8(200 - i);
    std::array<juce::int16, 5> meters {};
    juce::uint8 status = 0xFF;
    int indicator = -1;
    bool ok = true;

    onWorker([&]
             {
                 // juce::Time counts months from zero, so the 1 here is February, which getClock
                 // reports as month 2.
                 ok &= protocol().writeClock(juce::Time(2025, 1, 3, 9, 5, 7, 0, true));
                 ok &= protocol().writeEffectsBlock(4, block);
                 ok &= protocol().readEffectsBlock(4, readBack, meters);
                 ok &= protocol().enterPodcastTransferMode();
                 ok &= protocol().setEffectsEditMode(true);
                 ok &= protocol().readStatus(status); // edit mode on, soundboard untouched so far
             });
    EXPECT_TRUE(ok);

    const auto requests = console->getRequests();
    ASSERT_GE(requests.size(), 5u);
    const std::array<juce::uint8, 7> clockBytes = { 0x09, 0x05, 0x07, 0x03, 0x02, 0xE9, 0x07 };
    // The year is the last two bytes, low byte first: 2025 is 0x07E9.
    EXPECT_TRUE(std::equal(clockBytes.begin(), clockBytes.end(), requests[0].data.begin()));
    EXPECT_EQ(requests[1].parameters[0], ConsoleProtocol::itemEffectsBlock);
    // Effects block 4 goes out as 8 in the item's second parameter, both when writing and when
    // reading.
    EXPECT_EQ(requests[1].parameters[1], 8);
    EXPECT_EQ(requests[2].parameters[1], 8);
    EXPECT_EQ(readBack, block);
    EXPECT_EQ(console->getEffectsBlock(8), block);
    EXPECT_EQ(meters, console->lastMetersSent(8)) << "the meters are the five fields the console sent";
    EXPECT_GT(meters[0], -1000) << "meters move while audio plays";
    EXPECT_EQ(requests[3].category, 1);
    EXPECT_EQ(requests[3].command, 5);
    EXPECT_TRUE(console->isInPodcastTransferMode());
    EXPECT_EQ(requests[4].command, 7);
    EXPECT_EQ(requests[4].parameters[0], 1);
    // Only the edit-mode bit is set: nothing has changed on the panel and the console is not busy
    // yet.
    EXPECT_EQ(status, ConsoleProtocol::statusEffectsEditMode);

    const auto clock = console->getClock();
    EXPECT_EQ(clock.year, 2025);
    EXPECT_EQ(clock.month, 2);

    // Bits 1 and 2: a change made on the console's own panel while it is busy.
    onWorker([&] { ok = protocol().setEffectsEditMode(false) && protocol().leavePodcastTransferMode(); });
    console->setBankName(0, "Changed on the panel");
    console->setBusy(true);
    console->setBankIndicator(7);
    juce::uint8 again = 0xFF;
    // Reading the status twice shows value 2, the changed bit, cleared by the first read, while
    // value 4, busy, stays set.
    onWorker([&] { ok = protocol().readStatus(status) && protocol().readStatus(again) && protocol().readBankIndicator(indicator); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(again, 4) << "the changed bit is reported once";
    EXPECT_EQ(indicator, 7);
    EXPECT_FALSE(console->isInPodcastTransferMode());
}

TEST_F(DeviceTest, WithTheDeviceClosedNoOperationWritesAReport)
{
    // The console is plugged in but never connected, so the protocol has no open device.
    console->plugIn();
    ASSERT_FALSE(protocol().isOpen());
    std::array<juce::uint8, 48> block {};
    std::array<juce::int16, 5> meters {};
    juce::uint8 r, g, b, status;
    int i1, i2;
    bool flag;
    juce::uint32 value;
    juce::String text;
    bool any = false;

    onWorker([&]
             {
                 auto& p = protocol();
                 // || stops at the first true, so any call that succeeds would leave any set. With
                 // the device closed, every call is expected to fail, so every one of them runs.
                 any |= p.readPadColour(0, r, g, b) || p.writePadColour(0, 1, 2, 3);
                 any |= p.readPadPlayMode(0, i1) || p.writePadPlayMode(0, 1);
                 any |= p.readPadLooped(0, flag) || p.writePadLooped(0, true);
                 any |= p.readPadName(0, text) || p.writePadName(0, "x");
                 any |= p.readBankName(0, text) || p.writeBankName(0, "x");
                 any |= p.declarePadSound(0, 1, 1, "t") || p.clearBank(0);
                 any |= p.readPadSoundSize(0, value) || p.readPadSoundCrc(0, value);
                 any |= p.readPadSoundByteCount(0, value) || p.readPadSoundInfo(0, i1, i2);
                 any |= p.readFreeMemory(value) || p.readBankIndicator(i1) || p.readStatus(status);
                 any |= p.readSettingsSize(value) || p.startSettingsReadout() || p.startSettingsWrite();
                 any |= p.startSoundReadout() || p.endSoundReadout() || p.writeClock(juce::Time::getCurrentTime());
                 any |= p.readEffectsBlock(0, block, meters) || p.writeEffectsBlock(0, block);
                 any |= p.enterPodcastTransferMode() || p.leavePodcastTransferMode() || p.setEffectsEditMode(true);
             });
    EXPECT_FALSE(any);
    // No host write at all: each call is turned away before any report goes out.
    EXPECT_EQ(console->getHostWriteCount(), 0);
}

TEST_F(DeviceTest, NamesTravelAsUtf8AndComeBackWhole)
{
    connectConsole();
    const juce::String japanese = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0");
    const juce::String greek = juce::CharPointer_UTF8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac");
    const juce::String coffee = juce::CharPointer_UTF8("Gr\xc3\xb6\xc3\x9f" "e \xe2\x98\x95");
    // 21 bytes: seven characters of three, the sixth cut by the console's 16 bytes.
    const juce::String longName = juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0\xe3\x81\xa7\xe3\x81\x99");
    ASSERT_EQ(longName.getNumBytesAsUTF8(), 21u);

    juce::String readJapanese, readGreek, readCoffee, readLongName, readLatin1, readBroken, readEndsInHalf;
    bool ok = true;
    onWorker([&] {
        ok &= protocol().writePadName(1, japanese);
        ok &= protocol().writePadName(2, greek);
        ok &= protocol().writeBankName(3, coffee);
        ok &= protocol().writeBankName(4, longName);
        ok &= protocol().readPadName(1, readJapanese);
        ok &= protocol().readPadName(2, readGreek);
        ok &= protocol().readBankName(3, readCoffee);
        ok &= protocol().readBankName(4, readLongName);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(console->getPadNameBytes(1), japanese.toStdString()) << "the name's UTF-8 bytes reach the console";
    EXPECT_EQ(console->getBankNameBytes(4), longName.toStdString()) << "the whole name is sent; the console cuts it";
    EXPECT_EQ(readJapanese, japanese);
    EXPECT_EQ(readGreek, greek);
    EXPECT_EQ(readCoffee, coffee);
    // Read back, the 16 bytes hold five whole three-byte characters and one lone byte. That byte
    // is dropped, leaving 15.
    EXPECT_EQ(readLongName, juce::String(juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0")))
        << "a character cut by the 16-byte limit is dropped";

    // Names older software wrote as Latin-1 are no UTF-8 and read as Latin-1.
    console->setPadNameBytes(5, "Gr\xf6\xdf" "e");
    console->setPadNameBytes(6, "Caf\xc3(\xa9");         // a lead byte without its continuation
    console->setPadNameBytes(7, "Ol\xc3");               // ends in half a character before its terminator
    onWorker([&] {
        ok &= protocol().readPadName(5, readLatin1);
        ok &= protocol().readPadName(6, readBroken);
        ok &= protocol().readPadName(7, readEndsInHalf);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(readLatin1, juce::String(juce::CharPointer_UTF8("Gr\xc3\xb6\xc3\x9f" "e")));
    // One bad sequence makes the whole name Latin-1, so even the 0xC3 in front is re-encoded.
    EXPECT_EQ(readBroken, juce::String(juce::CharPointer_UTF8("Caf\xc3\x83(\xc2\xa9")));
    // A name that ends in half a character before its terminator is read as Latin-1. A cut at the
    // full 16 bytes is dropped instead, as the next test shows.
    EXPECT_EQ(readEndsInHalf, juce::String(juce::CharPointer_UTF8("Ol\xc3\x83")));
}

TEST(ConsoleNames, EncodingCutsAtWholeCharactersAndDecodingIsStrict)
{
    // A block too small for the name: cut before the character that does not fit, terminator kept.
    juce::uint8 block[8];
    // Two ASCII bytes plus one three-byte character fill 5 bytes. The second character would need
    // bytes 5 to 7 and leave no room for a terminator in 8, so it is left out.
    ConsoleNames::encode(juce::CharPointer_UTF8("ab\xe2\x98\x95\xe2\x98\x95"), block, sizeof(block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block)), "ab\xe2\x98\x95");
    // The last byte of the block is zero as well, not just the one after the name.
    EXPECT_EQ(block[7], 0);

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };
    // A partial character is dropped only when the name fills all 16 bytes. Overlong forms,
    // surrogates and lone continuation bytes make decode fall back to Latin-1 for the whole name.
    const Case cases[] = {
        { "ascii", "Intro", "Intro" },
        { "sixteen full bytes", "Sixteen bytes ok", "Sixteen bytes ok" },
        { "two-byte character cut", "123456789012345\xc3", "123456789012345" },
        { "four-byte character cut", "1234567890123\xf0\x9f\x8e", "1234567890123" },
        { "overlong slash", "a\xc0\xaf", juce::String(juce::CharPointer_UTF8("a\xc3\x80\xc2\xaf")) },
        { "surrogate", "a\xed\xa0\x80", juce::String(juce::CharPointer_UTF8("a\xc3\xad\xc2\xa0\xc2\x80")) },
        { "lone continuation", "\x80z", juce::String(juce::CharPointer_UTF8("\xc2\x80z")) },
    };
    for (const auto& c : cases)
    {
        // Zero-filled, so the bytes after each case's data act as its terminator and decode never
        // reads beyond kNameBytes.
        juce::uint8 reply[64] {};
        std::memcpy(reply, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ConsoleNames::decode(reply, ConsoleNames::kNameBytes), c.expected) << c.what;
    }
}
