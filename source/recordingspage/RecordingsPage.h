#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Podcasts" page: the recordings on the console's card while it is in
// Podcast Transfer Mode.
class RecordingsPage : public juce::Component
{
public:
    RecordingsPage();

    void paint(juce::Graphics& g) override;

    // The list rescans the card once a second while the page is showing.
    void startRescanning();
    void stopRescanning();
    bool isRescanning() const { return rescanning; }

private:
    bool rescanning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordingsPage)
};
