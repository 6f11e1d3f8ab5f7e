#pragma once

#include "dspeditor/DSPMainComponent.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "shell/WindowHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The effects editor window: one per application, shown and hidden, never
// destroyed while the main component lives.
class DSPEditorWIndow : public juce::DocumentWindow
{
public:
    // 390 for the content plus the title bar and borders: a stored position
    // for any other height belongs to another layout and is ignored.
    static constexpr int kWindowHeight = 418;

    explicit DSPEditorWIndow(WindowHost& host);
    ~DSPEditorWIndow() override;

    void lookAndFeelChanged() override;
    void closeButtonPressed() override;
    void maximiseButtonPressed() override;
    void minimisationStateChanged(bool isNowMinimised) override;

    // Puts the window on the desktop and in front, or takes it off; what
    // the host's showEffectsWindow does to the window itself.
    void applyShown(bool show);
    bool isOnDesktopAndVisible() const { return isOnDesktop() && isVisible(); }

    DSPMainComponent& getContent() { return *content; }
    WindowHost& getHost() { return host; }

    // The height a "DSPWinPos" text gives, or -1 when it holds no rectangle.
    static int storedHeight(const juce::String& windowState);

private:
    // The hub's effects poll reads the channel shown, or none while the window is hidden or minimised.
    void showChannelToPoll(bool shown);

    std::unique_ptr<TarvikLookAndFeel> windowLookAndFeel;
    DefaultLookAndFeelScope desktopLookAndFeel;
    std::unique_ptr<DSPMainComponent> content;
    WindowHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DSPEditorWIndow)
};
