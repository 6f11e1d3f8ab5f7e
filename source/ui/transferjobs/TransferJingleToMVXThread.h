#pragma once

#include "firmware/bellhaven.h"
#include "threadwithprogress/ThreadWithProgress.h"

namespace AudioUtils
{
// A transfer's reply waits notice a cancel within a read slice, but a write
// the driver holds can take its whole timeout. Killed inside an exchange the
// job would keep the console's lock for ever, so the last resort waits long.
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
