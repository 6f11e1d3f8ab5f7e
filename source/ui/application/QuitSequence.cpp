/*
 * Writes the pending console edits before the quit and decides who hears about the ones that
 * failed. A user's quit shows a modal alert and quits once it is answered; a signalled quit stores
 * the list in the user settings instead. At the next start, showWhatTheLastSessionLeft reads that
 * list once, removes it and shows it. The entry points run on the message thread, because the
 * alert needs a running message loop.
 */
#include "application/QuitSequence.h"

#include "common/AppInfo.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

namespace
{
// User-settings key that holds the unwritten names, one per line.
const juce::String kUnwrittenKey = "unwrittenAtLastQuit";

void showWarning(const juce::String& message, std::function<void()> whenAnswered)
{
    // Built as JUCE builds its message boxes, so it has the application's look;
    // the description lets a screen reader (and a test) read the message.
    auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        AppInfo::name(), message, TRANS("OK"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
    alert->setDescription(message);
    // The alert deletes itself when dismissed; whenAnswered may be empty, as it is for the
    // next-start notice, hence the check.
    alert->enterModalState(true, juce::ModalCallbackFunction::create([whenAnswered = std::move(whenAnswered)](int) {
                               if (whenAnswered)
                                   whenAnswered();
                           }),
                           true);
}
} // namespace

namespace QuitSequence
{
juce::StringArray finishConsoleWrites()
{
    // Does not create the hub: if it was never made, there is nothing to write.
    auto* hub = PodcastComms::getInstanceWithoutCreating();
    if (hub == nullptr)
        return {};
    // Polling is paused first so that no new reads compete with the writes being waited for.
    hub->pausePolling();
    return hub->finishWrites(PodcastComms::kQuitWaitMs);
}

void quitAfterConsoleWrites(AskedBy askedBy, std::function<void()> quit)
{
    const auto unwritten = finishConsoleWrites();
    if (unwritten.isEmpty())
    {
        quit();
        return;
    }
    if (askedBy == AskedBy::signal)
    {
        keepForNextStart(unwritten);
        quit();
        return;
    }
    showWarning(unwrittenChangesMessage(unwritten), std::move(quit));
}

void keepForNextStart(const juce::StringArray& unwritten)
{
    if (unwritten.isEmpty())
        return;
    juce::Logger::writeToLog("Not written to the console at the end of the session: " + unwritten.joinIntoString("; "));
    if (auto* settings = Settings::getInstance()->getUserSettings())
    {
        // Appends to whatever an earlier signalled session left, so two such sessions in a row
        // before a normal start lose nothing.
        auto kept = juce::StringArray::fromLines(settings->getValue(kUnwrittenKey));
        kept.removeEmptyStrings();
        kept.addArray(unwritten);
        settings->setValue(kUnwrittenKey, kept.joinIntoString("\n"));
    }
}

void showWhatTheLastSessionLeft()
{
    auto* settings = Settings::getInstance()->getUserSettings();
    if (settings == nullptr || ! settings->containsKey(kUnwrittenKey))
        return;
    auto unwritten = juce::StringArray::fromLines(settings->getValue(kUnwrittenKey));
    unwritten.removeEmptyStrings();
    // The key is removed before the alert is shown, so the list is shown once even if this session
    // ends before the alert is answered.
    settings->removeValue(kUnwrittenKey);
    if (! unwritten.isEmpty())
        showWarning(lastSessionMessage(unwritten), {});
}

juce::String unwrittenChangesMessage(const juce::StringArray& unwritten)
{
    return TRANS("These changes could not be written to the console:") + "\n" + unwritten.joinIntoString("\n");
}

juce::String lastSessionMessage(const juce::StringArray& unwritten)
{
    return TRANS("When the application last closed, these changes could not be written to the console:") + "\n"
           + unwritten.joinIntoString("\n");
}
} // namespace QuitSequence
