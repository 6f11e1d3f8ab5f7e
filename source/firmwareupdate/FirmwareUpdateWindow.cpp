#include "firmwareupdate/FirmwareUpdateWindow.h"

#include "appearance/Palette.h"

FirmwareUpdateWindow::FirmwareUpdateWindow(const juce::String& title, MainComponent& owner)
    : juce::DocumentWindow(title, Palette::panelBackground(),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      mainComponent(owner)
{
    setComponentID("FirmwareUpdateWindow");
    setUsingNativeTitleBar(true);
}

FirmwareUpdateWindow::~FirmwareUpdateWindow() = default;
