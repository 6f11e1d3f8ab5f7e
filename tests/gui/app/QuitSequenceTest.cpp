// The way out: console writes finished before the quit is posted, and the
// alert naming what could not be written on screen until the user answers it.

#include "application/QuitSequence.h"
#include "appearance/Palette.h"
#include "settings/Settings.h"

#include "support/SoundboardFixture.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

namespace
{
using TestSupport::openAlert;

constexpr int kGateThreshold = 1; // an i16 parameter of every microphone channel

juce::Button* buttonOf(juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

class QuitSequenceTest : public TestSupport::SoundboardTest
{
protected:
    void SetUp() override
    {
        TestSupport::SoundboardTest::SetUp();
        Settings::deleteInstance();
        const auto configHome = TestSupport::makeTempFolder("quit");
        setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(50);
        console->clearFaults();
        hub().waitForPendingJobs();
        hub().resumePolling();
        Palette::setDarkMode(false);
        Settings::deleteInstance();
        TestSupport::SoundboardTest::TearDown();
    }

    // A pad name and a microphone's effects edited just as the console stops answering.
    void editWhileTheConsoleIsSilent()
    {
        console->dropReports(ConsoleProtocol::reportReply, 100000);
        hub().setPadName(12, "Lost");
        hub().setChannelParameter(0, kGateThreshold, -420);
    }
};
} // namespace

TEST_F(QuitSequenceTest, TheAlertNamingUnwrittenEditsStaysUntilTheUserAnswersIt)
{
    editWhileTheConsoleIsSilent();
    bool quitPosted = false;
    QuitSequence::quitAfterConsoleWrites(QuitSequence::AskedBy::user, [&] { quitPosted = true; });

    auto* alert = openAlert();
    ASSERT_NE(alert, nullptr) << "no alert names the unwritten edits";
    const auto message = alert->getDescription();
    EXPECT_TRUE(message.contains("Bank 2, pad 5: Name")) << message;
    EXPECT_TRUE(message.contains("Microphone 1: Effects")) << message;

    // Still there a while later: nothing but the user ends it.
    TestSupport::pumpFor(1000);
    ASSERT_EQ(openAlert(), alert);
    EXPECT_TRUE(alert->isShowing());
    EXPECT_FALSE(quitPosted) << "the quit went ahead under the alert";
    for (const bool dark : { false, true })
    {
        Palette::setDarkMode(dark);
        alert->sendLookAndFeelChange();
        TestSupport::pumpFor(50);
        EXPECT_TRUE(TestSupport::savePng(alert->createComponentSnapshot(alert->getLocalBounds()),
                                         juce::String("quit-unwritten-alert-") + (dark ? "dark" : "light") + ".png"));
    }

    auto* ok = buttonOf(*alert, "OK");
    ASSERT_NE(ok, nullptr);
    TestSupport::click(*ok);
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return quitPosted; }, 2000));
    EXPECT_EQ(openAlert(), nullptr);
}

TEST_F(QuitSequenceTest, ASignalQuitsAtOnceAndTheNextStartNamesWhatWasNotWritten)
{
    editWhileTheConsoleIsSilent();
    bool quitPosted = false;
    QuitSequence::quitAfterConsoleWrites(QuitSequence::AskedBy::signal, [&] { quitPosted = true; });
    EXPECT_TRUE(quitPosted);
    EXPECT_EQ(openAlert(), nullptr) << "no one is there to answer an alert";

    // The settings are read again from the file, as at the next start.
    Settings::deleteInstance();
    QuitSequence::showWhatTheLastSessionLeft();
    auto* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    const auto message = alert->getDescription();
    EXPECT_TRUE(message.contains("Bank 2, pad 5: Name")) << message;
    EXPECT_TRUE(message.contains("Microphone 1: Effects")) << message;
    auto* ok = buttonOf(*alert, "OK");
    ASSERT_NE(ok, nullptr);
    TestSupport::click(*ok);
    ASSERT_TRUE(TestSupport::pumpUntil([] { return openAlert() == nullptr; }, 2000));

    // Shown once only.
    QuitSequence::showWhatTheLastSessionLeft();
    EXPECT_EQ(openAlert(), nullptr);
}
