#include "storage/XmlTreeFile.h"
#include "podcasts/ExportOptions.h"
#include "storage/UntrustedXml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
juce::String nested(int levels)
{
    juce::String text;
    for (int i = 0; i < levels; ++i)
        text << "<a>";
    for (int i = 0; i < levels; ++i)
        text << "</a>";
    return text;
}

juce::String withAttributes(int count)
{
    // juce::String grows to the exact size at each append: far too slow for this many.
    std::string text("<a");
    for (int i = 0; i < count; ++i)
        text += " v" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return juce::String(text + "/>");
}

juce::String billionLaughs()
{
    juce::String text("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n");
    for (int level = 1; level <= 9; ++level)
    {
        text << " <!ENTITY lol" << level << " \"";
        for (int i = 0; i < 10; ++i)
            text << "&lol" << (level - 1) << ";";
        text << "\">\n";
    }
    return text + "]>\n<lolz>&lol9;</lolz>";
}
} // namespace

TEST(UntrustedXml, PlainDocumentsAreReadAndEverythingElseIsRefused)
{
    struct Case
    {
        juce::String text;
        bool accepted;
    };
    const auto utf8 = [](const char* text) { return juce::String::fromUTF8(text); };
    const Case cases[] = {
        { "<a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset a=\"1\" b='x &amp; y'>\r\n  <Pad n=\"&#60;3\"/>text &lt;&gt;<![CDATA[<raw>]]><!-- c --></Preset>\n", true },
        { utf8("<!-- before --><a>\xc3\xa9\xe6\x97\xa5</a><!-- after -->"), true },
        { "<a>\r\n  <b x=\"&#10;&#13;&#9;\"/>\r\n  tail\r\n<![CDATA[ ]]></a>", true },
        // The bytes are read as UTF-8 whatever the declaration says.
        { utf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xa9</a>"), true },
        { "", false },
        { "plain text", false },
        { "<f><??>>", false },                       // JUCE's parser never returns from this
        { "<a><?pi?></a>", false },
        { "<!DOCTYPE a [<!ENTITY x \"<b/>\">]><a>&x;</a>", false },
        { "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", false },
        { billionLaughs(), false },
        { "<a>&undeclared;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a x=\"&#x0;\"/>", false },
        { utf8("<a>\x01</a>"), false },              // JUCE writes no raw control character
        { utf8("<a x=\"\x1f\"/>"), false },
        // What JUCE's writer makes of characters XML 1.0 has no place for.
        { "<a x=\"&#1;&#31;&#55296;&#65534;&#65535;\">&#8;&#xB;&#xfffe;</a>", true },
        { "<a>&#1114109;&#1114109;&#983041;</a>", true },
        { utf8("<a x=\"\xef\xbf\xbe\xef\xbf\xbf\">\xf4\x8f\xbf\xbd\xf3\xb0\x80\x81\xf4\x8f\xbf\xbd</a>"), true },
        { "<a><![CDATA[&#1;]]><!-- &#1; --></a>", true }, // literal there, not references
        { "<a>x\r\ny\rz<![CDATA[x\r\ny\rz]]></a>", true },
        { "<a>&#1114112;</a>", false },
        { "<a>&#1</a>", false },
        { "<a>&#x;</a>", false },
        { "<a &#1;=\"1\"/>", false },
        { "<a\r\nx='1'>&#1;</a>&#1;", false },
        { "<a x=\"1\" x=\"2\"/>", false },
        { "<a><b></a></b>", false },
        { "<a>", false },
        { "<a/><b/>", false },
        { "<a x=1/>", false },
        { "<a x=\"<\"/>", false },
        { "<a x=\"1\"y=\"2\"/>", false },
        { "<a>&unterminated</a>", false },
        { "<a>&#;</a>", false },
        { "<a><![CDATA[never closed</a>", false },
        { "<a><!-- never closed</a>", false },
        { "<1a/>", false },
        { nested(UntrustedXml::kMaxDepth + 1), true },
        { nested(UntrustedXml::kMaxDepth + 2), false },
        { nested(2000), false },
        { withAttributes(UntrustedXml::kMaxAttributes), true },
        { withAttributes(UntrustedXml::kMaxAttributes + 1), false },
        { withAttributes(100000), false },
    };
    for (const auto& c : cases)
    {
        const auto xml = UntrustedXml::parse(c.text);
        EXPECT_EQ(xml != nullptr, c.accepted) << c.text;
        EXPECT_EQ(UntrustedXml::parse(c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()) != nullptr, c.accepted) << c.text;

        // What is read is the tree JUCE's own parser builds from the same text:
        // elements, attributes in order, text and CDATA.
        if (xml != nullptr)
        {
            const auto expected = juce::parseXML(c.text);
            ASSERT_NE(expected, nullptr) << c.text;
            EXPECT_TRUE(xml->isEquivalentTo(expected.get(), false))
                << c.text << "\nread as:\n" << xml->toString() << "\nJUCE reads:\n" << expected->toString();
        }
    }
}

TEST(UntrustedXml, RawBytesMustBeValidUtf8WithoutNul)
{
    const char good[] = "\xEF\xBB\xBF<a v=\"\xc3\xa9\"/>";
    EXPECT_NE(UntrustedXml::parse(good, sizeof(good) - 1), nullptr) << "a BOM is allowed";

    const char broken[] = "<?xml ver\xff\xff\xff\xff\xff?><a/>";
    EXPECT_EQ(UntrustedXml::parse(broken, sizeof(broken) - 1), nullptr);

    const char withNul[] = "<a>\0<b></a>";
    EXPECT_EQ(UntrustedXml::parse(withNul, sizeof(withNul) - 1), nullptr);

    // Halves, overlong forms, encoded surrogates and code points past U+10FFFF.
    for (const char* bytes : { "<a>\xef\xbf</a>", "<a x=\"\xc0\xaf\"/>", "<a>\xed\xa0\x80</a>", "<a>\xf4\x90\x80\x80</a>",
                               "<a>\xf4\x8f\xbf</a>", "<a><![CDATA[\xef\xbf]]></a>" })
        EXPECT_EQ(UntrustedXml::parse(bytes, std::strlen(bytes)), nullptr) << bytes;
}

namespace
{
// Names as they may reach a file: from the console (Latin-1 controls), typed,
// or holding the very characters the reader uses for its own escape.
juce::Array<juce::String> awkwardNames()
{
    juce::Array<juce::String> names;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        names.add("a" + juce::String::charToString(c) + "b");
    const juce::juce_wchar others[] = { 0xFFFE, 0xFFFF, 0x10FFFD, 0xF0001, 0xF0020, 0xFD800, 0xE000, 0x85, 0x2028 };
    for (const auto c : others)
        names.add(juce::String::charToString(c) + "x" + juce::String::charToString(c));
    names.add(juce::String::charToString(0x10FFFD) + juce::String::charToString(0xF0001)); // looks like an escape
    names.add(juce::String::charToString(0x10FFFD) + juce::String::charToString(0x10FFFD) + "\r");
    const juce::juce_wchar surrogate[] = { 'a', 0xD800, 'b', 0xDFFF, 0 };
    names.add(juce::String(juce::CharPointer_UTF32(surrogate)));
    juce::String everything;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        everything += juce::String::charToString(c);
    names.add(everything + "\r\n\r" + juce::String::charToString(0xFFFF) + "&<>\"'");
    return names;
}
} // namespace

// JUCE writes any character a string holds, controls as references, and
// files from earlier versions were written so: each must read back as it was.
// (Text between tags keeps raw line ends, which every XML reader, JUCE's
// included, reads as LF; values keep them as references.)
TEST(UntrustedXml, AnyNameJuceWritesReadsBackExactly)
{
    for (const auto& name : awkwardNames())
    {
        const auto text = name.replace("\r\n", "\n").replaceCharacter('\r', '\n');
        juce::XmlElement element("Pad");
        element.setAttribute("Name", name);
        element.addTextElement(name);
        element.createNewChildElement("Note")->addTextElement(name);
        for (const auto* options : { "plain", "single line" })
        {
            const auto written = juce::String(options) == "plain"
                                   ? element.toString()
                                   : element.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
            const auto xml = UntrustedXml::parse(written);
            ASSERT_NE(xml, nullptr) << written;
            EXPECT_EQ(xml->getStringAttribute("Name"), name) << written;
            EXPECT_EQ(xml->getFirstChildElement()->getText(), text) << written;
            EXPECT_EQ(xml->getChildByName("Note")->getAllSubText(), text) << written;
        }
    }
}

// The show tree and the sound-cache index go through this writer and reader.
TEST(UntrustedXml, TreeFilesKeepEveryNameTheyHold)
{
    juce::ValueTree show("MVX_Show");
    const auto names = awkwardNames();
    for (const auto& name : names)
        show.appendChild(juce::ValueTree("Pad", { { "Name", name } }), nullptr);
    const auto file = TestSupport::makeTempFolder("untrusted-xml-tree").getChildFile("show.mvxcontents");
    ASSERT_TRUE(saveTreeToXmlFile(file, show));

    const auto loaded = loadTreeFromXmlFile(file);
    ASSERT_EQ(loaded.getNumChildren(), names.size()) << file.loadFileAsString();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(loaded.getChild(i)["Name"].toString(), names[i]) << i;
}

// The XML our tools wrote into the test data and seed corpora reads as JUCE reads it.
TEST(UntrustedXml, EveryStoredSampleOfOurXmlReadsAsJuceReadsIt)
{
    const juce::File source(MORAVOX_SOURCE_DIR);
    juce::StringArray texts, where;
    for (const auto* folder : { "tests/core/files/data", "fuzz/corpus/effects_preset", "fuzz/corpus/export_options" })
        for (const auto& file : source.getChildFile(folder).findChildFiles(juce::File::findFiles, false))
        {
            texts.add(file.loadFileAsString());
            where.add(file.getFullPathName());
        }
    for (const auto& file : source.getChildFile("fuzz/corpus/show_archive").findChildFiles(juce::File::findFiles, false, "*.mvxshow"))
    {
        juce::ZipFile zip(file);
        if (const auto* entry = zip.getEntry("show.mvxcontents"))
        {
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(*entry));
            ASSERT_NE(in, nullptr);
            texts.add(in->readEntireStreamAsString());
            where.add(file.getFullPathName());
        }
    }
    ASSERT_GE(texts.size(), 6);
    for (int i = 0; i < texts.size(); ++i)
    {
        if (! texts[i].trimStart().startsWith("<"))
            continue;
        const auto xml = UntrustedXml::parse(texts[i]);
        const auto expected = juce::parseXML(texts[i]);
        ASSERT_NE(expected, nullptr) << where[i];
        ASSERT_NE(xml, nullptr) << where[i];
        EXPECT_TRUE(xml->isEquivalentTo(expected.get(), false)) << where[i];
    }
}

// Found by the effects_preset fuzzer: an empty file gave memchr a null pointer.
TEST(UntrustedXml, EmptyInputIsRefusedWithoutTouchingItsBytes)
{
    EXPECT_EQ(UntrustedXml::parse(nullptr, 0), nullptr);
    EXPECT_EQ(UntrustedXml::parse("\xEF\xBB\xBF", 3), nullptr) << "a BOM alone";

    const auto empty = TestSupport::makeTempFolder("untrusted-xml").getChildFile("empty.xml");
    ASSERT_TRUE(empty.create());
    ASSERT_EQ(empty.getSize(), 0);
    EXPECT_EQ(UntrustedXml::parseFile(empty, 1024), nullptr);
}

TEST(UntrustedXml, StoredExportOptionsThatWouldHangTheParserLeaveTheDefaults)
{
    ExportOptions options;
    const auto before = options.toXmlString();
    options.fromXmlString("<f><??>>");
    EXPECT_EQ(options.toXmlString(), before);

    options.fromXmlString("<CustomPlatform Format=\"2\" CurrentPlatformID=\"3\"/>");
    EXPECT_EQ(options.currentPlatformIndex, 3);
    EXPECT_EQ(options.findCustomPlatform().format, 2);
}
