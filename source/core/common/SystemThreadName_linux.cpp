/*
 * Names the calling thread for Linux tools, after shortening it to fit.
 */
#include "common/SystemThreadName.h"

#include <pthread.h>

void showThreadNameToSystem(const juce::String& name)
{
    pthread_setname_np(pthread_self(), systemThreadName(name).toRawUTF8());
}
