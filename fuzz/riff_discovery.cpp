// Whatever a card holds: the input is a file named like a recording in a
// card's podcast folder. Discovery reads its headers; the export's reader
// opens it and reads a few blocks, at the start and at its first marker.
// A recording discovery accepts must be readable by the export for the
// frames discovery counted.

#include "FuzzSupport.h"

#include "podcasts/MountedVolumes.h"
#include "podcasts/RecordingReader.h"
#include "podcasts/RecordingsCatalogue.h"
#include "podcasts/SourceBlockReader.h"

#include <cstdlib>

namespace
{
constexpr int kBlockFrames = 64;
constexpr int kBlocksRead = 4;

// Every byte handed out is added up here, so the sanitizer sees a read past a short buffer.
volatile unsigned checksum = 0;

const juce::File& cardRoot()
{
    static const juce::File root = [] {
        auto card = FuzzSupport::scratchFolder().getChildFile("card");
        card.getChildFile("TARVIK/PODCASTS").createDirectory();
        return card;
    }();
    return root;
}

// Reads up to kBlocksRead blocks from startFrame; false when the export's reader refused.
bool readSomeFrames(const juce::String& path, std::uint32_t startFrame, std::uint32_t framesAvailable)
{
    SourceBlockReader reader;
    if (! reader.open(path, startFrame, kBlockFrames))
        return false;
    std::uint32_t left = framesAvailable;
    for (int block = 0; block < kBlocksRead && left > 0; ++block)
    {
        const int frames = int(juce::jmin(left, std::uint32_t(kBlockFrames)));
        if (! reader.readBlock(frames))
            return false;
        const auto* bytes = reader.data();
        for (int i = 0; i < frames * reader.getFrameBytes(); ++i)
            checksum += bytes[i];
        left -= std::uint32_t(frames);
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = cardRoot().getChildFile("TARVIK/PODCASTS/REC0001A.WAV");
    if (! FuzzSupport::writeInput(file, data, size))
        std::abort();
    const auto path = file.getFullPathName();

    RecordingInfo info;
    const bool accepted = RecordingReader::readRecordingInfo(path, info);

    FolderVolumeSource volumes({ cardRoot() });
    const auto scan = RecordingsCatalogue::readCards(volumes, true);
    if (scan.paths != juce::StringArray { path })
        std::abort(); // the file was not found where the console writes
    const bool listed = ! scan.recordings.empty();
    if (listed != (accepted && info.partIndex == 0))
        std::abort(); // discovery and the reader disagree

    // A recording without frames is listed and the export says it holds no audio.
    if (! accepted || info.totalFrames == 0)
        return 0;
    if (! readSomeFrames(path, 0, info.totalFrames))
        std::abort(); // listed, but the export could not read its first frames
    for (const auto marker : info.markersPerFile.front())
    {
        if (marker < info.totalFrames)
            readSomeFrames(path, marker, info.totalFrames - marker);
        break;
    }
    return 0;
}
