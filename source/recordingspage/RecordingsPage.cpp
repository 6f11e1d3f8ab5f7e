/*
 * Builds the Podcasts page, which fills itself with the panel colour and here only records whether
 * rescanning is on.
 */
#include "recordingspage/RecordingsPage.h"

#include "appearance/Palette.h"

RecordingsPage::RecordingsPage()
{
    setName("RecordingsPage");
    setComponentID("RecordingsPage");
}

void RecordingsPage::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
}

void RecordingsPage::startRescanning()
{
    rescanning = true;
}

void RecordingsPage::stopRescanning()
{
    rescanning = false;
}
