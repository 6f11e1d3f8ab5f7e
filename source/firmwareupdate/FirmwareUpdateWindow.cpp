#include "firmwareupdate/FirmwareUpdateWindow.h"

#include "appearance/Palette.h"

FirmwareUpdateWindow::FirmwareUpdateWindow(const juce::String& title, MainComponent& owner)
    : juce::DocumentWindow(title, Palette::panelBackground(),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      mainComponent(owner)
{
    setComponentID("FirmwareUpdateWindow");
    // Put on the desktop only when an update is offered: a window added now
    // would be mapped by the native title bar's peer even while hidden.
    setUsingNativeTitleBar(true);
}

FirmwareUpdateWindow::~FirmwareUpdateWindow() = default;
