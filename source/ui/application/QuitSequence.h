#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The way out of the application. The user's last edits are written to the
// console before the quit is posted, so an alert naming those that could not
// be written still has a running message loop to be read and answered in.
// A signal ends the session without asking anyone: the names go to the log
// and are shown once at the next start.
namespace QuitSequence
{
enum class AskedBy
{
    user,
    signal
};

// Pauses the polls and waits (bounded) for the console writes; returns what
// could not be written. Message thread.
juce::StringArray finishConsoleWrites();

// Calls quit once the writes are finished: at once when all were written,
// after the alert naming the rest has been answered, or for a signal after
// noting them for the next start. Message thread.
void quitAfterConsoleWrites(AskedBy askedBy, std::function<void()> quit);

// Notes unwritten edits for the next start (and the log), when no one can be told now.
void keepForNextStart(const juce::StringArray& unwritten);

// Shows, once, what a session ended by a signal could not write. Message thread.
void showWhatTheLastSessionLeft();

// "These changes could not be written to the console:" and the list.
juce::String unwrittenChangesMessage(const juce::StringArray& unwritten);
juce::String lastSessionMessage(const juce::StringArray& unwritten);
} // namespace QuitSequence
