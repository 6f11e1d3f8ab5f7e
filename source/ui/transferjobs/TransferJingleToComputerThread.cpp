/*
 * Runs one pad's download as a progress job: the constructor sets up the panel, run fetches the
 * sound into targetFile through SoundTransfer with progress and status callbacks, and
 * threadComplete removes the file after a cancel. result stays 0 when there is no console or the
 * path is relative.
 */
#include "transferjobs/TransferJingleToComputerThread.h"

#include "common/SystemThreadName.h"
#include "podcastercomms/PodcastComms.h"
#include "transferjobs/TransferJingleToMVXThread.h"
#include "utils/SoundTransfer.h"
#include "storage/TransferFileCleanUp.h"

namespace AudioUtils
{
TransferJingleToComputerThread::TransferJingleToComputerThread(const juce::String& file, int padIndex)
    : ThreadWithProgress(SoundTransfer::titleFor(file)),
      targetFile(file),
      pad(juce::uint8(SoundboardState::maskPadIndex(padIndex)))
{
    TransferFileCleanUp::getInstance()->clear();
    setIcon(createTransferIcon(false));
    setShowTimeRemaining(true);
}

TransferJingleToComputerThread::~TransferJingleToComputerThread()
{
    // Waits without a timeout while this object's members still exist, since run uses targetFile
    // and result.
    stopThread(-1);
}

void TransferJingleToComputerThread::run()
{
    showThreadNameToSystem("Sound Download");
    auto* hub = PodcastComms::getInstance();
    jassert(! hub->isPollingActive()); // the caller pauses the polling

    auto* console = hub->getProtocol();
    // juce::File expects an absolute path, so a relative one ends the job before it is built.
    if (console == nullptr || ! juce::File::isAbsolutePath(targetFile))
        return;
    result = SoundTransfer::downloadSound(*console, pad, juce::File(targetFile),
                                          [this](double value) { setProgress(value); },
                                          [this](const juce::String& text) { setStatusMessage(text); });
}

void TransferJingleToComputerThread::threadComplete(bool userPressedCancel)
{
    const juce::File file(targetFile);
    // Only a cancelled download is deleted; a failed one that left a file keeps it.
    if (userPressedCancel && file.existsAsFile())
        file.deleteFile();
}
} // namespace AudioUtils
