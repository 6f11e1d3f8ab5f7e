// Show files travel between computers: any file offered as a show must be
// judged whole before the console is touched. A refused show leaves nothing
// in the working folder; an accepted one leaves exactly its entries there and
// a show tree.

#include "FuzzSupport.h"

#include "files/ShowFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = FuzzSupport::scratchFolder().getChildFile("input.mvxshow");
    const auto folder = FuzzSupport::scratchFolder().getChildFile("work");
    if (! FuzzSupport::writeInput(archive, data, size) || ! folder.createDirectory())
        std::abort();

    juce::ValueTree tree;
    const auto problem = ShowFile::extractCheckedShow(archive, folder, tree);
    const auto left = folder.findChildFiles(juce::File::findFilesAndDirectories, true);
    if (problem.isNotEmpty())
    {
        if (tree.isValid() || ! left.isEmpty())
            std::abort(); // a refused show left something behind
    }
    else
    {
        if (tree.getType().toString() != "MVX_Show")
            std::abort();
        juce::ZipFile zip(archive);
        if (left.size() != zip.getNumEntries())
            std::abort();
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry(i);
            const auto extracted = folder.getChildFile(entry->filename);
            if (extracted.getParentDirectory() != folder || extracted.getSize() != entry->uncompressedSize)
                std::abort();
        }
    }
    folder.deleteRecursively();
    FuzzSupport::releasePooledNames();
    return 0;
}
