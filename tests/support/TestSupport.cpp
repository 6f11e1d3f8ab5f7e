/*
 * Carries the helpers that tests drive the JUCE message loop with, each pumping it in 5 ms slices
 * until a deadline or a condition. They also read a thread's wake-up count from Linux's /proc and
 * give out temporary folders under a single root for the process. main calls removeTempFolders
 * once, after all tests, to delete that root.
 */
#include "support/TestSupport.h"

#include "support/TestPlatform.h"

namespace TestSupport
{
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (! done())
    {
        // On timeout the predicate is asked once more, so a condition that turned true during the
        // last pump still counts as met.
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

juce::int64 threadWakeUps(const juce::String& threadName)
{
    // The system keeps only 15 characters of a thread's name: "Device monitor thread" becomes
    // "Device monitor ", trimmed here to "Device monitor".
    const auto shownName = threadName.substring(0, 15).trimEnd();
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trimEnd() != shownName)
            continue;
        for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }
    // Also the result where /proc/self/task does not exist, since no directory is then found.
    return -1;
}

namespace
{
// One folder per test process, so programs running side by side never meet.
juce::File tempRoot()
{
    // A function-level static: the process id is read on the first call, and every later call
    // returns the same folder.
    static const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                       .getChildFile("moravox-tests")
                                       .getChildFile("run-" + juce::String(TestPlatform::processNumber()));
    return root;
}
} // namespace

juce::File makeTempFolder(const juce::String& name)
{
    // When the name is already taken a suffix is added, so two tests asking for "sounds" get
    // separate folders.
    auto folder = tempRoot().getNonexistentChildFile(name, {}, false);
    folder.createDirectory();
    return folder;
}

void removeTempFolders()
{
    tempRoot().deleteRecursively();
}

juce::File outputFolder()
{
    juce::File folder(MORAVOX_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}
} // namespace TestSupport
