#include "firmware/ConsoleNames.h"

#include <cstring>

namespace
{
bool isContinuation(juce::uint8 b) { return (b & 0xC0) == 0x80; }

// Bytes in the sequence a lead byte starts; 0 for a byte no valid UTF-8 starts with.
int sequenceLength(juce::uint8 lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The second byte's narrower ranges keep out overlong forms, surrogates and
// code points above U+10FFFF.
bool secondByteFits(juce::uint8 lead, juce::uint8 second)
{
    switch (lead)
    {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return isContinuation(second);
    }
}

enum class Utf8
{
    valid,
    cutAtEnd, // valid up to a last character that stops short
    invalid
};

// How the bytes read as UTF-8, and where the last whole character ends.
Utf8 scan(const juce::uint8* bytes, int length, int& wholeBytes)
{
    wholeBytes = 0;
    for (int i = 0; i < length;)
    {
        const int n = sequenceLength(bytes[i]);
        if (n == 0)
            return Utf8::invalid;
        const int present = juce::jmin(n, length - i);
        for (int k = 1; k < present; ++k)
            if (k == 1 ? ! secondByteFits(bytes[i], bytes[i + 1]) : ! isContinuation(bytes[i + k]))
                return Utf8::invalid;
        if (present < n)
            return Utf8::cutAtEnd;
        i += n;
        wholeBytes = i;
    }
    return Utf8::valid;
}

juce::String latin1(const juce::uint8* bytes, int length)
{
    juce::String text;
    text.preallocateBytes(size_t(length) * 2);
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString(juce::juce_wchar(bytes[i]));
    return text;
}
} // namespace

namespace ConsoleNames
{
void encode(const juce::String& name, juce::uint8* out, int capacity)
{
    if (capacity <= 0)
        return;
    std::memset(out, 0, size_t(capacity));
    const char* utf8 = name.toRawUTF8();
    int used = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto n = int(juce::CharPointer_UTF8::getBytesRequiredFor(p.getAndAdvance()));
        if (used + n > capacity - 1)
            break;
        used += n;
    }
    std::memcpy(out, utf8, size_t(used));
}

juce::String decode(const juce::uint8* bytes, int maxBytes)
{
    int length = 0;
    while (length < maxBytes && bytes[length] != 0)
        ++length;
    const bool cutByLimit = length == maxBytes;

    int whole = 0;
    switch (scan(bytes, length, whole))
    {
        case Utf8::valid: return juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), length);
        case Utf8::cutAtEnd:
            // Only the console's limit cuts a character; a name that ends in
            // half a character was never UTF-8.
            if (cutByLimit)
                return juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), whole);
            break;
        case Utf8::invalid: break;
    }
    return latin1(bytes, length);
}

int utf8Bytes(const juce::String& text) { return int(text.getNumBytesAsUTF8()); }

juce::String fit(const juce::String& text, int maxChars, int maxBytes)
{
    int chars = 0, bytes = 0;
    auto p = text.getCharPointer();
    const auto start = p;
    while (! p.isEmpty() && chars < maxChars)
    {
        const auto n = int(juce::CharPointer_UTF8::getBytesRequiredFor(*p));
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        ++chars;
        ++p;
    }
    return juce::String(start, p);
}
} // namespace ConsoleNames
