#pragma once

#include "firmware/bellhaven.h"
#include "threadwithprogress/ThreadWithProgress.h"

namespace AudioUtils
{
// Sends one audio file to a pad behind the progress panel. The caller pauses
// the device polling first.
class TransferJingleToMVXThread : public ThreadWithProgress
{
public:
    TransferJingleToMVXThread(const juce::String& sourceFile, int pad);
    ~TransferJingleToMVXThread() override;

    void run() override;
    // The upload ends its console exchange; nothing of it is written to disk.
    juce::String getStoppingNotice() const override;

    // The upload result code; uploadFailed until the transfer has run.
    int getResult() const { return result.load(); }

    const juce::String sourceFile;
    const juce::uint8 pad;

private:
    std::atomic<int> result;
};

// The panel's icon for a transfer, its black redrawn to stand out on the panel.
std::unique_ptr<juce::Drawable> createTransferIcon(bool upload);
} // namespace AudioUtils
