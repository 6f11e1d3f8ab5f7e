#pragma once

#include "podcasts/RecordingInfo.h"

#include <vector>

// Where the user's names and colours for recordings are kept between runs.
// The catalogue reads and adds to it; the settings store is the application's.
class RecordingUserDataStore
{
public:
    virtual ~RecordingUserDataStore() = default;

    // Adds records for recordings not seen before, numbered on from the
    // highest stored number; false when nothing could be saved.
    virtual bool addNewPodcastData(std::vector<RecordingInfo>& recordings) = 0;
    // Applies the stored names and colours to recordings.
    virtual void loadPodcastData(std::vector<RecordingInfo>& recordings) = 0;
};
