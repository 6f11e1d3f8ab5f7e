#pragma once

#include <juce_graphics/juce_graphics.h>

// JUCE's own layout breaks lines only at whitespace, so a Chinese or Japanese
// sentence, written without spaces, is one word that overflows its box. These
// lay text out with breaks also allowed between CJK characters, keeping the
// usual rules: no line starts with closing punctuation or a small kana, none
// ends with an opening bracket. Text with spaces wraps as JUCE would wrap it.

// The text with a line break written in at every place a line must end to fit
// the width (a breaking space becomes the line break).
juce::AttributedString withLineBreaksForWidth(const juce::AttributedString& text, float width);

// Lays the text out in the width with those breaks; justification and colours
// are the attributed string's own.
void createWrappedLayout(juce::TextLayout& layout, const juce::AttributedString& text, float width);
