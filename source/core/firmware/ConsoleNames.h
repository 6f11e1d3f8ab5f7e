#pragma once

#include <juce_core/juce_core.h>

// Pad and bank names on the wire: UTF-8 with a terminating zero. The console
// keeps and returns at most kNameBytes bytes of a name, which may cut its
// last character in two. Names written by older software may be 8-bit
// Latin-1; bytes that are not valid UTF-8 are read that way.
namespace ConsoleNames
{
inline constexpr int kNameBytes = 16;

// The name's UTF-8 bytes and a terminator in out (capacity bytes, the rest
// zeroed); a name too long for it is cut at a whole character.
void encode(const juce::String& name, juce::uint8* out, int capacity);

// A name as the console returns it: at most maxBytes bytes, ending at the
// first zero. A character cut by the limit is dropped.
juce::String decode(const juce::uint8* bytes, int maxBytes);

int utf8Bytes(const juce::String& text);

// The longest start of text with at most maxChars characters whose UTF-8 form
// fits in maxBytes: what an editor may take of a name.
juce::String fit(const juce::String& text, int maxChars, int maxBytes = kNameBytes);
} // namespace ConsoleNames
