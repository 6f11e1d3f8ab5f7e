#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

// The effects editor window: one per application, shown and hidden, never
// destroyed while the main component lives.
class DSPEditorWIndow : public juce::DocumentWindow
{
public:
    explicit DSPEditorWIndow(MainComponent& owner);
    ~DSPEditorWIndow() override;

    void closeButtonPressed() override;

private:
    MainComponent& mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DSPEditorWIndow)
};
