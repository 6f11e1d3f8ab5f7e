#pragma once

#include "appearance/Palette.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "podcasts/CardFixtureWriter.h"
#include "podcasts/MountedVolumes.h"
#include "recordingspage/PodcastMenuCallout.h"
#include "recordingspage/RecordingsDialogs.h"
#include "recordingspage/RecordingsPage.h"
#include "settings/Settings.h"
#include "threadwithprogress/ProgressComponent.h"

#include "support/TestSupport.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace RecordingsTest
{
// Answers the page's questions and save dialog as a test says, a moment
// later, as the system's dialogs would.
class FakeDialogs : public RecordingsDialogs
{
public:
    struct Question
    {
        juce::String message, okText, cancelText;
    };

    void askOkCancel(const juce::String& message, const juce::String& okText, const juce::String& cancelText,
                     std::function<void(bool)> done) override
    {
        questions.push_back({ message, okText, cancelText });
        const bool ok = answer;
        juce::MessageManager::callAsync([done, ok] { done(ok); });
    }

    void showMessage(const juce::String& message) override { messages.add(message); }

    void chooseFileToSave(const juce::File& start, const juce::String& pattern,
                          std::function<void(const juce::File&)> done) override
    {
        ++saveDialogs;
        lastStart = start;
        lastPattern = pattern;
        if (holdSaveDialog)
        {
            heldSaveDialog = std::move(done); // open until the test answers it
            return;
        }
        const auto file = saveAs;
        juce::MessageManager::callAsync([done, file] { done(file); });
    }

    void chooseFolder(const juce::File& start, std::function<void(const juce::File&)> done) override
    {
        ++folderDialogs;
        lastStart = start;
        const auto folder = folderAnswer;
        juce::MessageManager::callAsync([done, folder] { done(folder); });
    }

    bool showFolder(const juce::File& folder) override
    {
        shownFolders.add(folder);
        return folder.isDirectory();
    }

    bool answer = true;
    std::vector<Question> questions;
    juce::File folderAnswer;
    int folderDialogs = 0;
    juce::Array<juce::File> shownFolders;
    juce::StringArray messages;
    juce::File saveAs;
    bool holdSaveDialog = false;
    std::function<void(const juce::File&)> heldSaveDialog;
    int saveDialogs = 0;
    juce::File lastStart;
    juce::String lastPattern;
};

// A fresh settings file for each test.
inline void useFreshSettings(const juce::String& name)
{
    Settings::deleteInstance();
    const auto configHome = TestSupport::makeTempFolder(name);
    setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
}

inline CardFixture::Recording recordingOn(int day, int hour, std::uint32_t frames = 4800, int channels = 2)
{
    CardFixture::Recording r;
    r.channels = channels;
    r.frames = frames;
    r.day = day;
    r.hour = hour;
    return r;
}

inline juce::File writeToCard(const juce::File& card, const juce::String& fileName, const CardFixture::Recording& r)
{
    const auto file = CardFixture::podcastFolder(card).getChildFile(fileName);
    EXPECT_TRUE(CardFixture::writeRecording(file, r));
    return file;
}

// Mouse input through the window's peer, as a person's click arrives.
inline void mouseAt(juce::Component& target, juce::Point<int> local, bool down)
{
    const auto mods = down ? juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    // The platform layer keeps the current modifiers before it hands an event on.
    juce::ModifierKeys::currentModifiers = mods;
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 400; // no double clicks between separate presses
    TestSupport::sendMouse(target, local, mods, time);
}

// Press and release with nothing in between: a focus change handled between
// them makes a JUCE button ask the server's pointer (never where these clicks
// are) whether it is still over the button, and the click is lost.
inline void click(juce::Component& target, juce::Point<int> local)
{
    mouseAt(target, local, false);
    mouseAt(target, local, true);
    mouseAt(target, local, false);
    TestSupport::pumpFor(30);
}

inline void click(juce::Component& target)
{
    click(target, target.getLocalBounds().getCentre());
}

inline void pressKey(juce::Component& target, const juce::KeyPress& key)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleKeyPress(key);
    TestSupport::pumpFor(20);
}

// Clicks a row and waits for its menu to be on screen.
inline PodcastMenuCallout* openMenu(RecordingsList& list, int row)
{
    RecordingsList::RowComponent* component = nullptr;
    TestSupport::pumpUntil([&] {
        component = list.getRow(row);
        return component != nullptr && component->isShowing() && component->getPeer() != nullptr;
    }, 2000);
    if (component == nullptr || component->getPeer() == nullptr)
        return nullptr;
    click(*component);
    PodcastMenuCallout* menu = nullptr;
    TestSupport::pumpUntil([&] {
        menu = list.getOpenMenu();
        return menu != nullptr && menu->isShowing();
    }, 2000);
    TestSupport::pumpFor(50);
    return menu != nullptr && menu->isShowing() ? menu : nullptr;
}

inline bool savePng(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

inline juce::String modeName(bool dark)
{
    return dark ? "dark" : "light";
}

// A window of the main window's size holding one component, on the desktop.
class TestWindow : public juce::DocumentWindow
{
public:
    TestWindow(juce::Component& content, int width, int height)
        : juce::DocumentWindow("MainWindow", juce::Colours::black, 0)
    {
        setComponentID("MainWindow");
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        content.setSize(width, height);
        setContentNonOwned(&content, true);
        setTopLeftPosition(40, 40);
        setVisible(true);
        toFront(true);
    }
    ~TestWindow() override { clearContentComponent(); }
    void closeButtonPressed() override {}
};

// The look and feel of the appearance now in force, for the desktop.
class AppearanceScope
{
public:
    explicit AppearanceScope(bool dark)
    {
        Palette::setDarkMode(dark);
        lookAndFeel = std::make_unique<TarvikLookAndFeel>();
        desktop.install(*lookAndFeel);
    }
    ~AppearanceScope()
    {
        desktop.release();
        Palette::setDarkMode(false);
    }

private:
    std::unique_ptr<TarvikLookAndFeel> lookAndFeel;
    DefaultLookAndFeelScope desktop;
};
} // namespace RecordingsTest
