#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML from outside (show archives, effects presets, stored options) passes a
// strict well-formedness check before JUCE's parser sees it. JUCE 7.0.5's
// parser loops forever on some malformed texts ("<f><??>>") and reads past
// the end of a string holding broken UTF-8, so a damaged or hostile file
// could freeze or crash the application.
namespace UntrustedXml
{
// Plain XML as our files use it: an optional declaration, comments, one root
// element, attributes in quotes, text, character and entity references,
// CDATA. No doctype and no other processing instructions.
bool isPlainWellFormed(const juce::String& text);

// Null when the text is not plain well-formed XML.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// Raw bytes, as read from a file: null unless valid UTF-8 (an optional BOM
// allowed) and plain well-formed.
std::unique_ptr<juce::XmlElement> parse(const void* data, size_t size);

// Whole file; null as above, or when it is larger than maxBytes.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::int64 maxBytes);
} // namespace UntrustedXml
