#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor of a CenteredEditableLabel: it keeps itself as wide as its text
// and centred over the label, so the text does not jump when editing starts.
class CenteredTextEditor : public juce::TextEditor,
                           private juce::TextEditor::Listener,
                           private juce::ComponentListener,
                           private juce::KeyListener
{
public:
    static constexpr int kMinWidth = 32;
    static constexpr int kMaxCharacters = 16;

    explicit CenteredTextEditor(juce::Label& owner);
    ~CenteredTextEditor() override;

    void recentre();
    using juce::TextEditor::keyPressed;

private:
    void textEditorTextChanged(juce::TextEditor&) override { recentre(); }
    void componentMovedOrResized(juce::Component&, bool, bool) override { recentre(); }
    bool keyPressed(const juce::KeyPress&, juce::Component*) override;

    juce::Label& label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CenteredTextEditor)
};

// A label whose text stays centred while it is edited; the bank name.
class CenteredEditableLabel : public juce::Label
{
public:
    CenteredEditableLabel();

    void mouseUp(const juce::MouseEvent& e) override;
    void resized() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown(juce::TextEditor* editor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CenteredEditableLabel)
};
