#pragma once

#include "transferjobs/TransferJingleToMVXThread.h"

namespace AudioUtils
{
// Receives one pad's sound into a WAV file behind the progress panel, then
// normalises it when the console asks for that ("Finalising Audio"). A
// cancelled download deletes the file.
class TransferJingleToComputerThread : public ThreadWithProgress
{
public:
    TransferJingleToComputerThread(const juce::String& targetFile, int pad);
    ~TransferJingleToComputerThread() override;

    void run() override;
    void threadComplete(bool userPressedCancel) override;

    // Non-zero once the sound was received.
    int getResult() const { return result.load(); }

    const juce::String targetFile;
    const juce::uint8 pad;

private:
    std::atomic<int> result { 0 };
};
} // namespace AudioUtils
