#pragma once

#include <juce_events/juce_events.h>

// The files the running background job has created. A cancelled job deletes
// them all; a job that ends any other way only forgets them.
class TransferFileCleanUp : public juce::DeletedAtShutdown
{
public:
    TransferFileCleanUp() = default;
    ~TransferFileCleanUp() override; // frees the list, deletes no file

    JUCE_DECLARE_SINGLETON(TransferFileCleanUp, false)

    void add(const juce::File& file);
    // Deletes every listed file that exists (a listed folder is removed), then clears the list.
    void deleteAll();
    void clear();
    juce::Array<juce::File> getFiles() const;

private:
    mutable juce::CriticalSection lock; // guards files
    juce::Array<juce::File> files;

    JUCE_DECLARE_NON_COPYABLE(TransferFileCleanUp)
};
