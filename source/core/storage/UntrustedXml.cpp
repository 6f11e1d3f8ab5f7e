#include "storage/UntrustedXml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace UntrustedXml
{
namespace
{
// Expat keeps to XML 1.0's characters, but JUCE's writer puts whatever a string
// holds into a reference ("&#1;"), so a pad name read from the console with a
// control byte in it, saved by us or an earlier version, made a file expat
// refuses. Before expat sees the text, exactly those references and raw
// characters become an escape character followed by one that names them, and
// the callbacks undo it; a genuine escape character is doubled. Both are
// private-use characters, which expat takes in text and values but never in
// a name. Raw CR in CDATA is shielded too: JUCE keeps it there, where expat
// would make line ends LF (in other text both make them LF).
namespace Shield
{
constexpr juce::uint32 kEscape = 0x10FFFD;
constexpr juce::uint32 kNamesBase = 0xF0000;

// Characters JUCE writes as references that expat refuses (NUL is never written and stays refused).
bool isRefusedCharacter(juce::uint32 c)
{
    return (c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0xD800 && c <= 0xDFFF)
        || c == 0xFFFE || c == 0xFFFF;
}

juce::uint32 nameFor(juce::uint32 c)
{
    if (c == kEscape)
        return kEscape;
    if (c == 0xFFFE || c == 0xFFFF)
        return kNamesBase + 0x20 + (c - 0xFFFE);
    return kNamesBase + c; // C0 controls and surrogates
}

// Zero when the name is none of ours.
juce::uint32 characterNamed(juce::uint32 name)
{
    if (name == kEscape)
        return kEscape;
    if (name > kNamesBase && name < kNamesBase + 0x20)
        return name - kNamesBase;
    if (name == kNamesBase + 0x20 || name == kNamesBase + 0x21)
        return 0xFFFE + (name - kNamesBase - 0x20);
    if (name >= kNamesBase + 0xD800 && name <= kNamesBase + 0xDFFF)
        return name - kNamesBase;
    return 0;
}

void appendUtf8(std::string& out, juce::uint32 c)
{
    char bytes[4];
    juce::CharPointer_UTF8 writer(bytes);
    writer.write(static_cast<juce::juce_wchar>(c));
    out.append(bytes, size_t(writer.getAddress() - bytes));
}

void appendEscaped(std::string& out, juce::uint32 c)
{
    appendUtf8(out, kEscape);
    appendUtf8(out, nameFor(c));
}

constexpr char kEscapeUtf8[] = "\xF4\x8F\xBF\xBD";

class Shielder
{
public:
    Shielder(const char* bytesToRead, size_t sizeToRead) : bytes(bytesToRead), size(sizeToRead) {}

    std::string run()
    {
        out.reserve(size + size / 16);
        while (i < size)
        {
            switch (in)
            {
                case In::comment:
                    if (at("-->"))
                        leaveFor(3, In::text);
                    else
                        copy(1);
                    continue;
                case In::instruction:
                    if (at("?>"))
                        leaveFor(2, In::text);
                    else
                        copy(1);
                    continue;
                case In::cdata:
                    if (at("]]>"))
                        leaveFor(3, In::text);
                    else if (! shieldRaw(true))
                        copy(1);
                    continue;
                case In::text:
                    if (at("<!--"))
                        leaveFor(4, In::comment);
                    else if (at("<![CDATA["))
                        leaveFor(9, In::cdata);
                    else if (at("<?"))
                        leaveFor(2, In::instruction);
                    else if (! shieldReference() && ! shieldRaw(false))
                        copy(1);
                    continue;
            }
        }
        return std::move(out);
    }

private:
    enum class In
    {
        text, // and tags
        comment,
        cdata,
        instruction
    };

    bool at(const char* s) const
    {
        const auto n = std::strlen(s);
        return size - i >= n && std::memcmp(bytes + i, s, n) == 0;
    }

    void copy(size_t n)
    {
        out.append(bytes + i, n);
        i += n;
    }

    void leaveFor(size_t n, In next)
    {
        copy(n);
        in = next;
    }

    // "&#N;" or "&#xH;" naming a character expat refuses, or the escape character.
    bool shieldReference()
    {
        if (! at("&#"))
            return false;
        auto j = i + 2;
        const bool hex = j < size && bytes[j] == 'x';
        if (hex)
            ++j;
        const auto firstDigit = j;
        juce::uint32 value = 0;
        for (; j < size; ++j)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue(juce::juce_wchar(juce::uint8(bytes[j])))
                                   : (bytes[j] >= '0' && bytes[j] <= '9' ? bytes[j] - '0' : -1);
            if (digit < 0)
                break;
            value = std::min<juce::uint32>(value * (hex ? 16u : 10u) + juce::uint32(digit), 0x110000);
        }
        if (j == firstDigit || j >= size || bytes[j] != ';' || ! (isRefusedCharacter(value) || value == kEscape))
            return false;
        appendEscaped(out, value);
        i = j + 1;
        return true;
    }

    // The raw characters: U+FFFE, U+FFFF, the escape character, and CR where asked.
    bool shieldRaw(bool carriageReturn)
    {
        juce::uint32 c = 0;
        size_t length = 0;
        if (carriageReturn && bytes[i] == '\r')
        {
            c = '\r';
            length = 1;
        }
        else if (at("\xEF\xBF\xBE") || at("\xEF\xBF\xBF"))
        {
            c = 0xFFFE + juce::uint32(juce::uint8(bytes[i + 2]) - 0xBE);
            length = 3;
        }
        else if (at(kEscapeUtf8))
        {
            c = kEscape;
            length = 4;
        }
        else
            return false;
        appendEscaped(out, c);
        i += length;
        return true;
    }

    const char* bytes;
    size_t size;
    size_t i = 0;
    std::string out;
    In in = In::text;
};

std::string shield(const char* bytes, size_t size)
{
    return Shielder(bytes, size).run();
}

// False when an escape is broken, which the shield never makes.
bool unshield(const char* utf8, size_t size, juce::String& result)
{
    const std::string_view text(utf8, size);
    if (text.find(kEscapeUtf8) == std::string_view::npos)
    {
        result = juce::String::fromUTF8(utf8, int(size));
        return true;
    }
    // Expat hands over valid UTF-8 only.
    const std::string terminated(text);
    std::u32string characters;
    characters.reserve(size);
    for (juce::CharPointer_UTF8 p(terminated.c_str()); ! p.isEmpty();)
    {
        auto c = juce::uint32(p.getAndAdvance());
        if (c == kEscape)
        {
            c = p.isEmpty() ? 0 : characterNamed(juce::uint32(p.getAndAdvance()));
            if (c == 0)
                return false;
        }
        characters.push_back(char32_t(c));
    }
    result = juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(characters.c_str())));
    return true;
}
} // namespace Shield

// Children are collected here and linked in once their element ends:
// XmlElement::addChildElement walks the whole list, which a file with
// millions of children would turn into hours.
struct OpenElement
{
    std::unique_ptr<juce::XmlElement> element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
};

class TreeBuilder
{
public:
    TreeBuilder() : parser(XML_ParserCreate("UTF-8"))
    {
        // The caller's "UTF-8" outranks whatever the declaration claims: the bytes are ours to check.
        if (parser == nullptr)
            return;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, startElement, endElement);
        XML_SetCharacterDataHandler(parser, characterData);
        XML_SetCdataSectionHandler(parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler(parser, refuseProcessingInstruction);
        XML_SetStartDoctypeDeclHandler(parser, refuseDoctype);
        XML_SetEntityDeclHandler(parser, refuseEntityDecl);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree(parser);
    }

    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    std::unique_ptr<juce::XmlElement> build(const char* bytes, int size)
    {
        if (parser == nullptr)
            return nullptr;
        if (XML_Parse(parser, bytes, size, XML_TRUE) != XML_STATUS_OK || refused || ! open.empty())
            return nullptr;
        return std::move(root);
    }

private:
    static TreeBuilder& self(void* userData) { return *static_cast<TreeBuilder*>(userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // JUCE asserts on names it would not write itself; such a document is not one of ours.
    static bool isUsableName(const juce::String& name) { return juce::XmlElement::isValidXmlName(name); }

    static void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& builder = self(userData);
        if (builder.refused)
            return;
        if (int(builder.open.size()) > kMaxDepth)
            return builder.refuse();

        const auto tag = juce::String::fromUTF8(name);
        if (! isUsableName(tag))
            return builder.refuse();
        auto element = std::make_unique<juce::XmlElement>(tag);

        int count = 0;
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            if (++count > kMaxAttributes)
                return builder.refuse();
            const auto attributeName = juce::String::fromUTF8(attribute[0]);
            if (! isUsableName(attributeName))
                return builder.refuse();
            juce::String value;
            if (! Shield::unshield(attribute[1], std::strlen(attribute[1]), value))
                return builder.refuse();
            element->setAttribute(juce::Identifier(attributeName), value);
        }

        builder.flushText();
        builder.open.push_back({ std::move(element), {} });
    }

    static void XMLCALL endElement(void* userData, const XML_Char*)
    {
        auto& builder = self(userData);
        if (builder.refused || builder.open.empty())
            return;
        builder.flushText();

        auto finished = std::move(builder.open.back());
        builder.open.pop_back();
        // Prepending from the back keeps the document's order at constant cost per child.
        for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
            finished.element->prependChildElement(child->release());

        if (builder.open.empty())
            builder.root = std::move(finished.element);
        else
            builder.open.back().children.push_back(std::move(finished.element));
    }

    static void XMLCALL characterData(void* userData, const XML_Char* text, int length)
    {
        auto& builder = self(userData);
        if (! builder.refused && ! builder.open.empty())
            builder.pendingText.append(text, size_t(length));
    }

    static void XMLCALL startCdata(void* userData)
    {
        auto& builder = self(userData);
        builder.flushText();
        builder.inCdata = true;
    }

    // As JUCE reads it: a CDATA section is a text element of its own, even when blank.
    static void XMLCALL endCdata(void* userData)
    {
        auto& builder = self(userData);
        builder.inCdata = false;
        builder.addText(builder.pendingText);
        builder.pendingText.clear();
    }

    static void XMLCALL refuseProcessingInstruction(void* userData, const XML_Char*, const XML_Char*)
    {
        self(userData).refuse();
    }

    static void XMLCALL refuseDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        self(userData).refuse();
    }

    static void XMLCALL refuseEntityDecl(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                         const XML_Char*, const XML_Char*, const XML_Char*)
    {
        self(userData).refuse();
    }

    // Text between tags, as JUCE keeps it: dropped when it is only white space.
    // Expat may hand one run of text over in pieces, even inside an escape: it is read whole here.
    void flushText()
    {
        if (inCdata || pendingText.empty())
            return;
        juce::String text;
        const auto read = Shield::unshield(pendingText.data(), pendingText.size(), text);
        pendingText.clear();
        if (! read)
            return refuse();
        if (text.containsNonWhitespaceChars())
            addTextElement(text);
    }

    void addText(const std::string& utf8)
    {
        juce::String text;
        if (! Shield::unshield(utf8.data(), utf8.size(), text))
            return refuse();
        addTextElement(text);
    }

    void addTextElement(const juce::String& text)
    {
        if (refused || open.empty())
            return;
        open.back().children.emplace_back(juce::XmlElement::createTextElement(text));
    }

    XML_Parser parser;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    bool inCdata = false;
    bool refused = false;
};

std::unique_ptr<juce::XmlElement> parseUtf8(const char* bytes, size_t size)
{
    // Nothing to read; an empty file also loads as a block without a data pointer.
    if (size == 0 || bytes == nullptr || size > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    const auto shielded = Shield::shield(bytes, size);
    if (shielded.size() > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    return TreeBuilder().build(shielded.data(), int(shielded.size()));
}
} // namespace

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return parseUtf8(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    if (size >= 3 && juce::uint8(bytes[0]) == 0xEF && juce::uint8(bytes[1]) == 0xBB && juce::uint8(bytes[2]) == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }
    return parseUtf8(bytes, size);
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
