#include "application/MainWindow.h"

#include "application/WindowPlacement.h"
#include "settings/Settings.h"

namespace
{
juce::Colour windowBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
}
} // namespace

BellhavenApp::MainWindow::MainWindow(const juce::String&, LifeCycleCallbacks* lifeCycleCallbacks)
    : DocumentWindow(" ", windowBackground(), DocumentWindow::allButtons, true)
{
    auto content = std::make_unique<MainComponent>(lifeCycleCallbacks);
    mainComponent = content.get();

    setUsingNativeTitleBar(false);
    // A window's name is its title here, and the title stays blank so the
    // title bar shows the wordmark; others find this window by its ID.
    setComponentID("MainWindow");
    setContentOwned(content.release(), true);
    placeWindow();
    setVisible(true);
}

BellhavenApp::MainWindow::~MainWindow()
{
    Settings::getInstance()->getUserSettings()->setValue(SettingsKeys::winPos, getWindowStateAsString());
    clearContentComponent();
}

void BellhavenApp::MainWindow::placeWindow()
{
    const juce::String saved = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::winPos);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int usableHeight = display != nullptr ? display->userArea.getHeight() : getHeight();

    // The saved state includes the title bar, so it is compared with the
    // window's height rather than the content's.
    auto& settings = *Settings::getInstance();
    switch (decideWindowPlacement(saved, getHeight(), usableHeight, settings.getSmallWindowMode()))
    {
        case WindowPlacement::restoreSaved:
            restoreWindowStateFromString(saved);
            return;
        case WindowPlacement::smallTopLeft:
            settings.setSmallWindowMode(true);
            mainComponent->applyWindowSizeMode();
            break;
        case WindowPlacement::topLeft:
            break;
    }
    setBounds(0, 0, getWidth(), getHeight());
}

void BellhavenApp::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void BellhavenApp::MainWindow::maximiseButtonPressed()
{
    auto& model = mainComponent->getMenuModel();
    const int chosen = model.getMenuForIndex(0, {}).showAt({juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()});
    model.menuItemSelected(chosen, 0);
    repaint();
}
