#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label for a pad's name: its editor takes at most 12 characters, as the
// console shows no more, and no more than the console keeps of a name.
class FileLabel : public juce::Label
{
public:
    static constexpr int kMaxCharacters = 12;

    FileLabel();

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileLabel)
};
