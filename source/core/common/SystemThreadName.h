#pragma once

#include <juce_core/juce_core.h>

// Shows the calling thread's name to the system (top -H, ps -L, debuggers).
// Linux keeps 15 bytes of a name and refuses a longer one outright, which
// leaves a juce::Thread named "HID Device Thread" unnamed: this keeps the
// first 15 bytes instead, cut at a character boundary.
void showThreadNameToSystem(const juce::String& name);

// The part of a name Linux keeps (Windows keeps the whole name).
juce::String systemThreadName(const juce::String& name);
