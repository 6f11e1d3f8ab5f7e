/*
 * Makes an editable label whose text editor stays centred on the label and only as wide as its
 * text. The label creates a CenteredTextEditor and copies its font and editing colours onto it,
 * then calls recentre when the editor is shown and whenever the label is resized. The editor also
 * schedules a recentre after key presses. A ConsoleNameInputFilter limited to kMaxCharacters
 * checks what is typed.
 */
#include "soundboardpage/CenteredEditableLabel.h"

#include "soundboardpage/ConsoleNameInputFilter.h"

CenteredTextEditor::CenteredTextEditor(juce::Label& owner) : label(owner)
{
    // Passing true hands ownership of the filter to the editor.
    setInputFilter(new ConsoleNameInputFilter(kMaxCharacters), true);
    addListener(this);
    label.addComponentListener(this);
    addKeyListener(this);
}

CenteredTextEditor::~CenteredTextEditor()
{
    removeKeyListener(this);
    label.removeComponentListener(this);
    removeListener(this);
}

bool CenteredTextEditor::keyPressed(const juce::KeyPress&, juce::Component*)
{
    // The key itself is handled by the editor; this only follows the text's width.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<CenteredTextEditor>(this)] {
        if (safe != nullptr)
            safe->recentre();
    });
    return false;
}

void CenteredTextEditor::recentre()
{
    // The indents on both sides and the caret belong to the text's width.
    const int margin = 2 * getLeftIndent() + 2;
    const int textWidth = getFont().getStringWidth(getText()) + margin;
    const int w = juce::jmax(textWidth, kMinWidth);
    const int h = juce::jmax(0, label.getHeight() - 1);
    // Centred on the label's midpoint, one pixel further left, and one pixel shorter than the
    // label.
    setBounds(label.getWidth() / 2 - w / 2 - 1, 0, w, h);
}

//==============================================================================
CenteredEditableLabel::CenteredEditableLabel() = default;

juce::TextEditor* CenteredEditableLabel::createEditorComponent()
{
    auto* centredEditor = new CenteredTextEditor(*this);
    // The editor is given the label's font and editing colours, so it matches the label while
    // editing.
    centredEditor->applyFontToAllText(getLookAndFeel().getLabelFont(*this));
    centredEditor->setJustification(juce::Justification::centred);
    centredEditor->setColour(juce::TextEditor::textColourId, findColour(textWhenEditingColourId));
    centredEditor->setColour(juce::TextEditor::backgroundColourId, findColour(backgroundWhenEditingColourId));
    centredEditor->setColour(juce::TextEditor::outlineColourId, findColour(outlineWhenEditingColourId));
    centredEditor->setColour(juce::TextEditor::focusedOutlineColourId, findColour(outlineWhenEditingColourId));
    centredEditor->setColour(juce::TextEditor::highlightColourId, findColour(juce::TextEditor::highlightColourId));
    return centredEditor;
}

void CenteredEditableLabel::editorShown(juce::TextEditor* shown)
{
    // Only a CenteredTextEditor is recentred; any other editor is left as it is.
    if (auto* centred = dynamic_cast<CenteredTextEditor*>(shown))
        centred->recentre();
}

void CenteredEditableLabel::resized()
{
    juce::Label::resized();
    if (auto* centred = dynamic_cast<CenteredTextEditor*>(getCurrentTextEditor()))
        centred->recentre();
}

void CenteredEditableLabel::mouseUp(const juce::MouseEvent& e)
{
    // The editor opens on release rather than on press, and not after a drag or a popup-menu
    // click.
    if (isEditableOnSingleClick() && isEnabled() && contains(e.getPosition())
        && ! (e.mouseWasDraggedSinceMouseDown() || e.mods.isPopupMenu()))
        showEditor();
}
