#pragma once

#include "firmware/bellhaven.h"
#include "shell/WindowHost.h"
#include "lookandfeel/MoravoxDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The page of the update window: what the console runs, whether it is out of
// date, and the two ways out ("Update" and "Later" / "No thanks").
class FWPage1 : public juce::Component, public juce::Button::Listener
{
public:
    explicit FWPage1(WindowHost& host);
    ~FWPage1() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // The whole text the page shows, in the order it is drawn.
    juce::AttributedString buildText();
    // Where the text goes, and the text laid out there as it is drawn.
    juce::Rectangle<float> textArea() const;
    void createTextLayout(juce::TextLayout& layout);

    juce::TextButton updateButton;
    juce::TextButton laterButton;

    // Written by whoever shows the window.
    VersionRecord consoleVersion = VersionRecord::unknown();
    VersionRecord referenceVersion = VersionRecord::unknown();
    // The console sits in its bootloader: an earlier update did not finish.
    bool interruptedUpdate = false;
    // The console runs the new firmware but never got its fonts: Update sends them.
    bool finishFonts = false;

    // The warning under every offer, as one sentence in every language.
    static juce::String warningText();

    static constexpr float kFontHeight = 17.0f;
    static constexpr int kTextHeight = 100;

private:
    WindowHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FWPage1)
};

// The window that offers and runs a firmware update. Created with the main
// component and kept hidden until an update is offered; it is never modal,
// but the main component and the effects window are disabled while it shows.
class FirmwareUpdateWindow : public juce::DocumentWindow
{
public:
    FirmwareUpdateWindow(const juce::String& title, WindowHost& host);
    ~FirmwareUpdateWindow() override;

    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override {}

    // Puts the window on the desktop (again), centred over the given component.
    void showCentredOver(juce::Component& component);
    void hideWindow();
    bool isShowing() const { return isOnDesktop() && isVisible(); }

    FWPage1& getPage() { return page; }
    MoravoxDrawableButton& getLogoButton() { return logoButton; }

    static constexpr int kContentWidth = 450, kContentHeight = 280;
    // Task bar entry, title bar, drop shadow; no buttons, not resizable.
    static constexpr int kWindowStyle = juce::ComponentPeer::windowAppearsOnTaskbar
                                        | juce::ComponentPeer::windowHasTitleBar
                                        | juce::ComponentPeer::windowHasDropShadow;

private:
    void rebuildLogo();

    juce::Component contentHolder;
    MoravoxDrawableButton logoButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    FWPage1 page;
    WindowHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FirmwareUpdateWindow)
};
