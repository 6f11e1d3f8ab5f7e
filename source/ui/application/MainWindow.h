#pragma once

#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"

// The single window of the application. Its maximise button opens the
// application menu instead of maximising.
class BellhavenApp::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow(const juce::String& name, LifeCycleCallbacks* lifeCycleCallbacks);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void maximiseButtonPressed() override;

    MainComponent& getMainComponent() { return *mainComponent; }

private:
    void placeWindow();

    MainComponent* mainComponent = nullptr; // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};
