#include "podcasts/ExportOptions.h"
#include "utils/UntrustedXml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
        { "<a>&#1;</a>", false },
        { utf8("<a>\x01</a>"), false },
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
