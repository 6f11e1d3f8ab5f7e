#pragma once

#include "shell/ApplicationWithLifeCycleSupport.h"
#include "appearance/AppearanceMode.h"
#include "common/AppInfo.h"
#include "devicemanager/DeviceManager.h"
#include "dspeditor/DSPEditorWIndow.h"
#include "firmwareupdate/FirmwareUpdateWindow.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "menu/MenuBar.h"
#include "podcastercomms/DevicePollingOwner.h"
#include "recordingspage/RecordingsPage.h"
#include "segmentedcontrol/SegmentedControl.h"
#include "shell/WindowHost.h"
#include "soundboardpage/SoundboardPage.h"
#include "transferjobs/GuiSoundboardBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the main window: the wordmark, the page selector and the two
// pages. It follows the console's presence and drives the hub's polling.
class MainComponent : public juce::Component,
                      public SegmentedControl::Listener,
                      public DeviceManagerListener,
                      public juce::MultiTimer,
                      public juce::Button::Listener,
                      private juce::ChangeListener,
                      public DevicePollingOwner,
                      public WindowHost
{
public:
    static constexpr int kLargeWidth = 320, kLargeHeight = 790;
    static constexpr int kSmallWidth = 280, kSmallHeight = 620;

    enum TimerId
    {
        statusTimer = 0,
        effectsTimer = 2,
        bootloaderTimer = 3 // runs only while a bootloader offer waits for a job to end
    };

    explicit MainComponent(ApplicationWithLifeCycleSupport::LifeCycleCallbacks* callbacks);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void segmentChanged(SegmentedControl* control, int index) override;
    void deviceStatusChanged(juce::String statusText, bool connected) override;
    void bootloaderPresenceChanged() override;
    void timerCallback(int timerId) override;
    void buttonClicked(juce::Button*) override {}

    // DevicePollingOwner: the status and effects polls.
    void setDevicePolling(bool on) override;
    bool isDevicePollingActive() const override { return isTimerRunning(statusTimer); }

    // WindowHost
    void showEffectsWindow(bool show, bool remember) override;
    bool isEffectsWindowShown() const override { return effectsWindow.isOnDesktopAndVisible(); }
    void openEffectsEditor() override;
    void showFirmwareUpdateWindow(bool show) override;
    void offerFirmwareReinstall() override;
    MenuBar& getMenuModel() override { return menuModel; }
    void applyWindowSizeMode() override;

    void applyTheme();
    void setTooltipsEnabled(bool on);

    SegmentedControl& getPageSelector() { return pageSelector; }
    SoundboardPage& getSoundboardPage() { return soundboardPage; }
    RecordingsPage& getRecordingsPage() { return recordingsPage; }
    DSPEditorWIndow& getEffectsWindow() { return effectsWindow; }
    juce::Component& getWordmarkButton() { return wordmarkButton; }
    bool hasTooltipWindow() const { return tooltipWindow != nullptr; }
    FirmwareUpdateWindow& getFirmwareUpdateWindow() { return firmwareUpdateWindow; }

    // Told to the user once monitoring is back after an update that did not
    // finish, saying what happens next: a console that got its firmware is
    // offered its fonts at its next connection, any other the update again.
    static juce::String updateFailedMessage(bool firmwareFlashed);

    // Tests play the operating system's part in the appearance check.
    void setSystemTheme(std::unique_ptr<SystemTheme> theme);

    // Beta builds carry a "BETA" marker beside the wordmark.
    void setShowsBetaMarker(bool show) { showsBetaMarker = show; repaint(); }

    // The tooltip window: its own desktop window, shown after the mouse has
    // rested 750 ms on a control with a tip. It hears every mouse event of
    // the application's windows and looks at the mouse only while the mouse
    // is on a control with a tip or a tip is up, so an application left alone
    // is not woken by it.
    class MyTooltipWindow : public juce::Component,
                            private juce::Timer
    {
    public:
        static constexpr int kDelayMs = 750;
        static constexpr int kTickMs = 123;

        MyTooltipWindow();
        ~MyTooltipWindow() override;

        void setMillisecondsBeforeTipAppears(int newDelayMs) { delayMs = newDelayMs; }
        void showTipAt(juce::Point<int> screenPosition, const juce::String& tip);
        void hideTip();
        void paint(juce::Graphics& g) override;

        const juce::String& getTipShowing() const { return tipShowing; }
        bool isWatchingTheMouse() const { return isTimerRunning(); }

    private:
        void timerCallback() override;
        void watchTheMouse();
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent&) override { watchTheMouse(); }
        void mouseMove(const juce::MouseEvent&) override { watchTheMouse(); }
        void mouseDown(const juce::MouseEvent&) override { watchTheMouse(); }
        void mouseDrag(const juce::MouseEvent&) override { watchTheMouse(); }
        void mouseUp(const juce::MouseEvent&) override { watchTheMouse(); }

        juce::Component::SafePointer<juce::Component> lastComponentUnderMouse;
        juce::String lastTipUnderMouse, tipShowing;
        juce::Point<float> lastMousePosition;
        int delayMs = kDelayMs;
        int lastMouseClicks = 0, lastMouseWheelMoves = 0;
        juce::uint32 lastChangeTime = 0, lastHideTime = 0;
    };

    const MyTooltipWindow* getTooltipWindow() const { return tooltipWindow.get(); }

private:
    void rebuildWordmark();
    void fadePage(juce::Component& page, bool show);
    void applyAppearanceCheck();
    // A settings change may be the user's choice of appearance.
    void changeListenerCallback(juce::ChangeBroadcaster*) override { applyAppearanceCheck(); }
    enum class Offer
    {
        update,
        interrupted,
        finishFonts
    };
    void offerFirmwareUpdate(const VersionRecord& console, const VersionRecord& reference, Offer offer);
    void checkForWaitingBootloader();
    void tellUpdateFailureIfPending();

    static constexpr int kStatusIntervalMs = 200;
    static constexpr int kEffectsIntervalMs = 40;
    static constexpr int kPageFadeMs = 100;
    static constexpr int kBootloaderRecheckMs = 250;

    ApplicationWithLifeCycleSupport::LifeCycleCallbacks* lifeCycleCallbacks;
    RecordingsPage recordingsPage;
    SoundboardPage soundboardPage;
    SegmentedControl pageSelector;
    std::unique_ptr<TarvikLookAndFeel> mainLookAndFeel;
    DefaultLookAndFeelScope desktopLookAndFeel;
    juce::ComponentAnimator pageAnimator;
    juce::DrawableButton wordmarkButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    MenuBar menuModel;
    DSPEditorWIndow effectsWindow;
    FirmwareUpdateWindow firmwareUpdateWindow;
    std::unique_ptr<MyTooltipWindow> tooltipWindow;
    std::unique_ptr<SystemTheme> systemTheme;
    GuiSoundboardBehaviour soundboardBehaviour; // the hub's transfer jobs, alerts and file dialogs
    bool showsBetaMarker = isBetaBuild();
    bool bootloaderOffered = false;   // the window is up for a console waiting in its bootloader
    bool updateFailureToTell = false; // an update run ended without success; told at the next report
    bool failedAfterFlashing = false; // that run had put the new firmware in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
