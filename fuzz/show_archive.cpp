// Show files travel between computers: any file offered as a show must be
// judged whole before the console is touched. A refused show leaves nothing
// in the working folder; an accepted one leaves exactly its entries there (in
// their sub-folders) and a show tree.

#include "FuzzSupport.h"

#include "files/ShowFile.h"

#include <algorithm>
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
        // Entries may sit in sub-folders; folder entries make no folder of their own.
        juce::ZipFile zip(archive);
        juce::Array<juce::File> extracted;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry(i);
            if (entry->filename.endsWithChar('/'))
                continue;
            const auto file = folder.getChildFile(entry->filename);
            if (! file.isAChildOf(folder) || file.getSize() != entry->uncompressedSize)
                std::abort();
            extracted.add(file);
        }
        for (const auto& f : left)
        {
            const auto holdsAnEntry = [&f](const juce::File& e) { return e == f || e.isAChildOf(f); };
            if (std::none_of(extracted.begin(), extracted.end(), holdsAnEntry))
                std::abort(); // something besides the entries and their folders
        }
        if (folder.findChildFiles(juce::File::findFiles, true).size() != extracted.size())
            std::abort();
    }
    folder.deleteRecursively();
    FuzzSupport::releasePooledNames();
    return 0;
}
