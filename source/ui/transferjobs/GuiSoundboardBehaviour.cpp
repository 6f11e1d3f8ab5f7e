/*
 * Puts the soundboard operations behind modal windows: each transfer runs as a progress job and
 * blocks in runThread until it has ended, while messages and file choices go through JUCE's alert
 * and file chooser dialogs. The console and model arguments go unused; the jobs reach the console
 * themselves.
 */
#include "transferjobs/GuiSoundboardBehaviour.h"

#include "transferjobs/TransferJingleToComputerThread.h"
#include "transferjobs/TransferJingleToMVXThread.h"

SoundboardBehaviour::JobOutcome GuiSoundboardBehaviour::runUpload(ConsoleProtocol&, SoundboardState&, const juce::String& sourcePath, int pad)
{
    AudioUtils::TransferJingleToMVXThread job(sourcePath, pad);
    // runThread returns false on cancel, so the outcome's second value is true exactly when the
    // user cancelled.
    const bool completed = job.runThread();
    return { job.getResult(), ! completed };
}

SoundboardBehaviour::JobOutcome GuiSoundboardBehaviour::runDownload(ConsoleProtocol&, int pad, const juce::File& target)
{
    AudioUtils::TransferJingleToComputerThread job(target.getFullPathName(), pad);
    const bool completed = job.runThread();
    return { job.getResult(), ! completed };
}

void GuiSoundboardBehaviour::showMessage(const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, "Moravox", TRANS(text));
}

juce::Array<juce::File> GuiSoundboardBehaviour::chooseFilesToOpen(const juce::File& startFolder, const juce::String& patterns,
                                                                  bool allowMultiple)
{
    juce::FileChooser chooser("Moravox", startFolder, patterns);
    // Both browse calls block until the dialog closes and return false when it is dismissed,
    // giving an empty array.
    const bool chosen = allowMultiple ? chooser.browseForMultipleFilesToOpen() : chooser.browseForFileToOpen();
    return chosen ? chooser.getResults() : juce::Array<juce::File>();
}

juce::File GuiSoundboardBehaviour::chooseFileToSave(const juce::File& proposed, const juce::String& pattern)
{
    juce::FileChooser chooser("Moravox", proposed, pattern);
    // true makes the chooser warn before overwriting; a dismissed dialog gives a default File.
    return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
}
