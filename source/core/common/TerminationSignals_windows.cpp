#include "common/TerminationSignals.h"

#include <windows.h>

#include <csignal>
#include <mutex>

// Windows has no signals to catch: a console program gets Ctrl-C, Ctrl-Break
// and its console's closing, logoff or shutdown as control events, each on a
// thread the system starts for it. A window program learns of logoff and
// shutdown from its window's messages (WM_QUERYENDSESSION), which JUCE turns
// into the application's quit request.
class TerminationSignals::Watcher
{
};

namespace
{
std::mutex activeLock;
TerminationSignals::Callback activeCallback;          // guarded by activeLock
TerminationSignals::Delivery activeDelivery {};       // guarded by activeLock
std::shared_ptr<std::atomic<bool>> activeAlive;       // guarded by activeLock

BOOL WINAPI onControlEvent(DWORD event)
{
    TerminationSignals::Callback callback;
    TerminationSignals::Delivery delivery {};
    std::shared_ptr<std::atomic<bool>> alive;
    {
        const std::lock_guard<std::mutex> guard(activeLock);
        callback = activeCallback;
        delivery = activeDelivery;
        alive = activeAlive;
    }
    if (! callback)
        return FALSE;
    const int signalNumber = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (delivery == TerminationSignals::Delivery::onWatcherThread)
        callback(signalNumber);
    else
        juce::MessageManager::callAsync([callback, alive, signalNumber] {
            if (alive->load())
                callback(signalNumber);
        });
    return TRUE;
}
} // namespace

TerminationSignals::TerminationSignals(Callback callback, Delivery delivery)
    : alive(std::make_shared<std::atomic<bool>>(true))
{
    {
        const std::lock_guard<std::mutex> guard(activeLock);
        activeCallback = std::move(callback);
        activeDelivery = delivery;
        activeAlive = alive;
    }
    installed = ::SetConsoleCtrlHandler(onControlEvent, TRUE) != FALSE;
}

TerminationSignals::~TerminationSignals()
{
    if (installed)
        ::SetConsoleCtrlHandler(onControlEvent, FALSE);
    alive->store(false);
    const std::lock_guard<std::mutex> guard(activeLock);
    activeCallback = nullptr;
    activeAlive = nullptr;
}
