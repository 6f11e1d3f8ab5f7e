// card-fixture: writes synthetic console recordings.
//
//   card-fixture standard CARD_ROOT [--seconds N]
//       stereo 24-bit, stereo float, a 14-channel recording in parts A-C,
//       and the files discovery refuses
//   card-fixture recording CARD_ROOT [--channels 2|14] [--seconds N] [--float]
//       [--parts N] [--markers F,F,...] [--sine] [--level DB] [--day D] [--stem NAME]
//       one recording, optionally split into N parts

#include "podcasts/CardFixtureWriter.h"

#include <iostream>

namespace
{
// Prints the accepted command forms to stderr and returns 1, which main hands back as the exit
// status.
int usage()
{
    std::cerr << "usage: card-fixture standard CARD_ROOT [--seconds N]\n"
                 "       card-fixture recording CARD_ROOT [--channels 2|14] [--seconds N] [--float] [--parts N]\n"
                 "                    [--markers F,F,...] [--sine] [--level DB] [--day D] [--stem NAME]\n";
    return 1;
}

// Gives the word that follows the named flag, or the fallback when the flag is missing or is the
// last argument.
juce::String optionValue(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    // args[0] is the mode and args[1] the card root; fewer than two words cannot name both.
    if (args.size() < 2)
        return usage();

    // A relative root is resolved against the working directory; an absolute one stands as given.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    const double seconds = optionValue(args, "--seconds", "10").getDoubleValue();
    // Seconds become frames at 48000 per second, truncated: 10 s gives 480000 frames, 0.5 s gives
    // 24000.
    const auto frames = static_cast<std::uint32_t>(seconds * 48000.0);

    if (args[0] == "standard")
    {
        if (! CardFixture::writeStandardCard(root, frames))
        {
            std::cerr << "card-fixture: could not write " << root.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }
    if (args[0] != "recording")
        return usage();

    CardFixture::Recording recording;
    recording.channels = optionValue(args, "--channels", "2").getIntValue();
    recording.floatSamples = args.contains("--float");
    // Float samples are written at 32 bits, integer samples at 24; no option picks any other
    // depth.
    recording.bitsPerSample = recording.floatSamples ? 32 : 24;
    recording.signal = args.contains("--sine") ? CardFixture::Signal::sine : CardFixture::Signal::pattern;
    recording.levelDb = optionValue(args, "--level", "-6").getDoubleValue();
    recording.day = optionValue(args, "--day", "12").getIntValue();
    // Clamped to at least one, so a value of zero, a negative value or one that is not a number
    // yields a single part.
    const int parts = juce::jmax(1, optionValue(args, "--parts", "1").getIntValue());
    std::vector<std::uint32_t> markers;
    // Empty tokens are dropped, so "100,,200" yields two markers.
    for (const auto& m : juce::StringArray::fromTokens(optionValue(args, "--markers", ""), ",", {}))
        if (m.isNotEmpty())
            markers.push_back(static_cast<std::uint32_t>(m.getLargeIntValue()));

    const auto folder = CardFixture::podcastFolder(root);
    // The default stem is REC followed by the day padded to four digits: day 12 gives "REC0012".
    const auto stem = optionValue(args, "--stem", "REC" + juce::String(recording.day).paddedLeft('0', 4));
    // Rounds up so the parts cover every frame: 480000 frames in 7 parts gives 68572 per part.
    // With zero frames this is 0, which the jmax below raises to 1.
    const auto perPart = (frames + static_cast<std::uint32_t>(parts) - 1) / static_cast<std::uint32_t>(parts);
    // An empty result from the writer means nothing usable was written.
    if (CardFixture::writeSplitRecording(folder, stem, recording, frames, juce::jmax(1u, perPart), markers).isEmpty())
    {
        std::cerr << "card-fixture: could not write " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
