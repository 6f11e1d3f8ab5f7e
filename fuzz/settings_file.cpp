// Device settings files come from disk and go to the console as they are: any
// file must either be refused before the console is told to expect an image,
// or be exactly the header and a 1024-byte image, which the console then holds.

#include "FuzzSupport.h"

#include "VirtualConsole.h"

#include "firmware/ConsoleIds.h"
#include "firmware/HidTransport.h"
#include "firmware/bellhaven.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// One virtual console on the cable for the whole run, opened as the device thread would.
struct Stack
{
    Stack()
    {
        HidTransport::setBackend(console);
        console->recordRequests(true);
        console->plugIn();
        openHidDevice(ConsoleIds::kFirstProductId, protocol.device, true);
        if (! protocol.device.isOpen())
            std::abort();
    }

    std::shared_ptr<VirtualConsole> console = std::make_shared<VirtualConsole>();
    ConsoleProtocol protocol;
};

Stack& stack()
{
    static Stack instance;
    return instance;
}

bool settingsWriteStarted(const VirtualConsole& console)
{
    const auto requests = console.getRequests();
    return std::any_of(requests.begin(), requests.end(), [](const auto& r) {
        return r.parameters[0] == ConsoleProtocol::itemSettingsTransfer && r.direction == 0;
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& s = stack();
    const auto file = FuzzSupport::scratchFolder().getChildFile("input.mvxsettings");
    if (! FuzzSupport::writeInput(file, data, size))
        std::abort();

    const auto before = s.console->getSettingsImage();
    s.console->clearRequests();
    const bool ok = s.protocol.writeSettingsImage(file);

    constexpr auto headerBytes = std::size_t(ConsoleProtocol::kSettingsHeaderBytes);
    constexpr auto imageBytes = std::size_t(ConsoleProtocol::kSettingsImageBytes);
    const bool isImage = size == headerBytes + imageBytes
                      && std::memcmp(data, ConsoleProtocol::settingsFileHeader(), headerBytes) == 0;
    if (ok != isImage)
        std::abort();

    const auto after = s.console->getSettingsImage();
    if (ok && ! std::equal(after.begin(), after.end(), data + headerBytes, data + size))
        std::abort(); // the console holds other bytes than the file's
    if (! ok && (after != before || settingsWriteStarted(*s.console)))
        std::abort(); // a refused file reached the console
    return 0;
}
