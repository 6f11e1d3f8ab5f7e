#pragma once

#include <juce_graphics/juce_graphics.h>

// JUCE's own layout breaks lines only at whitespace, so a Chinese or Japanese
// sentence, written without spaces, is one word that overflows its box. These
// lay text out at the break opportunities of the Unicode line-breaking
// algorithm (the system's: see LineBreaks.h): between ideographs and kana, never before closing
// punctuation or a small kana, never after an opening bracket; after spaces
// and hyphens in languages written with spaces.

// The text with a line break written in at every place a line must end to fit
// the width (a breaking space becomes the line break). Lines are filled
// greedily; a word wider than the width stays whole.
juce::AttributedString withLineBreaksForWidth(const juce::AttributedString& text, float width);

// The same for one font (an alert's message, say).
juce::String withLineBreaksForWidth(const juce::String& text, const juce::Font& font, float width);

// Lays the text out in the width with those breaks; justification and colours
// are the attributed string's own.
void createWrappedLayout(juce::TextLayout& layout, const juce::AttributedString& text, float width);
