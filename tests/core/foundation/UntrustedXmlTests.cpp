#include "podcasts/ExportOptions.h"
#include "utils/UntrustedXml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(UntrustedXml, PlainDocumentsAreReadAndEverythingElseIsRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        { "<a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset a=\"1\" b='x &amp; y'>\r\n  <Pad n=\"&#60;3\"/>text &lt;&gt;<![CDATA[<raw>]]><!-- c --></Preset>\n", true },
        { "<!-- before --><a>\xc3\xa9\xe6\x97\xa5</a><!-- after -->", true },
        { "", false },
        { "plain text", false },
        { "<f><??>>", false },                       // JUCE's parser never returns from this
        { "<a><?pi?></a>", false },
        { "<!DOCTYPE a [<!ENTITY x \"<b/>\">]><a>&x;</a>", false },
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
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8(c.text);
        EXPECT_EQ(UntrustedXml::isPlainWellFormed(text), c.accepted) << c.text;
        EXPECT_EQ(UntrustedXml::parse(text) != nullptr, c.accepted) << c.text;
    }

    juce::String deep;
    for (int i = 0; i < 2000; ++i)
        deep << "<a>";
    EXPECT_FALSE(UntrustedXml::isPlainWellFormed(deep)) << "nesting is bounded";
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
