#pragma once

#include "firmware/bellhaven.h"
#include "threadwithprogress/ThreadWithProgress.h"

namespace AudioUtils
{
// A transfer notices a cancel between blocks; a block whose reply is late
// holds it for one exchange with all its attempts.
inline constexpr int kTransferStopTimeoutMs = ConsoleProtocol::kAwaitDeadlineMs * ConsoleProtocol::kAttempts + 1000;

// Sends one audio file to a pad behind the progress panel. The caller pauses
// the device polling first.
class TransferJingleToMVXThread : public ThreadWithProgress
{
public:
    TransferJingleToMVXThread(const juce::String& sourceFile, int pad);
    ~TransferJingleToMVXThread() override;

    void run() override;
    int getStopTimeoutMs() const override { return kTransferStopTimeoutMs; }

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
