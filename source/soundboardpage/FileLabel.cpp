/*
 * A label whose inline editor limits typed text to kMaxCharacters characters.
 */
#include "soundboardpage/FileLabel.h"

FileLabel::FileLabel() = default;

juce::TextEditor* FileLabel::createEditorComponent()
{
    auto* nameEditor = juce::Label::createEditorComponent();
    nameEditor->setInputRestrictions(kMaxCharacters);
    return nameEditor;
}
