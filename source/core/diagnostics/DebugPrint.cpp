#include "diagnostics/DebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace
{
std::mutex sinkMutex;
std::shared_ptr<DebugPrint::Sink> currentSink; // guarded by sinkMutex

std::shared_ptr<DebugPrint::Sink> loadSink()
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    return currentSink;
}
} // namespace

void DebugPrint::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    currentSink = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
}

void debugPrint(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    // Formatting happens even with no sink, so a bad format shows up in every build.
    if (auto sink = loadSink())
        (*sink)(juce::String::fromUTF8(buffer));
}
