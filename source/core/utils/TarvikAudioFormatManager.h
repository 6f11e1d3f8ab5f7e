#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

// The one way the application opens a user's audio file: WAV first (and the
// default), then AIFF, FLAC, Ogg Vorbis and MP3.
class TarvikAudioFormatManager : public juce::DeletedAtShutdown
{
public:
    TarvikAudioFormatManager();
    ~TarvikAudioFormatManager() override;

    JUCE_DECLARE_SINGLETON(TarvikAudioFormatManager, false)

    // Null when no registered format reads the file. Any thread.
    std::unique_ptr<juce::AudioFormatReader> createReaderFor(const juce::File& file);
    // Readable audio: some registered format returns a reader for the file.
    bool isReadableAudio(const juce::File& file);
    // "*.wav;*.aiff;..." for file choosers.
    juce::String getWildcardForAllFormats() const;

    juce::AudioFormatManager& getManager() { return manager; }

private:
    juce::AudioFormatManager manager;

    JUCE_DECLARE_NON_COPYABLE(TarvikAudioFormatManager)
};
