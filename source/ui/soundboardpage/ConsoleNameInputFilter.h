#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The input filter of the name editors: a name stays within its character
// limit and within the 16 bytes of UTF-8 the console keeps, so what a user
// typed is what the console shows and gives back.
class ConsoleNameInputFilter : public juce::TextEditor::InputFilter
{
public:
    explicit ConsoleNameInputFilter(int maxCharacters);

    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    const int maxCharacters;
};
