#pragma once

#include "podcastercomms/SoundboardBehaviour.h"

// The application's front end of the hub's soundboard operations: transfer
// jobs behind the progress panel, alert windows titled "Moravox" and the
// system's file dialogs.
class GuiSoundboardBehaviour : public SoundboardBehaviour
{
public:
    JobOutcome runUpload(ConsoleProtocol& console, SoundboardState& model, const juce::String& sourcePath, int pad) override;
    JobOutcome runDownload(ConsoleProtocol& console, int pad, const juce::File& target) override;
    void showMessage(const juce::String& text) override;
    juce::Array<juce::File> chooseFilesToOpen(const juce::File& startFolder, const juce::String& patterns,
                                              bool allowMultiple) override;
    juce::File chooseFileToSave(const juce::File& proposed, const juce::String& pattern) override;
};
