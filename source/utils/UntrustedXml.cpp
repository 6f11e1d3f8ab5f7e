#include "utils/UntrustedXml.h"

#include <cstring>
#include <limits>

namespace UntrustedXml
{
namespace
{
// Nesting deeper than this is refused: our files are a few levels deep.
constexpr int kMaxDepth = 64;

class Checker
{
public:
    explicit Checker(juce::CharPointer_UTF8 text) : p(text) {}

    bool document()
    {
        if (startsWith("<?xml"))
        {
            p += 5;
            if (! isSpace(*p) || ! skipTo("?>"))
                return false;
        }
        if (! miscellany())
            return false;
        if (*p != '<' || ! element(0))
            return false;
        return miscellany() && *p == 0;
    }

private:
    static bool isSpace(juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameStart(juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    }

    static bool isNameChar(juce::juce_wchar c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool startsWith(const char* s) const
    {
        auto q = p;
        for (; *s != 0; ++s, ++q)
            if (*q != juce::juce_wchar(juce::uint8(*s)))
                return false;
        return true;
    }

    // Moves past the next occurrence of the marker; false at the end of the text.
    bool skipTo(const char* marker)
    {
        while (*p != 0)
        {
            if (startsWith(marker))
            {
                p += int(std::strlen(marker));
                return true;
            }
            ++p;
        }
        return false;
    }

    void skipSpace()
    {
        while (isSpace(*p))
            ++p;
    }

    // Spaces and comments between the declaration, the root and the end.
    bool miscellany()
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith("<!--"))
                return true;
            p += 4;
            if (! skipTo("-->"))
                return false;
        }
    }

    bool name(juce::String* out = nullptr)
    {
        if (! isNameStart(*p))
            return false;
        auto start = p;
        while (isNameChar(*p))
            ++p;
        if (out != nullptr)
            *out = juce::String(start, p);
        return true;
    }

    bool reference()
    {
        ++p; // '&'
        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x';
            if (hex)
                ++p;
            int digits = 0;
            while (hex ? juce::CharacterFunctions::getHexDigitValue(*p) >= 0 : juce::CharacterFunctions::isDigit(*p))
            {
                ++p;
                if (++digits > 8)
                    return false;
            }
            if (digits == 0)
                return false;
        }
        else if (! name())
        {
            return false;
        }
        if (*p != ';')
            return false;
        ++p;
        return true;
    }

    bool attributeValue()
    {
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;
        while (*p != quote)
        {
            if (*p == 0 || *p == '<')
                return false;
            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        ++p;
        return true;
    }

    bool element(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++p; // '<'
        juce::String tag;
        if (! name(&tag))
            return false;

        for (;;)
        {
            const bool spaced = isSpace(*p);
            skipSpace();
            if (startsWith("/>"))
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                break;
            }
            if (! spaced || ! name())
                return false;
            skipSpace();
            if (*p != '=')
                return false;
            ++p;
            skipSpace();
            if (! attributeValue())
                return false;
        }
        return content(tag, depth);
    }

    bool content(const juce::String& tag, int depth)
    {
        for (;;)
        {
            if (*p == 0)
                return false;
            if (startsWith("</"))
            {
                p += 2;
                juce::String closing;
                if (! name(&closing) || closing != tag)
                    return false;
                skipSpace();
                if (*p != '>')
                    return false;
                ++p;
                return true;
            }
            if (startsWith("<!--"))
            {
                p += 4;
                if (! skipTo("-->"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                p += 9;
                if (! skipTo("]]>"))
                    return false;
            }
            else if (*p == '<')
            {
                if (! element(depth + 1))
                    return false;
            }
            else if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    juce::CharPointer_UTF8 p;
};
} // namespace

bool isPlainWellFormed(const juce::String& text)
{
    return Checker(text.getCharPointer()).document();
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    if (! isPlainWellFormed(text))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    if (size >= 3 && juce::uint8(bytes[0]) == 0xEF && juce::uint8(bytes[1]) == 0xBB && juce::uint8(bytes[2]) == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }
    // Nothing to read; an empty file also loads as a block without a data pointer.
    if (size == 0 || bytes == nullptr)
        return nullptr;
    if (size > size_t(std::numeric_limits<int>::max()) || ! juce::CharPointer_UTF8::isValidString(bytes, int(size)))
        return nullptr;
    // A NUL inside would end JUCE's copy early and hide the rest from the check.
    if (std::memchr(bytes, 0, size) != nullptr)
        return nullptr;
    return parse(juce::String::fromUTF8(bytes, int(size)));
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;
    juce::MemoryBlock block;
    if (! file.loadFileAsData(block))
        return nullptr;
    return parse(block.getData(), block.getSize());
}
} // namespace UntrustedXml
