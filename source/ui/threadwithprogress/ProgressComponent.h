#pragma once

#include "threadwithprogress/TimeRemaining.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The one progress panel shared by every background job: title, optional icon,
// status line, progress bar with percentage and Cancel. It lies over the main
// window and is modal while a job runs. Jobs drive it through ThreadWithProgress.
class ProgressComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::AsyncUpdater,
                          public juce::Timer
{
public:
    ProgressComponent();
    ~ProgressComponent() override;

    // The shared panel, or null before the first job. Message thread.
    static ProgressComponent* getSharedInstance();
    // Creates the panel on first use; it is placed over the main window when a job starts.
    static ProgressComponent& getOrCreateSharedInstance();
    // Called by the main component on its way out.
    static void deleteSharedInstance();
    // Runs fn with the shared panel, if there is one, safe from any thread
    // against the panel being deleted meanwhile. fn must not block.
    static void withSharedInstance(const std::function<void(ProgressComponent&)>& fn);

    // Milliseconds since 1970. Tests put in their own clock; an empty function restores the real one.
    using Clock = std::function<juce::int64()>;
    static void setClock(Clock clock);
    static juce::int64 now();

    // Any thread.
    void setTitle(const juce::String& title);
    void setStatusText(const juce::String& text);
    void setShowTimeRemaining(bool shouldShow);
    bool getShowTimeRemaining() const { return showTimeRemaining.load(); }
    // Clamped to 0.0001..1 so that the bar never looks idle while a job runs.
    void setPanelProgress(double value);

    // Message thread.
    void setIcon(std::unique_ptr<juce::Drawable> newIcon);
    void setCancelButtonVisible(bool shouldBeVisible);
    // A notice that takes the status line until the job ends, whatever the
    // job shows there (the application waiting for a job it may not stop).
    void setOverridingNotice(const juce::String& text);
    // Whether the user may stop the running job.
    bool isCancellable() const { return cancelButton.isVisible(); }

    // Called by ThreadWithProgress, message thread.
    void prepareForJob(const juce::String& title);
    void jobStarted();
    // The job was cancelled and is finishing: no Cancel any more, the notice
    // instead of the time remaining, and modal again until it has ended.
    void jobStopping(const juce::String& notice);
    void jobFinished();

    // What the panel shows, for its owner and for tests.
    juce::String getTitleText() const { return titleLabel.getText(); }
    juce::String getStatusLabelText() const { return statusLabel.getText(); }
    juce::String getPercentageText() const { return percentageText; }
    double getPanelProgress() const { return panelProgress; }
    bool isFinished() const { return finished; }
    bool hasIcon() const { return icon != nullptr; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::ProgressBar& getProgressBar() { return progressBar; }
    juce::Rectangle<int> getIconArea() const { return iconArea; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    static constexpr double kMinimumProgress = 0.0001;
    static constexpr int kHideDelayMs = 150;
    static constexpr int kPanelHeight = 250;
    static constexpr int kPanelMargin = 8;

private:
    void placeOverMainWindow();
    void applyTextColours();
    void setLabelText(juce::Label& label, const juce::String& text);

    // JUCE's bar creeps towards its value while its text jumps there at once,
    // so a fast job showed "11 %" over an empty bar: this one draws the value itself.
    class PanelProgressBar : public juce::ProgressBar
    {
    public:
        PanelProgressBar(double& value, const juce::String& text) : juce::ProgressBar(value), shownValue(value), shownText(text) {}
        void paint(juce::Graphics& g) override
        {
            getLookAndFeel().drawProgressBar(g, *this, getWidth(), getHeight(), shownValue, shownText);
        }

    private:
        const double& shownValue;
        const juce::String& shownText;
    };

    juce::Label titleLabel;
    juce::Label statusLabel;
    juce::TextButton cancelButton;
    double panelProgress = 0.0; // bound to the bar; written on the message thread only
    juce::String percentageText;
    PanelProgressBar progressBar{panelProgress, percentageText};
    std::unique_ptr<juce::Drawable> icon;
    juce::DropShadower shadower{juce::DropShadow(juce::Colours::black.withAlpha(0.45f), 14, {0, 4})};
    juce::Rectangle<int> iconArea;
    bool finished = false;
    TimeRemaining::Estimate estimate; // holds the start time and the last estimate
    std::atomic<bool> showTimeRemaining{true};
    juce::String overridingNotice; // message thread

    // Written by the job thread and picked up by the next async update.
    std::atomic<double> pendingProgress{0.0};
    juce::CriticalSection textLock; // guards statusText and pendingTitle
    juce::String statusText;
    juce::String pendingTitle;
    bool titlePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgressComponent)
};
