#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML from outside (show archives, the sound-cache index, effects presets,
// stored options and podcast data) is read with expat, which was written for
// hostile text, and the juce::XmlElement is built from its callbacks. JUCE
// 7.0.5's own parser loops forever on some malformed texts ("<f><??>>") and
// reads past the end of a string holding broken UTF-8, so it only ever sees
// the XML we write ourselves.
namespace UntrustedXml
{
// Nesting deeper than this below the root is refused: our files are a few levels deep.
constexpr int kMaxDepth = 64;

// More attributes on one element than this are refused: our widest element
// (an effects channel) has a few dozen, and building a tree from many more
// costs time that grows with the square of the count.
constexpr int kMaxAttributes = 256;

// Plain XML as our files use it: an optional declaration, comments, one root
// element, attributes in quotes, text, character and predefined entity
// references, CDATA. Also read, as JUCE's writer makes them: references to
// control characters, surrogates, U+FFFE and U+FFFF, which XML 1.0 lacks.
// Refused: a doctype (so no entity declarations), other processing
// instructions, broken UTF-8, NUL, deeper nesting or more attributes than
// above, and anything else expat rejects. Null when refused.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// Raw bytes, as read from a file; an optional UTF-8 byte-order mark is allowed.
std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size);

// Whole file; null as above, or when it is larger than maxBytes.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::int64 maxBytes);
} // namespace UntrustedXml
