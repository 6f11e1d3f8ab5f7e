#include "storage/XmlTreeFile.h"

#include "storage/FileReplacement.h"
#include "storage/UntrustedXml.h"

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
    return FileReplacement::replaceWithText(file, xml->toString());
}

juce::ValueTree loadTreeFromXmlFile(const juce::File& file)
{
    // Shows come from other computers: JUCE's parser must never see a text
    // that could make it loop or read past the end.
    auto xml = UntrustedXml::parseFile(file, kMaxTreeFileBytes);
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml(*xml);
}
