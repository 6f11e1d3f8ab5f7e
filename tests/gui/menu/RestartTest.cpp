// "Restart To Change Language" in the application object itself: the window
// is built again in place and the next start counts as a first run.

#include "VirtualConsole.h"

#include "application/BellhavenApp.h"
#include "maincomponent/MainComponent.h"
#include "languageselector/LanguageSelector.h"
#include "settings/Settings.h"

#include "support/ConsoleStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(RestartInPlace, RebuildsTheMainWindowAfterOk)
{
    Settings::deleteInstance();
    const auto configHome = TestSupport::makeTempFolder("restart");
    setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    auto console = TestSupport::connectVirtualConsole();
    Settings::getInstance()->getUserSettings()->setValue("First Run", false);

    // The restart counts as a first run: the language selector comes up inside
    // the start and is answered with OK, as a person would.
    struct SelectorAnswerer : juce::Timer
    {
        void timerCallback() override
        {
            auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
            if (dialog == nullptr)
                return;
            if (auto* selector = dynamic_cast<LanguageSelector*>(dialog->getContentComponent()))
            {
                ++answered;
                selector->getOkButton().triggerClick();
                stopTimer();
            }
        }
        int answered = 0;
    } answerer;

    {
        BellhavenApp app;
        app.initialise({});
        auto* firstWindow = app.getMainWindow();
        ASSERT_NE(firstWindow, nullptr);
        juce::Component::SafePointer<juce::Component> first(firstWindow);

        firstWindow->getMainComponent().getMenuModel().menuItemSelected(MenuBar::restartToChangeLanguageId, 0);
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE(TestSupport::pumpUntil([&alert]
                                           {
                                               alert = dynamic_cast<juce::AlertWindow*>(
                                                   juce::ModalComponentManager::getInstance()->getModalComponent(0));
                                               return alert != nullptr;
                                           }));
        answerer.startTimer(20);
        alert->exitModalState(1); // OK

        ASSERT_TRUE(TestSupport::pumpUntil([&first] { return first == nullptr; }, 3000)) << "the old window went";
        ASSERT_NE(app.getMainWindow(), nullptr) << "and a new one stands in its place";
        EXPECT_TRUE(TestSupport::pumpUntil([&app] { return app.getMainWindow()->isShowing(); }));
        // The start read the first-run mark and cleared it.
        EXPECT_EQ(answerer.answered, 1) << "the restarted start asked for the language";
        juce::PropertiesFile reread(Settings::settingsFileLocation(), Settings::storageOptions());
        EXPECT_FALSE(reread.getBoolValue("First Run", false));
        app.shutdown();
    }
    TestSupport::releaseConsoleStack(console);
}
