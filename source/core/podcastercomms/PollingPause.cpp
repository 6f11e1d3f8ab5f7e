/*
 * Pauses the hub's polling when constructed; the first end() call, or the destructor, asks the hub
 * to refresh, resuming either now or after the queued jobs.
 */
#include "podcastercomms/PollingPause.h"

#include "podcastercomms/PodcastComms.h"

#include <utility>

PollingPause::PollingPause(Resume whenToResume) : resume(whenToResume)
{
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->pausePolling();
}

PollingPause::~PollingPause()
{
    end();
}

void PollingPause::end()
{
    if (std::exchange(ended, true))
        return;
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->requestRefresh(resume == Resume::now);
}
