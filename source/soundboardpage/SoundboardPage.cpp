#include "soundboardpage/SoundboardPage.h"

#include "appearance/Palette.h"
#include "podcastercomms/PodcastComms.h"

SoundboardPage::SoundboardPage()
{
    setName("SoundboardPage");
    setComponentID("SoundboardPage");
    // The hub comes to life with the page that shows its soundboard.
    PodcastComms::getInstance();
}

void SoundboardPage::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
}
