#include "soundboardpage/SoundboardActions.h"

#include "podcastercomms/PodcastComms.h"

namespace
{
// Until the hub's transfer jobs and the show files exist, the audio patterns
// are those of JUCE's basic formats and the transfers do nothing.
class ApplicationSoundboardActions : public SoundboardActions
{
public:
    juce::String audioFileWildcard() override { return "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.mp3"; }
    void transferSoundFiles(const juce::StringArray&, int, int) override {}
    void loadShow(const juce::File&) override {}
    void loadSoundsIntoPad(int) override {}
    void savePadSoundToComputer(int) override {}
};

SoundboardActions* replacementActions = nullptr; // message thread only
} // namespace

SoundboardActions& SoundboardActions::get()
{
    static ApplicationSoundboardActions application;
    return replacementActions != nullptr ? *replacementActions : application;
}

void SoundboardActions::set(SoundboardActions* replacement)
{
    replacementActions = replacement;
}
