#include "common/SystemThreadName.h"

#include <pthread.h>

namespace
{
constexpr int kSystemNameBytes = 15;
}

juce::String systemThreadName(const juce::String& name)
{
    auto kept = name;
    while (kept.getNumBytesAsUTF8() > size_t(kSystemNameBytes))
        kept = kept.dropLastCharacters(1);
    return kept;
}

void showThreadNameToSystem(const juce::String& name)
{
    pthread_setname_np(pthread_self(), systemThreadName(name).toRawUTF8());
}
