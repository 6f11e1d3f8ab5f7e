/*
 * Replaces each of the nine listed characters with an underscore, one for one, so the name's
 * length never changes.
 */
#include "storage/FileNames.h"

namespace FileNames
{
juce::String sanitise(const juce::String& name)
{
    return name.replaceCharacters("\\/:*?|<>\"", "_________");
}
} // namespace FileNames
