/*
 * Tracks suspension with a flag, calling the before-listeners while the flag still holds the old
 * state and the after-listeners once it holds the new one, and installs the restart callback at
 * index kRestartCallback.
 */
#include "shell/ApplicationWithLifeCycleSupport.h"

ApplicationWithLifeCycleSupport::ApplicationWithLifeCycleSupport()
{
    // This is pushed first, so it lands at kRestartCallback (0); because it calls the virtual
    // shutdown and initialise, a subclass's own versions run.
    lifeCycleCallbacks.push_back([this] {
        shutdown();
        initialise({});
    });
}

void ApplicationWithLifeCycleSupport::notify(std::vector<SuspendListener>& listeners, bool suspendedNow)
{
    for (auto& listener : listeners)
        if (listener)
            listener(suspendedNow);
}

void ApplicationWithLifeCycleSupport::suspended()
{
    // A repeated suspend, like a repeated resume below, returns early, so listeners hear each
    // change only once.
    if (suspendedFlag != 0)
        return;
    notify(beforeSuspendChange, true);
    suspendedFlag = 1;
    notify(afterSuspendChange, true);
}

void ApplicationWithLifeCycleSupport::resumed()
{
    if (suspendedFlag == 0)
        return;
    notify(beforeSuspendChange, false);
    suspendedFlag = 0;
    notify(afterSuspendChange, false);
}
