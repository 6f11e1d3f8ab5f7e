#include "filesystem/FileReplacement.h"

#include "filesystem/OutputFile.h"

#include <cstdio>

#include <unistd.h>

namespace
{
// The writers see a juce::OutputStream; every byte goes through the checked
// output file, whose close syncs and compares the length on disk.
class CheckedFileStream : public juce::OutputStream
{
public:
    explicit CheckedFileStream(OutputFile& outputToUse) : output(outputToUse) {}

    bool write(const void* data, size_t bytes) override { return bytes == 0 || output.write(data, bytes); }
    void flush() override {}
    bool setPosition(juce::int64 newPosition) override { return output.setPosition(newPosition); }
    juce::int64 getPosition() override { return output.getPosition(); }

private:
    OutputFile& output;
};

// Hidden, so a file dialog open on the folder meanwhile does not offer it.
juce::File makeHiddenFolderBeside(const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto number = juce::uint32(juce::Random::getSystemRandom().nextInt());
        const auto folder = parent.getChildFile("." + target.getFileName() + ".saving-" + juce::String::toHexString(juce::int64(number)));
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
    return {};
}
} // namespace

FileReplacement::FileReplacement(const juce::File& targetFile) : target(targetFile)
{
    if (target == juce::File() || target.isDirectory())
        return;
    folder = makeHiddenFolderBeside(target);
    if (folder == juce::File())
        return;
    file = folder.getChildFile(target.getFileName());
    ready = file.create().wasOk();
}

FileReplacement::~FileReplacement()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

bool FileReplacement::write(const Writer& writer, int bufferBytes)
{
    if (! ready || committed)
        return false;
    // A second write starts the file afresh.
    if (::truncate(file.getFullPathName().toRawUTF8(), 0) != 0)
        return false;
    OutputFile output(file, size_t(juce::jmax(bufferBytes, 1)));
    if (! output.openedOk())
        return false;
    CheckedFileStream stream(output);
    if (! writer(stream))
    {
        output.abandon();
        return false;
    }
    // A full disk shows here, not as a truncated file later.
    return output.close();
}

bool FileReplacement::commit()
{
    if (! ready || committed || ! file.existsAsFile())
        return false;
    // Only a rename: the target is either the old file or the whole new one,
    // never a copy in progress.
    committed = std::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    return committed;
}

bool FileReplacement::replace(const juce::File& target, const Writer& writer, int bufferBytes)
{
    FileReplacement replacement(target);
    return replacement.write(writer, bufferBytes) && replacement.commit();
}

bool FileReplacement::replaceWithData(const juce::File& target, const void* data, size_t size)
{
    return replace(target, [data, size](juce::OutputStream& out) { return size == 0 || out.write(data, size); });
}

bool FileReplacement::replaceWithText(const juce::File& target, const juce::String& text)
{
    return replace(target, [&text](juce::OutputStream& out) {
        const auto bytes = text.getNumBytesAsUTF8();
        return bytes == 0 || out.write(text.toRawUTF8(), bytes);
    });
}
