// Pad and bank names as the console returns them: any bytes, up to its
// 16-byte limit, read as UTF-8 or else as Latin-1. What is read must be text
// every part of the application can hold: valid UTF-8 and UTF-16, at most 16
// bytes again when written back to the console, the same name when read back,
// and the same name after a show tree or cache index holding it is saved and
// loaded.

#include "FuzzSupport.h"

#include "firmware/ConsoleNames.h"
#include "storage/UntrustedXml.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
bool isText(const juce::String& name)
{
    const auto* utf8 = name.toRawUTF8();
    const auto bytes = std::strlen(utf8);
    if (bytes != name.getNumBytesAsUTF8() || ! FuzzSupport::isValidUtf8(reinterpret_cast<const std::uint8_t*>(utf8), bytes))
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p > 0x10FFFF || (*p >= 0xD800 && *p <= 0xDFFF))
            return false;
    return juce::String(name.toUTF16()) == name;
}

// The name written into a request and read back as the console keeps it.
juce::String throughConsole(const juce::String& name)
{
    std::vector<juce::uint8> block(ConsoleNames::kNameBytes + 1, 0xAA);
    ConsoleNames::encode(name, block.data(), int(block.size()));
    const auto length = std::strlen(reinterpret_cast<const char*>(block.data()));
    if (length > std::size_t(ConsoleNames::kNameBytes))
        std::abort(); // longer than the console keeps
    for (auto i = length; i < block.size(); ++i)
        if (block[i] != 0)
            std::abort(); // the rest of the block is not cleared
    return ConsoleNames::decode(block.data(), ConsoleNames::kNameBytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly as many bytes as the decoder may read, so that a read past them is caught.
    const auto limit = std::min<std::size_t>(size, ConsoleNames::kNameBytes);
    const std::vector<juce::uint8> reply(data, data + limit);
    const auto name = ConsoleNames::decode(reply.data(), int(limit));
    if (! isText(name))
        std::abort();

    const auto back = throughConsole(name);
    if (! isText(back) || ! name.startsWith(back))
        std::abort(); // not a cut of the name
    if (ConsoleNames::utf8Bytes(name) <= ConsoleNames::kNameBytes && back != name)
        std::abort(); // a name that fits came back changed
    if (throughConsole(back) != back)
        std::abort(); // a second trip changed it again

    juce::XmlElement pad("Pad");
    pad.setAttribute("Name", name);
    pad.addTextElement(name);
    const auto xml = UntrustedXml::parse(pad.toString());
    // Text between tags reads with LF line ends, and blank text is no element.
    auto text = name.replace("\r\n", "\n").replaceCharacter('\r', '\n');
    if (! text.containsNonWhitespaceChars())
        text = {};
    if (xml == nullptr || xml->getStringAttribute("Name") != name || xml->getAllSubText() != text)
        std::abort(); // a saved name does not load as it was
    FuzzSupport::releasePooledNames();
    return 0;
}
