/*
 * Runs the save and load preset dialogs asynchronously. Each command replaces the one static
 * chooser and launches it. Its callback first schedules the chooser's release, then returns if the
 * dialog was cancelled. Otherwise it records the chosen folder in Settings and saves or loads the
 * file through EffectsPresetFile with the PodcastComms instance.
 */
#include "dspeditor/EffectsPresetDialogs.h"

#include "common/AppInfo.h"
#include "files/EffectsPresetFile.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The open dialog; one at a time.
std::unique_ptr<juce::FileChooser>& activeChooser()
{
    // A function-local static, so a second command destroys the previous chooser when it assigns
    // the new one.
    static std::unique_ptr<juce::FileChooser> chooser;
    return chooser;
}

// Lets the dialog go once its callback has returned, so none outlives the message loop.
void releaseChooserLater()
{
    // The reset is posted to the message loop, so the FileChooser is not destroyed while its own
    // callback is still running.
    juce::MessageManager::callAsync([] { activeChooser().reset(); });
}
} // namespace

void saveEffectsPreset()
{
    auto* settings = Settings::getInstance();
    auto& chooser = activeChooser();
    chooser = std::make_unique<juce::FileChooser>(AppInfo::name(),
                                                  settings->getLastSavePosition().getChildFile(EffectsPresetFile::kDefaultName),
                                                  EffectsPresetFile::kPattern);
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync(flags, [](const juce::FileChooser& dialog) {
        const auto file = dialog.getResult();
        releaseChooserLater();
        // A cancelled dialog gives an empty File. Nothing is written and the remembered folder is
        // left as it was.
        if (file == juce::File())
            return;
        // The folder is stored before saving, so it is remembered even when the save fails.
        Settings::getInstance()->setLastSavePosition(file.getParentDirectory());
        // A file that cannot be written leaves nothing behind and says nothing.
        EffectsPresetFile::save(*PodcastComms::getInstance(), file);
    });
}

void loadEffectsPreset()
{
    auto* settings = Settings::getInstance();
    auto& chooser = activeChooser();
    chooser = std::make_unique<juce::FileChooser>(AppInfo::name(), settings->getLastLoadPosition(), EffectsPresetFile::kPattern);
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(flags, [](const juce::FileChooser& dialog) {
        const auto file = dialog.getResult();
        releaseChooserLater();
        if (file == juce::File())
            return;
        // The load folder is tracked apart from the save folder, so opening a preset does not move
        // where the next save dialog starts.
        Settings::getInstance()->setLastLoadPosition(file.getParentDirectory());
        EffectsPresetFile::load(*PodcastComms::getInstance(), file);
    });
}
