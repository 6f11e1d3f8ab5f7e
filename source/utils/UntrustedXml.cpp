/*
 * Reads XML from outside with expat and turns it into a juce::XmlElement tree, returning null for
 * anything it will not take. The public parse overloads reduce their input to a UTF-8 byte range.
 * parseUtf8 bounds its size, and a fresh TreeBuilder runs expat once over the whole range. Expat's
 * callbacks keep a stack of open elements, gather the text between tags and link each finished
 * element into its parent. Any refusal stops the parser. build hands back the root only when
 * parsing succeeded, nothing was refused and every element closed.
 */
#include "utils/UntrustedXml.h"

#include <expat.h>

#include <limits>
#include <string>
#include <vector>

namespace UntrustedXml
{
namespace
{
// Children are collected here and linked in once their element ends:
// XmlElement::addChildElement walks the whole list, which a file with
// millions of children would turn into hours.
struct OpenElement
{
    // Owned here until its end tag, then moved either into the parent's children or into root.
    std::unique_ptr<juce::XmlElement> element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
};

// Single use: build gives expat the whole input as its final chunk, so one instance parses one
// document.
class TreeBuilder
{
public:
    TreeBuilder() : parser(XML_ParserCreate("UTF-8"))
    {
        // The caller's "UTF-8" outranks whatever the declaration claims: the bytes are ours to check.
        if (parser == nullptr)
            return;
        // Each static callback below gets this pointer back as userData and recovers the builder
        // through self.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, startElement, endElement);
        XML_SetCharacterDataHandler(parser, characterData);
        XML_SetCdataSectionHandler(parser, startCdata, endCdata);
        // Expat reports the XML declaration through its own handler, not this one, so a leading
        // declaration still passes while any other processing instruction ends the parse.
        XML_SetProcessingInstructionHandler(parser, refuseProcessingInstruction);
        XML_SetStartDoctypeDeclHandler(parser, refuseDoctype);
        XML_SetEntityDeclHandler(parser, refuseEntityDecl);
        // Parameter entities, including an external DTD subset, are never read.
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
        // Elements still left in open mean the input ended inside one. In that case, or on a
        // refusal or a parse error, the partial tree is discarded along with the builder.
        if (XML_Parse(parser, bytes, size, XML_TRUE) != XML_STATUS_OK || refused || ! open.empty())
            return nullptr;
        return std::move(root);
    }

private:
    static TreeBuilder& self(void* userData) { return *static_cast<TreeBuilder*>(userData); }

    // The stop is not resumable, so the running XML_Parse call returns an error. Expat may still
    // deliver some callbacks after a stop, which is why the handlers check refused first.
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
        // Depth is the count of elements already open, checked before this one is pushed.
        if (int(builder.open.size()) > kMaxDepth)
            return builder.refuse();

        const auto tag = juce::String::fromUTF8(name);
        if (! isUsableName(tag))
            return builder.refuse();
        auto element = std::make_unique<juce::XmlElement>(tag);

        int count = 0;
        // Expat passes attributes as a null-terminated array of name and value pairs, hence the
        // step of two: three attributes end the loop after six entries.
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            if (++count > kMaxAttributes)
                return builder.refuse();
            const auto attributeName = juce::String::fromUTF8(attribute[0]);
            if (! isUsableName(attributeName))
                return builder.refuse();
            element->setAttribute(juce::Identifier(attributeName), juce::String::fromUTF8(attribute[1]));
        }

        // Text seen before this tag belongs to the parent, so it is flushed while the parent is
        // still open.back(), before the new element is pushed.
        builder.flushText();
        builder.open.push_back({ std::move(element), {} });
    }

    static void XMLCALL endElement(void* userData, const XML_Char*)
    {
        auto& builder = self(userData);
        if (builder.refused || builder.open.empty())
            return;
        // Text just before the end tag still goes into the element being closed.
        builder.flushText();

        auto finished = std::move(builder.open.back());
        builder.open.pop_back();
        // Prepending from the back keeps the document's order at constant cost per child.
        for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
            finished.element->prependChildElement(child->release());

        // A well-formed document has one root, so this branch runs once in a successful parse.
        if (builder.open.empty())
            builder.root = std::move(finished.element);
        else
            builder.open.back().children.push_back(std::move(finished.element));
    }

    // Expat may split one run of text over several calls. The pieces are appended and become a
    // text element only at the next tag or CDATA boundary. Text outside the root is ignored.
    static void XMLCALL characterData(void* userData, const XML_Char* text, int length)
    {
        auto& builder = self(userData);
        if (! builder.refused && ! builder.open.empty())
            builder.pendingText.append(text, size_t(length));
    }

    static void XMLCALL startCdata(void* userData)
    {
        auto& builder = self(userData);
        // Text before the section becomes an element of its own. From here flushText does nothing
        // until endCdata, which adds the section's text without the white-space test.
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
    void flushText()
    {
        if (inCdata || pendingText.empty())
            return;
        // Converted only once the run is complete, so a multibyte character split across callbacks
        // is decoded whole.
        const auto text = juce::String::fromUTF8(pendingText.data(), int(pendingText.size()));
        pendingText.clear();
        if (text.containsNonWhitespaceChars())
            addTextElement(text);
    }

    void addText(const std::string& utf8) { addTextElement(juce::String::fromUTF8(utf8.data(), int(utf8.size()))); }

    void addTextElement(const juce::String& text)
    {
        if (refused || open.empty())
            return;
        open.back().children.emplace_back(juce::XmlElement::createTextElement(text));
    }

    XML_Parser parser;
    // Stack of elements whose end tag is still to come; the back is the innermost.
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    // UTF-8 bytes of the current text run, not yet a JUCE string.
    std::string pendingText;
    bool inCdata = false;
    bool refused = false;
};

std::unique_ptr<juce::XmlElement> parseUtf8(const char* bytes, size_t size)
{
    // Nothing to read; an empty file also loads as a block without a data pointer.
    if (size == 0 || bytes == nullptr || size > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    return TreeBuilder().build(bytes, int(size));
}
} // namespace

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return parseUtf8(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    // A UTF-8 byte order mark is skipped. For a seven-byte buffer holding the mark and "<a/>",
    // expat sees four bytes.
    if (size >= 3 && juce::uint8(bytes[0]) == 0xEF && juce::uint8(bytes[1]) == 0xBB && juce::uint8(bytes[2]) == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }
    return parseUtf8(bytes, size);
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::int64 maxBytes)
{
    // The size is checked before reading, so an oversized file is never loaded.
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;
    juce::MemoryBlock block;
    if (! file.loadFileAsData(block))
        return nullptr;
    return parse(block.getData(), block.getSize());
}
} // namespace UntrustedXml
