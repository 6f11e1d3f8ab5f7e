#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The XML text of a value tree (UTF-8, attributes wrapped at 60 columns, CR LF),
// written through a temporary sibling that then replaces the file.
bool saveTreeToXmlFile(const juce::File& file, const juce::ValueTree& tree);
// The tree parsed back; invalid when the file cannot be read or parsed.
juce::ValueTree loadTreeFromXmlFile(const juce::File& file);
