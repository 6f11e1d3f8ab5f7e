#include "support/TestSupport.h"

namespace TestSupport
{
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void pumpFor(int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(milliseconds);
    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

juce::File makeTempFolder(const juce::String& name)
{
    static const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                       .getChildFile("moravox-tests")
                                       .getNonexistentChildFile(juce::String(juce::Time::currentTimeMillis()), {}, false);
    auto folder = root.getNonexistentChildFile(name, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File outputFolder()
{
    juce::File folder(MORAVOX_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}
} // namespace TestSupport
