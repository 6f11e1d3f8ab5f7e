#pragma once

#include "exportjob/DeinterleavePodcastThread.h"
#include "podcasts/RecordingInfo.h"
#include "recordingspage/RecordingsDialogs.h"

#include <juce_core/juce_core.h>

#include <vector>

class PodcastMenuCallout;

// What a recording's call-out asks of the list it was opened from: the
// recording's name, colour and loudness, deleting it, and the dialogs.
class RecordingCalloutHost
{
public:
    virtual ~RecordingCalloutHost() = default;

    virtual RecordingsDialogs& getDialogs() = 0;
    virtual void deleteRecording(const RecordingInfo& recording) = 0;
    virtual void recordingChanged() = 0;
    virtual void setRecordingName(const RecordingInfo& which, const juce::String& name) = 0;
    virtual juce::uint32 setRecordingColour(const RecordingInfo& which, juce::uint32 colour, bool toggle) = 0;
    virtual RecordingInfo* findRecording(const RecordingInfo& recording) = 0;
    virtual void setLoudness(const RecordingInfo& recording,
                             const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary) = 0;
    virtual const AudioUtils::DeinterleavePodcastThread::LoudnessSummary* findLoudness(const RecordingInfo& recording) const = 0;
    virtual void menuClosed(PodcastMenuCallout* menu) = 0;
    // Remembers recordings exported into folder, for the rows' marks.
    virtual void noteExported(const std::vector<RecordingInfo>& recordings, const juce::File& folder) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(RecordingCalloutHost)
};
