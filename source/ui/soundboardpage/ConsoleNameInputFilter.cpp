#include "soundboardpage/ConsoleNameInputFilter.h"

#include "soundboard/SoundboardViewRules.h"

ConsoleNameInputFilter::ConsoleNameInputFilter(int maxChars) : maxCharacters(maxChars) {}

juce::String ConsoleNameInputFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    // The input replaces the selection, so only the text around it is kept.
    const auto text = editor.getText();
    const auto selection = editor.getHighlightedRegion();
    const auto kept = text.substring(0, selection.getStart()) + text.substring(selection.getEnd());
    return SoundboardView::nameInputThatFits(kept, newInput, maxCharacters);
}
