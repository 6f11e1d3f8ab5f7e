/*
 * Wraps one juce::AudioFormatManager, made on first use through JUCE's singleton macros and
 * deleted at shutdown, as the application's single place for making audio readers. isReadableAudio
 * tests a file by building a reader and dropping it at once.
 */
#include "utils/TarvikAudioFormatManager.h"

JUCE_IMPLEMENT_SINGLETON(TarvikAudioFormatManager)

TarvikAudioFormatManager::TarvikAudioFormatManager()
{
    // WAV is registered first, so it is also the default format.
    manager.registerBasicFormats();
}

TarvikAudioFormatManager::~TarvikAudioFormatManager()
{
    clearSingletonInstance();
}

std::unique_ptr<juce::AudioFormatReader> TarvikAudioFormatManager::createReaderFor(const juce::File& file)
{
    // A missing path or a folder gives null before any format is asked.
    if (! file.existsAsFile())
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader>(manager.createReaderFor(file));
}

bool TarvikAudioFormatManager::isReadableAudio(const juce::File& file)
{
    return createReaderFor(file) != nullptr;
}

juce::String TarvikAudioFormatManager::getWildcardForAllFormats() const
{
    return manager.getWildcardForAllFormats();
}
