#include "files/XmlTreeFile.h"

namespace
{
// Far more than any show or cache index; a bigger file is not one of ours.
constexpr juce::int64 kMaxTreeFileBytes = 16 * 1024 * 1024;
} // namespace

bool saveTreeToXmlFile(const juce::File& file, const juce::ValueTree& tree)
{
    auto xml = tree.createXml();
    if (xml == nullptr)
        return false;
    // The default form: UTF-8 declaration, attributes wrapped at 60 columns, CR LF.
    const auto text = xml->toString();
    juce::TemporaryFile temporary(file);
    if (! temporary.getFile().replaceWithText(text, false, false, nullptr))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

juce::ValueTree loadTreeFromXmlFile(const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > kMaxTreeFileBytes)
        return {};
    auto xml = juce::parseXML(file);
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml(*xml);
}
