/*
 * Gives a pad-name label an editor whose typing goes through ConsoleNameInputFilter, capped at
 * kMaxCharacters.
 */
#include "soundboardpage/FileLabel.h"

#include "soundboardpage/ConsoleNameInputFilter.h"

FileLabel::FileLabel() = default;

juce::TextEditor* FileLabel::createEditorComponent()
{
    auto* nameEditor = juce::Label::createEditorComponent();
    nameEditor->setInputFilter(new ConsoleNameInputFilter(kMaxCharacters), true);
    return nameEditor;
}
