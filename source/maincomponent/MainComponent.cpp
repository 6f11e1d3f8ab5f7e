/*
 * Lays out the main window's content: it sizes itself from the small-window setting, shows a
 * wordmark button rebuilt for light or dark appearance, and paints the panel background with a
 * beta label on beta builds.
 */
#include "maincomponent/MainComponent.h"

#include "appearance/Palette.h"
#include "appearance/Wordmark.h"
#include "common/AppInfo.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

MainComponent::MainComponent(ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks)
    : lifeCycleCallbacks(callbacks), menuModel(*this, callbacks)
{
    // Called first so the settings exist before applyWindowSizeMode reads them.
    Settings::getInstance();
    setOpaque(true);
    setComponentID("MainComponent");

    applyWindowSizeMode();
    addAndMakeVisible(wordmarkButton);
    rebuildWordmark();
}

MainComponent::~MainComponent() = default;

void MainComponent::applyWindowSizeMode()
{
    if (Settings::getInstance()->getSmallWindowMode())
        setSize(kSmallWidth, kSmallHeight);
    else
        setSize(kLargeWidth, kLargeHeight);
}

void MainComponent::applyTheme()
{
    rebuildWordmark();
    repaint();
}

void MainComponent::rebuildWordmark()
{
    auto image = createWordmark(Palette::isDarkMode());
    // One image serves the normal, hover and pressed states.
    wordmarkButton.setImages(image.get(), image.get(), image.get());
}

void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
    if (isBetaBuild())
    {
        g.setColour(Palette::panelText());
        g.setFont(getFont(15.0f, 0));
        // Placed 13 px right of the wordmark's left edge and 42 px from the top.
        g.drawText("BETA", wordmarkButton.getX() + 13, 42, 45, 20, juce::Justification::centredLeft, true);
    }
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The margin b is 3% of the height and the band a is 14%. At 790 px, b is 23 and a is 110, so
    // the button sits at (23, 12), 64 px high and w minus 46 wide.
    const int b = int(0.03f * float(h));
    const int a = int(0.14f * float(h));
    wordmarkButton.setBounds(b, b - b / 2, juce::jmax(0, w - 2 * b), juce::jmax(0, a - 2 * b));
}
