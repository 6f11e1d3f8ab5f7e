#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// printf-style diagnostics of the device link. Lines are formatted and then
// dropped unless a sink has been installed (tests and debug logging do).
void debugPrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace DebugPrint
{
using Sink = std::function<void(const juce::String& line)>;

// Installs the sink that receives every formatted line; an empty sink drops them.
// Called from any thread; the sink itself is called on the thread that printed.
void setSink(Sink sink);
} // namespace DebugPrint
