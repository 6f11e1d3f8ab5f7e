/*
 * Runs one pad's upload as a progress job and builds the icons both transfer jobs put on the
 * panel. result starts as uploadFailed and is overwritten only when the source is an existing
 * absolute file and the hub has a console. The upload reports progress only, not status text, and
 * its stopping notice replaces the base's disk-writing one.
 */
#include "transferjobs/TransferJingleToMVXThread.h"

#include "common/SystemThreadName.h"
#include "appearance/Palette.h"
#include "podcastercomms/PodcastComms.h"
#include "storage/ExistingFile.h"
#include "utils/SoundTransfer.h"

#include <BinaryData.h>

namespace AudioUtils
{
std::unique_ptr<juce::Drawable> createTransferIcon(bool upload)
{
    auto icon = upload ? juce::Drawable::createFromImageData(BinaryData::upload_svg, BinaryData::upload_svgSize)
                       : juce::Drawable::createFromImageData(BinaryData::download_svg, BinaryData::download_svgSize);
    // createFromImageData returns null when the data cannot be read; the job then simply shows no
    // icon.
    if (icon != nullptr)
    {
        // Black parts take the colour most contrasting with palette entry 3, so the arrow stays
        // visible on the panel.
        icon->replaceColour(juce::Colours::black, Palette::colour(3).contrasting(1.0f));
    }
    return icon;
}

TransferJingleToMVXThread::TransferJingleToMVXThread(const juce::String& file, int padIndex)
    : ThreadWithProgress(SoundTransfer::tagFor(file)),
      sourceFile(file),
      pad(juce::uint8(SoundboardState::maskPadIndex(padIndex))),
      result(SoundTransfer::uploadFailed)
{
    setIcon(createTransferIcon(true));
    setShowTimeRemaining(true);
}

TransferJingleToMVXThread::~TransferJingleToMVXThread()
{
    // Waits without a timeout while sourceFile and result still exist, as run reads and writes
    // them.
    stopThread(-1);
}

juce::String TransferJingleToMVXThread::getStoppingNotice() const
{
    return TRANS("Please wait ...");
}

void TransferJingleToMVXThread::run()
{
    showThreadNameToSystem("Sound Upload");
    if (! isExistingAbsoluteFile(sourceFile))
        return;
    // Clears any status text left on the shared panel, since this job never sets one itself.
    setStatusMessage({});

    auto* hub = PodcastComms::getInstance();
    jassert(! hub->isPollingActive()); // the caller pauses the polling

    auto* console = hub->getProtocol();
    if (console == nullptr)
        return;
    result = SoundTransfer::uploadSound(*console, sourceFile, pad, &hub->soundboard,
                                        [this](double value) { setProgress(value); });
}
} // namespace AudioUtils
