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

// How often the process's thread of this name (as the system keeps it, cut
// to 15 characters) has gone to sleep and been woken; -1 when there is none.
juce::int64 threadWakeUps(const juce::String& threadName);

// A fresh, empty folder for one test; removed when the process ends.
juce::File makeTempFolder(const juce::String& name);
void removeTempFolders();

// Where a test puts files it wants to keep for a person to look at.
juce::File outputFolder();

// Built with AddressSanitizer or ThreadSanitizer: they reserve terabytes of
// address space, so an address-space limit cannot be put on a process, and
// timings are several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
} // namespace TestSupport
