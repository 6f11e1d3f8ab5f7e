/*
 * Wraps text by writing newlines into it, so the layout never has to wrap a line itself. Each
 * character is collected with its attribute index and its width in its own font. Break
 * opportunities are then fetched for the whole sequence, and placeBreaks marks where lines must
 * end by filling each line greedily. The text is rebuilt run by run, with those marks turned into
 * newlines. The attributed result copies the source's justification, word wrap, reading direction
 * and line spacing, and each run keeps its font and colour.
 */
#include "tarvik_modules/fonts/TextWrapping.h"

#include "tarvik_modules/fonts/LineBreaks.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <vector>

namespace
{
bool isLineBreak(juce::juce_wchar c) { return c == '\n' || c == '\r'; }

// Code-point ranges covering Hangul syllables and jamo.
bool isHangul(juce::juce_wchar c)
{
    return (c >= 0xac00 && c <= 0xd7ff) || (c >= 0x1100 && c <= 0x11ff) || (c >= 0x3130 && c <= 0x318f)
           || (c >= 0xa960 && c <= 0xa97f);
}

// The algorithm lets Korean break between any two syllables; Korean readers
// expect whole words, broken at spaces, as their own typesetting does.
bool insideKoreanWord(juce::juce_wchar before, juce::juce_wchar after)
{
    const auto wordCharacter = [](juce::juce_wchar c) { return isHangul(c) || juce::CharacterFunctions::isLetterOrDigit(c); };
    // A break is suppressed only when at least one side is Hangul and both sides are letters,
    // digits or Hangul. A break between a Hangul syllable and a space or punctuation mark is
    // therefore kept.
    return (isHangul(before) || isHangul(after)) && wordCharacter(before) && wordCharacter(after);
}

// One entry per code point. attribute indexes the source string's attributes, and advance is the
// character's width measured alone in that font.
struct Character
{
    juce::juce_wchar c;
    int attribute;
    float advance;
    bool breakBefore = false;  // a line break goes in before this character
    bool becomesBreak = false; // this space is replaced by the line break
};

// The line breaking's tailorings are chosen by language; the application's own
// codes differ from the ISO ones for Japanese.
const char* breakingLanguage()
{
    // The application's "jp" becomes ISO "ja"; any other language, including an empty one, gets no
    // tailoring.
    const auto language = getFontLanguage();
    if (language == "jp")
        return "ja";
    if (language == "zh")
        return "zh";
    if (language == "ko")
        return "ko";
    return nullptr;
}

// breaks[i] says whether a line may end after character i.
std::vector<bool> breakOpportunities(const std::vector<Character>& chars)
{
    std::vector<juce::juce_wchar> text;
    text.reserve(chars.size());
    for (const auto& ch : chars)
        text.push_back(ch.c);
    return LineBreaks::opportunities(text, breakingLanguage());
}

// lineWidth is the width since the last break, and lastOpportunity is the latest index on this
// line that a break may go before. Example with width 10 and every character 3 wide, "ab cd": a, b
// and the space reach 9. At c the opportunity is index 3, and 9 + 3 exceeds 10, so the space
// becomes the newline. The new line starts at 0, then c and d bring it to 6, giving "ab\ncd".
void placeBreaks(std::vector<Character>& chars, float width)
{
    const auto breaks = breakOpportunities(chars);
    float lineWidth = 0.0f;
    int lastOpportunity = -1; // the index of the character a break may go before
    for (int i = 0; i < int(chars.size()); ++i)
    {
        auto& ch = chars[size_t(i)];
        // A newline already in the text ends the line, so both the width and the opportunity start
        // afresh.
        if (isLineBreak(ch.c))
        {
            lineWidth = 0.0f;
            lastOpportunity = -1;
            continue;
        }

        if (i > 0 && breaks[size_t(i - 1)] && ! insideKoreanWord(chars[size_t(i - 1)].c, ch.c))
            lastOpportunity = i;

        // Spaces never force a break, so trailing spaces may hang past the width.
        const bool space = juce::CharacterFunctions::isWhitespace(ch.c);
        // With no opportunity on the current line the character simply overflows, which is how a
        // word wider than the width stays whole.
        if (! space && lineWidth + ch.advance > width && lastOpportunity > 0)
        {
            auto& before = chars[size_t(lastOpportunity - 1)];
            // A space before the opportunity is replaced by the newline rather than left at the
            // line's end; otherwise a newline is inserted before the opportunity's character.
            if (juce::CharacterFunctions::isWhitespace(before.c))
                before.becomesBreak = true;
            else
                chars[size_t(lastOpportunity)].breakBefore = true;

            lineWidth = 0.0f;
            // The new line already holds the characters from the opportunity up to, but not
            // including, i.
            for (int j = lastOpportunity; j < i; ++j)
                lineWidth += chars[size_t(j)].advance;
            lastOpportunity = -1;
        }
        lineWidth += ch.advance;
    }
}

void appendCharacters(std::vector<Character>& chars, const juce::String& run, const juce::Font& font, int attribute)
{
    for (auto p = run.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Measuring each character on its own means kerning between neighbours is not counted.
        chars.push_back({ c, attribute, font.getStringWidthFloat(juce::String::charToString(c)) });
    }
}

// Writes chars[from, to): breakBefore adds a newline ahead of the character, and becomesBreak
// writes a newline in the character's place.
juce::String withBreaksWritten(const std::vector<Character>& chars, size_t from, size_t to)
{
    juce::String run;
    for (auto i = from; i < to; ++i)
    {
        if (chars[i].breakBefore)
            run << '\n';
        run << (chars[i].becomesBreak ? juce::juce_wchar('\n') : chars[i].c);
    }
    return run;
}
} // namespace

juce::AttributedString withLineBreaksForWidth(const juce::AttributedString& text, float width)
{
    std::vector<Character> chars;
    // Characters are gathered attribute by attribute, in the order the attributes are stored, each
    // tagged with its attribute's index.
    for (int a = 0; a < text.getNumAttributes(); ++a)
    {
        const auto& attribute = text.getAttribute(a);
        appendCharacters(chars, text.getText().substring(attribute.range.getStart(), attribute.range.getEnd()),
                         attribute.font, a);
    }
    placeBreaks(chars, width);

    juce::AttributedString result;
    result.setJustification(text.getJustification());
    result.setWordWrap(text.getWordWrap());
    result.setReadingDirection(text.getReadingDirection());
    result.setLineSpacing(text.getLineSpacing());
    // Consecutive characters with the same attribute index make one appended run with that
    // attribute's font and colour.
    for (size_t start = 0; start < chars.size();)
    {
        auto end = start;
        while (end < chars.size() && chars[end].attribute == chars[start].attribute)
            ++end;
        const auto& attribute = text.getAttribute(chars[start].attribute);
        result.append(withBreaksWritten(chars, start, end), attribute.font, attribute.colour);
        start = end;
    }
    return result;
}

juce::String withLineBreaksForWidth(const juce::String& text, const juce::Font& font, float width)
{
    std::vector<Character> chars;
    appendCharacters(chars, text, font, 0);
    placeBreaks(chars, width);
    return withBreaksWritten(chars, 0, chars.size());
}

void createWrappedLayout(juce::TextLayout& layout, const juce::AttributedString& text, float width)
{
    // The layout is given the same width the breaks were computed for.
    layout.createLayout(withLineBreaksForWidth(text, width), width);
}
