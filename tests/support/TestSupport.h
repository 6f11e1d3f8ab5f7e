#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestSupport
{
// Pumps the message loop until the predicate holds or the time runs out;
// returns the predicate's last value.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Pumps the message loop for the given time.
void pumpFor(int milliseconds);

// A fresh, empty folder for one test; removed when the process ends.
juce::File makeTempFolder(const juce::String& name);
void removeTempFolders();

// Where a test puts files it wants to keep for a person to look at.
juce::File outputFolder();
} // namespace TestSupport
