/*
 * Keeps a list of files for a cancelled job to delete; each method holds the lock while it touches
 * the list.
 */
#include "storage/TransferFileCleanUp.h"

JUCE_IMPLEMENT_SINGLETON(TransferFileCleanUp)

TransferFileCleanUp::~TransferFileCleanUp()
{
    clearSingletonInstance();
}

void TransferFileCleanUp::add(const juce::File& file)
{
    const juce::ScopedLock sl(lock);
    // A file added twice stays listed once.
    files.addIfNotAlreadyThere(file);
}

void TransferFileCleanUp::deleteAll()
{
    const juce::ScopedLock sl(lock);
    for (const auto& file : files)
    {
        if (file.existsAsFile())
            file.deleteFile();
        else if (file.isDirectory())
            file.deleteRecursively();
    }
    files.clear();
}

void TransferFileCleanUp::clear()
{
    const juce::ScopedLock sl(lock);
    files.clear();
}

juce::Array<juce::File> TransferFileCleanUp::getFiles() const
{
    const juce::ScopedLock sl(lock);
    // Returns a copy made while the lock is held.
    return files;
}
