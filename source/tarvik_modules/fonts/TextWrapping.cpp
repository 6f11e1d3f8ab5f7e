/*
 * Makes JUCE's whitespace-only wrapping also break between CJK characters by writing explicit line
 * breaks into the text. withLineBreaksForWidth measures each character in its attribute's font,
 * walks them keeping the running line width and the last allowed break, and marks breaks as lines
 * overflow. It then rebuilds the string one run per attribute with the original layout settings,
 * and createWrappedLayout lays that out at the same width.
 */
#include "tarvik_modules/fonts/TextWrapping.h"

#include <vector>

namespace
{
bool isCjk(juce::juce_wchar c)
{
    return (c >= 0x2e80 && c <= 0x2fdf)    // radicals
           || (c >= 0x3000 && c <= 0x30ff) // CJK punctuation, hiragana, katakana
           || (c >= 0x31f0 && c <= 0x31ff) // katakana extensions
           || (c >= 0x3400 && c <= 0x4dbf) // ideographs, extension A
           || (c >= 0x4e00 && c <= 0x9fff) // ideographs
           || (c >= 0xf900 && c <= 0xfaff) // compatibility ideographs
           || (c >= 0xff00 && c <= 0xffef) // full-width forms
           || (c >= 0x20000 && c <= 0x3134f);
}

bool mayNotStartLine(juce::juce_wchar c)
{
    static const juce::String closing = juce::String::fromUTF8(
        "、。，．・：；？！）」』】〉》〕ー…‥ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ,.:;?!)]%");
    return closing.containsChar(c);
}

bool mayNotEndLine(juce::juce_wchar c)
{
    static const juce::String opening = juce::String::fromUTF8("（「『【〈《〔([");
    return opening.containsChar(c);
}

bool isLineBreak(juce::juce_wchar c) { return c == '\n' || c == '\r'; }

// A character with its attribute's index and its width in that font; the flags mark where the
// rebuilt text gets a line break.
struct Character
{
    juce::juce_wchar c;
    int attribute;
    float advance;
    bool breakBefore = false;  // a line break goes in before this character
    bool becomesBreak = false; // this space is replaced by the line break
};
} // namespace

juce::AttributedString withLineBreaksForWidth(const juce::AttributedString& text, float width)
{
    std::vector<Character> chars;
    for (int a = 0; a < text.getNumAttributes(); ++a)
    {
        const auto& attribute = text.getAttribute(a);
        const auto run = text.getText().substring(attribute.range.getStart(), attribute.range.getEnd());
        for (auto p = run.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            chars.push_back({c, a, attribute.font.getStringWidthFloat(juce::String::charToString(c))});
        }
    }

    float lineWidth = 0.0f;
    int lastOpportunity = -1; // the index of the character a break may go before
    for (int i = 0; i < int(chars.size()); ++i)
    {
        auto& ch = chars[size_t(i)];
        // An existing line break starts a fresh line with no opportunity carried over.
        if (isLineBreak(ch.c))
        {
            lineWidth = 0.0f;
            lastOpportunity = -1;
            continue;
        }

        if (i > 0)
        {
            const auto previous = chars[size_t(i - 1)].c;
            // Breaks are allowed after a space, or where either neighbour is CJK unless this
            // character is whitespace, may not start a line, or the previous one may not end one.
            const bool afterSpace = juce::CharacterFunctions::isWhitespace(previous) && ! isLineBreak(previous);
            const bool betweenCjk = (isCjk(previous) || isCjk(ch.c)) && ! juce::CharacterFunctions::isWhitespace(ch.c)
                                    && ! mayNotStartLine(ch.c) && ! mayNotEndLine(previous);
            if (afterSpace || betweenCjk)
                lastOpportunity = i;
        }

        const bool space = juce::CharacterFunctions::isWhitespace(ch.c);
        // Only a visible character triggers a break, so spaces may hang past the edge; with no
        // opportunity on the line the character stays and the line overflows.
        if (! space && lineWidth + ch.advance > width && lastOpportunity > 0)
        {
            auto& before = chars[size_t(lastOpportunity - 1)];
            if (juce::CharacterFunctions::isWhitespace(before.c))
                before.becomesBreak = true;
            else
                chars[size_t(lastOpportunity)].breakBefore = true;

            lineWidth = 0.0f;
            // The new line already holds the characters from the opportunity on; e.g. opportunity
            // 5 at i 8 restarts the width as the advances of 5, 6 and 7.
            for (int j = lastOpportunity; j < i; ++j)
                lineWidth += chars[size_t(j)].advance;
            lastOpportunity = -1;
        }
        lineWidth += ch.advance;
    }

    juce::AttributedString result;
    result.setJustification(text.getJustification());
    result.setWordWrap(text.getWordWrap());
    result.setReadingDirection(text.getReadingDirection());
    result.setLineSpacing(text.getLineSpacing());

    juce::String run;
    int runAttribute = -1;
    // Empty runs are skipped, which also covers the first call while runAttribute is still -1.
    const auto flush = [&] {
        if (run.isNotEmpty())
        {
            const auto& attribute = text.getAttribute(runAttribute);
            result.append(run, attribute.font, attribute.colour);
        }
        run.clear();
    };
    for (const auto& ch : chars)
    {
        if (ch.attribute != runAttribute)
        {
            flush();
            runAttribute = ch.attribute;
        }
        if (ch.breakBefore)
            run << '\n';
        run << (ch.becomesBreak ? juce::juce_wchar('\n') : ch.c);
    }
    flush();
    return result;
}

void createWrappedLayout(juce::TextLayout& layout, const juce::AttributedString& text, float width)
{
    layout.createLayout(withLineBreaksForWidth(text, width), width);
}
