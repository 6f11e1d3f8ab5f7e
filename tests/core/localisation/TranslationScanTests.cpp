#include "localisation/Localisation.h"

#include "support/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

// Reads the application's sources for the texts a person sees: every literal
// handed to the translation call, and every literal handed straight to a
// label, button, tooltip, menu, alert or progress panel. The first must be a
// key of every translation file; the second must not exist, unless it is a
// name or a symbol that reads the same in every language.
namespace
{
struct Literal
{
    juce::String text; // as the compiler sees it, escapes resolved
    juce::String where;
};

// Calls whose first argument is an English key.
const std::set<juce::String> translationCalls = {"TRANS", "translate", "NEEDS_TRANS"};

// Calls that put a text on the screen.
const std::set<juce::String> displayCalls = {
    "setText",         "setButtonText",      "setTooltip",    "addItem",        "addSubMenu",
    "addSectionHeader", "setTitle",          "setStatusMessage", "showMessage",  "askOkCancel",
    "showMessageBox",  "showMessageBoxAsync", "showOkCancelBox", "showYesNoCancelBox", "showYesNoBox",
    "drawText",        "drawFittedText",     "setTextToDisplay"};

// Literals allowed on the screen untranslated, with the reason.
const std::map<juce::String, const char*> untranslatedOnPurpose = {
    {"Moravox", "the product's name"},
    {"BETA", "the build marker beside the wordmark"},
    {"DM", "the console's own badge"},
    {"WAV", "a file format"},
    {"MP3", "a file format"},
    {"REAPER", "the audio editor whose project format the export writes"},
    {"Error", "shown before any language or font is loaded"},
    {"Missing fonts, please reinstall ", "shown before any language or font is loaded"},
};

using Text = std::u32string; // indexable in constant time, unlike juce::String

// Source text with comments blanked out; string and character literals kept.
Text withoutComments(const Text& s)
{
    Text out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto c = s[i];
        const auto next = i + 1 < s.size() ? s[i + 1] : U'\0';
        if (c == U'/' && next == U'/')
        {
            while (i < s.size() && s[i] != U'\n')
                ++i;
            if (i < s.size())
                out += U'\n';
            continue;
        }
        if (c == U'/' && next == U'*')
        {
            for (i += 2; i + 1 < s.size() && ! (s[i] == U'*' && s[i + 1] == U'/'); ++i)
                out += s[i] == U'\n' ? U'\n' : U' ';
            ++i;
            continue;
        }
        out += c;
        if (c == U'"' || c == U'\'')
        {
            for (++i; i < s.size() && s[i] != c; ++i)
            {
                if (s[i] == U'\\' && i + 1 < s.size())
                    out += s[i++];
                out += s[i];
            }
            if (i < s.size())
                out += s[i];
        }
    }
    return out;
}

// The literal that starts at index i (on its opening quote); adjacent
// literals are joined as the compiler joins them. Returns the index after it.
size_t readLiteral(const Text& s, size_t i, juce::String& text)
{
    juce::MemoryOutputStream bytes;
    for (;;)
    {
        for (++i; i < s.size() && s[i] != U'"'; ++i)
        {
            auto c = s[i];
            if (c == U'\\' && i + 1 < s.size())
            {
                const auto e = s[++i];
                if (e == U'n')
                    bytes << "\n";
                else if (e == U't')
                    bytes << "\t";
                else if (e == U'r')
                    bytes << "\r";
                else if (e == U'x')
                {
                    int value = 0;
                    for (int digits = 0; digits < 2 && i + 1 < s.size()
                                         && juce::CharacterFunctions::getHexDigitValue(juce::juce_wchar(s[i + 1])) >= 0;
                         ++digits)
                        value = value * 16 + juce::CharacterFunctions::getHexDigitValue(juce::juce_wchar(s[++i]));
                    bytes.writeByte(char(value));
                }
                else
                    bytes << juce::String::charToString(juce::juce_wchar(e));
            }
            else
            {
                bytes << juce::String::charToString(juce::juce_wchar(c));
            }
        }
        ++i; // the closing quote
        size_t next = i;
        while (next < s.size() && juce::CharacterFunctions::isWhitespace(juce::juce_wchar(s[next])))
            ++next;
        if (next < s.size() && s[next] == U'"')
        {
            i = next;
            continue;
        }
        break;
    }
    text = juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), int(bytes.getDataSize()));
    return i;
}

// Index after the literal that starts at i (string or character).
size_t skipLiteral(const Text& s, size_t i)
{
    const auto quote = s[i];
    for (++i; i < s.size() && s[i] != quote; ++i)
        if (s[i] == U'\\')
            ++i;
    return i + 1;
}

// Index of the parenthesis that closes the one at open.
size_t closingParenthesis(const Text& s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size();)
    {
        const auto c = s[i];
        if (c == U'"' || c == U'\'')
        {
            i = skipLiteral(s, i);
            continue;
        }
        if (c == U'(')
            ++depth;
        else if (c == U')' && --depth == 0)
            return i;
        ++i;
    }
    return s.size();
}

bool isIdentifierChar(char32_t c) { return (c < 128 && std::isalnum(int(c))) || c == U'_'; }

// Every call "name(args)" in the text, in order, as (name, index of "(").
std::vector<std::pair<juce::String, size_t>> callsIn(const Text& s)
{
    std::vector<std::pair<juce::String, size_t>> calls;
    for (size_t i = 0; i < s.size();)
    {
        const auto c = s[i];
        if (c == U'"' || c == U'\'')
        {
            i = skipLiteral(s, i);
            continue;
        }
        if (! isIdentifierChar(c) || (i > 0 && isIdentifierChar(s[i - 1])))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < s.size() && isIdentifierChar(s[end]))
            ++end;
        size_t open = end;
        while (open < s.size() && (s[open] == U' ' || s[open] == U'\n'))
            ++open;
        if (open < s.size() && s[open] == U'(')
            calls.push_back({juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(s.data() + i)),
                                          end - i),
                             open});
        i = end;
    }
    return calls;
}

// Line numbers by binary search over where each line starts.
struct Lines
{
    explicit Lines(const Text& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == U'\n')
                starts.push_back(i + 1);
    }
    int of(size_t index) const { return int(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) + 1; }
    std::vector<size_t> starts;
};

bool hasLetters(const juce::String& text)
{
    for (auto c : text)
        if (juce::CharacterFunctions::isLetter(c))
            return true;
    return false;
}

struct ScanResult
{
    std::vector<Literal> keys;         // literals passed to the translation call
    std::vector<Literal> untranslated; // literals put on the screen without it
};

void scan(const juce::String& source, const juce::String& fileName, ScanResult& result)
{
    const auto utf32 = source.toUTF32();
    const auto s = withoutComments(Text(reinterpret_cast<const char32_t*>(utf32.getAddress())));
    const Lines lines(s);
    for (const auto& [name, open] : callsIn(s))
    {
        const bool translation = translationCalls.count(name) > 0;
        if (! translation && displayCalls.count(name) == 0)
            continue;
        const size_t close = closingParenthesis(s, open);
        const auto where = fileName + ":" + juce::String(lines.of(open));
        if (translation)
        {
            size_t i = open + 1;
            while (i < close && juce::CharacterFunctions::isWhitespace(juce::juce_wchar(s[i])))
                ++i;
            // A key with characters beyond ASCII comes wrapped, to be read as UTF-8.
            for (const Text wrapper : { Text(U"juce::CharPointer_UTF8("), Text(U"CharPointer_UTF8(") })
                if (s.compare(i, wrapper.size(), wrapper) == 0)
                    i += wrapper.size();
            if (i < close && s[i] == U'"')
            {
                juce::String text;
                readLiteral(s, i, text);
                result.keys.push_back({text, where});
            }
            continue;
        }

        // The arguments with every translated piece blanked out.
        auto args = s.substr(open + 1, close - open - 1);
        for (const auto& [inner, innerOpen] : callsIn(args))
        {
            if (translationCalls.count(inner) == 0 && inner != "fillIn")
                continue;
            const size_t innerClose = closingParenthesis(args, innerOpen);
            std::fill(args.begin() + std::ptrdiff_t(innerOpen + 1), args.begin() + std::ptrdiff_t(innerClose), U' ');
        }
        for (size_t i = 0; i < args.size();)
        {
            if (args[i] == U'\'')
            {
                i = skipLiteral(args, i);
                continue;
            }
            if (args[i] != U'"')
            {
                ++i;
                continue;
            }
            juce::String text;
            i = readLiteral(args, i, text);
            if (hasLetters(text) && untranslatedOnPurpose.count(text) == 0)
                result.untranslated.push_back({text, where + " " + name});
        }
    }
}

ScanResult scanSources()
{
    ScanResult result;
    const juce::File root(juce::String(MORAVOX_SOURCE_DIR) + "/source");
    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*.cpp;*.h", juce::File::findFiles))
        scan(entry.getFile().loadFileAsString(), entry.getFile().getRelativePathFrom(root), result);
    return result;
}

juce::StringArray keysOf(const char* code)
{
    const juce::LocalisedStrings strings(translationText(code), false);
    return strings.getMappings().getAllKeys();
}
} // namespace

TEST(TranslationScan, FindsTranslatedAndUntranslatedTextsInSource)
{
    // The scanner itself, on a small source with each shape it must read.
    ScanResult r;
    scan("label.setText(TRANS(\"Name\"), juce::dontSendNotification);\n"
         "// button.setButtonText(\"In a comment\");\n"
         "button.setButtonText (\"Bare\");\n"
         "menu.addItem(1, fillIn(TRANS(\"About {product}\"), { { \"product\", name } }));\n"
         "box.setTooltip(\"Two \" \"pieces\");\n"
         "const char* k = NEEDS_TRANS(\"Line\\nbreak\");\n"
         "g.drawText(\"BETA\", 0, 0, 10, 10, j);\n"
         "x = juce::translate(\"Time remaining : \") + y;\n",
         "sample.cpp", r);
    juce::StringArray keys, untranslated;
    for (const auto& k : r.keys)
        keys.add(k.text);
    for (const auto& u : r.untranslated)
        untranslated.add(u.text);
    EXPECT_EQ(keys, juce::StringArray({"Name", "About {product}", "Line\nbreak", "Time remaining : "}));
    EXPECT_EQ(untranslated, juce::StringArray({"Bare", "Two pieces"}));
    EXPECT_EQ(r.untranslated[0].where, "sample.cpp:3 setButtonText");
}

TEST(TranslationScan, EveryTextTheSourcesTranslateIsAKeyInEveryFile)
{
    const auto result = scanSources();
    ASSERT_GT(result.keys.size(), 100u) << "the scanner found too few texts: is the source folder right?";
    for (const auto& language : InterfaceTexts::translatedLanguages)
    {
        const auto keys = keysOf(language.code);
        for (const auto& key : result.keys)
            EXPECT_TRUE(keys.contains(key.text))
                << "\"" << key.text << "\" (" << key.where << ") is not a key of translation-" << language.code << ".txt";
    }
}

TEST(TranslationScan, NoTextReachesTheScreenWithoutTheTranslationCall)
{
    const auto result = scanSources();
    for (const auto& text : result.untranslated)
        ADD_FAILURE() << "\"" << text.text << "\" is shown untranslated at " << text.where;
}

TEST(TranslationScan, EveryFileHasTheSameKeysInTheSameOrder)
{
    const auto reference = keysOf("de");
    for (const auto& language : InterfaceTexts::translatedLanguages)
        EXPECT_EQ(keysOf(language.code), reference) << language.code;
}
