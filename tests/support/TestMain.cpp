// Shared main of the test programs: a private settings folder, a JUCE message
// manager on the main thread, and no JUCEApplication (under a bare X server
// JUCE would otherwise treat the process as a plug-in and die on X errors).

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TestPlatform.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    // Keep the user's real settings out of reach of every test.
    const auto configHome = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("moravox-tests-config")
                                .getChildFile("run-" + juce::String(TestPlatform::processNumber()));
    configHome.createDirectory();
    TestPlatform::setEnvironmentVariable(TestPlatform::kSettingsHomeVariable, configHome.getFullPathName());

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        // Headless tests never touch the desktop, so no X display is opened for them.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    configHome.deleteRecursively();
    TestSupport::removeTempFolders();
    return result;
}
