// The stored export options are outside input: any text must read without
// harm, and what is then written must read back to the same options.

#include "FuzzSupport.h"

#include "podcasts/ExportOptions.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text reaches us as a value the properties file has already decoded,
    // so it is valid UTF-8. (JUCE's XML parser reads past the end of a string
    // holding broken UTF-8: readers of raw files must check it first.)
    if (! juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(data), int(size)))
        return 0;

    ExportOptions options;
    options.fromXmlString(juce::String::fromUTF8(reinterpret_cast<const char*>(data), int(size)));
    options.getFormat();
    options.getMp3Settings();
    options.getLoudnessTarget();
    options.getFormatText();

    const auto written = options.toXmlString();
    ExportOptions again;
    again.fromXmlString(written);
    if (again.toXmlString() != written)
        std::abort(); // not a stable round trip
    FuzzSupport::releasePooledNames();
    return 0;
}
