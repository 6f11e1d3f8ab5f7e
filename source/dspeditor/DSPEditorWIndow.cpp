/*
 * Builds the effects editor window with every title-bar button and its own title bar; closing only
 * hides it.
 */
#include "dspeditor/DSPEditorWIndow.h"

#include "appearance/Palette.h"

DSPEditorWIndow::DSPEditorWIndow(MainComponent& owner)
    : juce::DocumentWindow({}, Palette::panelBackground(), juce::DocumentWindow::allButtons, true),
      mainComponent(owner)
{
    setComponentID("DSPEditorWIndow");
    setUsingNativeTitleBar(false);
}

DSPEditorWIndow::~DSPEditorWIndow() = default;

void DSPEditorWIndow::closeButtonPressed()
{
    setVisible(false);
}
