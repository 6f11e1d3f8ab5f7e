#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// SIGTERM, SIGHUP and SIGINT (a script's kill, a closed terminal, a logout,
// Ctrl-C) turned into a call on the message thread, where the application can
// end its session properly. The handler itself only writes the signal's
// number into a pipe, which is all a signal handler may safely do; the
// "Signal Watcher" thread reads it and posts the call, or makes it itself for
// a tool whose message thread is busy with the work the signal must stop.
//
// One instance at a time; the handlers it replaced come back when it goes.
// On Windows the same callback answers a console's Ctrl-C (SIGINT) and its
// Ctrl-Break, closing, logoff or shutdown (SIGTERM).
class TerminationSignals
{
public:
    using Callback = std::function<void(int signalNumber)>;

    enum class Delivery
    {
        onMessageThread,
        onWatcherThread
    };

    explicit TerminationSignals(Callback callback, Delivery delivery = Delivery::onMessageThread);
    ~TerminationSignals();

    // False when the pipe or the handlers could not be set up: the signals
    // then keep their default action.
    bool isInstalled() const noexcept { return installed; }

    static constexpr const char* kThreadName = "Signal Watcher";

private:
    class Watcher;

    bool installed = false;
    int readEnd = -1, writeEnd = -1;
    std::unique_ptr<Watcher> watcher;
    // Cleared on the message thread when this goes, so a call already posted does nothing.
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE(TerminationSignals)
};
