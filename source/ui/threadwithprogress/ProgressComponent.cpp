/*
 * Implements a progress panel shared through one instance pointer guarded by a lock; it is laid
 * over the main window, or floats on the desktop when no main window exists. A job calls
 * prepareForJob, then jobStarted to start the time estimate and go modal, and finally jobFinished,
 * after which a timer hides the panel; jobStopping hides Cancel and shows a notice. Worker threads
 * set the title, status and progress by storing them and triggering an async update, and
 * handleAsyncUpdate copies them to the labels and bar on the message thread. A replaceable clock
 * feeds the estimate.
 */
#include "threadwithprogress/ProgressComponent.h"

#include "appearance/Palette.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
juce::CriticalSection instanceLock; // guards sharedPanel
// Created by getOrCreateSharedInstance and deleted by deleteSharedInstance; the destructor clears
// it if the panel is deleted some other way.
ProgressComponent* sharedPanel = nullptr;

juce::CriticalSection clockLock; // guards testClock
ProgressComponent::Clock testClock;

constexpr juce::uint32 kBorderColour = 0xff7f7f7f;
constexpr int kLabelFontHeight = 20;
constexpr int kTitleFontHeight = 24;

// The main window is the top-level desktop component whose ID is "MainWindow"; if none matches,
// the result is null.
juce::Component* findMainWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != nullptr && c->getComponentID() == "MainWindow")
            return c;
    return nullptr;
}
} // namespace

ProgressComponent::ProgressComponent()
{
    for (auto* label : {&titleLabel, &statusLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(label);
    }
    titleLabel.setFont(getFont(float(kTitleFontHeight), 1));
    statusLabel.setFont(getFont(float(kLabelFontHeight), 0));

    cancelButton.setButtonText(TRANS("Cancel"));
    cancelButton.addListener(this);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(progressBar);
    shadower.setOwner(this);
}

ProgressComponent::~ProgressComponent()
{
    cancelButton.removeListener(this);
    // The lock keeps the pointer from being cleared while another thread reads it through
    // getSharedInstance or withSharedInstance.
    const juce::ScopedLock sl(instanceLock);
    if (sharedPanel == this)
        sharedPanel = nullptr;
}

ProgressComponent* ProgressComponent::getSharedInstance()
{
    const juce::ScopedLock sl(instanceLock);
    return sharedPanel;
}

ProgressComponent& ProgressComponent::getOrCreateSharedInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl(instanceLock);
    if (sharedPanel == nullptr)
        sharedPanel = new ProgressComponent();
    return *sharedPanel;
}

void ProgressComponent::deleteSharedInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ProgressComponent* panel = nullptr;
    {
        const juce::ScopedLock sl(instanceLock);
        // The pointer is taken out under the lock and deleted outside it; by then sharedPanel is
        // null, so the destructor finds nothing to clear.
        std::swap(panel, sharedPanel);
    }
    delete panel;
}

void ProgressComponent::withSharedInstance(const std::function<void(ProgressComponent&)>& fn)
{
    // fn runs with the lock held, so the panel cannot be deleted while fn uses it; with no panel
    // nothing happens.
    const juce::ScopedLock sl(instanceLock);
    if (sharedPanel != nullptr)
        fn(*sharedPanel);
}

void ProgressComponent::setClock(Clock clock)
{
    const juce::ScopedLock sl(clockLock);
    testClock = std::move(clock);
}

juce::int64 ProgressComponent::now()
{
    const juce::ScopedLock sl(clockLock);
    // An empty clock means wall-clock milliseconds.
    return testClock ? testClock() : juce::Time::currentTimeMillis();
}

void ProgressComponent::setTitle(const juce::String& title)
{
    // On the message thread the title is set at once; from other threads it is stored, and
    // titlePending tells the next async update to apply it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        setLabelText(titleLabel, title);
        return;
    }
    // Never wait for the message thread here: it may be waiting for this job to stop.
    {
        const juce::ScopedLock sl(textLock);
        pendingTitle = title;
        titlePending = true;
    }
    triggerAsyncUpdate();
}

void ProgressComponent::setStatusText(const juce::String& text)
{
    {
        const juce::ScopedLock sl(textLock);
        // Status text from any thread is stored under textLock and shown by the next async update.
        statusText = text;
    }
    triggerAsyncUpdate();
}

void ProgressComponent::setShowTimeRemaining(bool shouldShow)
{
    showTimeRemaining = shouldShow;
    triggerAsyncUpdate();
}

void ProgressComponent::setPanelProgress(double value)
{
    // Clamped to the range from kMinimumProgress to 1, so 1.5 is stored as 1.0.
    pendingProgress = juce::jlimit(kMinimumProgress, 1.0, value);
    triggerAsyncUpdate();
}

void ProgressComponent::setIcon(std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move(newIcon);
    repaint();
}

void ProgressComponent::setCancelButtonVisible(bool shouldBeVisible)
{
    cancelButton.setVisible(shouldBeVisible);
}

void ProgressComponent::prepareForJob(const juce::String& title)
{
    placeOverMainWindow();
    applyTextColours();

    // A job starts with the plain panel; it adds its own icon and options afterwards.
    icon.reset();
    showTimeRemaining = true;
    cancelButton.setVisible(true);
    overridingNotice.clear();
    {
        const juce::ScopedLock sl(textLock);
        statusText.clear();
        // Dropping any pending title stops one left over from the previous job from overwriting
        // this job's title.
        titlePending = false;
    }
    setLabelText(statusLabel, {});

    setPanelProgress(kMinimumProgress);
    setLabelText(titleLabel, title);
    setVisible(true);
    // Clearing finished and stopping the timer keeps a hide timer from the previous job from
    // hiding this panel.
    finished = false;
    stopTimer();
    repaint();
}

void ProgressComponent::jobStarted()
{
    // The estimate counts from this moment on the current clock; the panel goes modal without
    // taking keyboard focus.
    estimate.start(now());
    enterModalState(false);
}

void ProgressComponent::jobStopping(const juce::String& notice)
{
    cancelButton.setVisible(false);
    setOverridingNotice(notice);
    // Goes modal only if it is not modal already, for example when stopping begins before
    // jobStarted has run.
    if (! isCurrentlyModal(false))
        enterModalState(false);
}

void ProgressComponent::jobFinished()
{
    finished = true;
    startTimer(kHideDelayMs);
}

void ProgressComponent::placeOverMainWindow()
{
    auto* mainWindow = findMainWindow();
    if (mainWindow == nullptr)
    {
        // No main window (a job started before it exists): the panel floats on
        // its own in the middle of the screen rather than running unseen.
        if (getParentComponent() != nullptr)
            getParentComponent()->removeChildComponent(this);
        // Without a main window the panel uses a fixed width of 320 minus both margins.
        setSize(320 - 2 * kPanelMargin, kPanelHeight);
        if (! isOnDesktop())
            addToDesktop(juce::ComponentPeer::windowHasDropShadow);
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setCentrePosition(display->userArea.getCentre());
        setAlwaysOnTop(true);
        return;
    }

    if (isOnDesktop())
        removeFromDesktop();
    if (getParentComponent() != mainWindow)
        mainWindow->Component::addChildComponent(this); // not the window's content: it lies over it

    // Placed again for every job, as the window may have changed size since the last one.
    const int w = mainWindow->getWidth();
    const int h = mainWindow->getHeight();
    // The panel is centred horizontally, w minus two margins wide, and centred vertically at its
    // fixed height; for an even w, its left edge is exactly the margin.
    setBounds(w / 2 - (w - 2 * kPanelMargin) / 2, h / 2 - kPanelHeight / 2, w - 2 * kPanelMargin, kPanelHeight);
    toFront(false);
}

void ProgressComponent::applyTextColours()
{
    for (auto* label : {&titleLabel, &statusLabel})
        label->setColour(juce::Label::textColourId, Palette::panelText());
}

void ProgressComponent::lookAndFeelChanged()
{
    applyTextColours();
    repaint();
}

void ProgressComponent::setLabelText(juce::Label& label, const juce::String& text)
{
    // Text is set only when it differs, so repeated updates with the same text cause no
    // relabelling.
    if (label.getText() != text)
        label.setText(text, juce::dontSendNotification);
}

void ProgressComponent::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
    g.setColour(juce::Colour(kBorderColour));
    g.drawRect(getLocalBounds(), 1);
    if (icon != nullptr && ! iconArea.isEmpty())
        icon->drawWithin(g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void ProgressComponent::resized()
{
    // The height is split into quarters of q pixels: title in the first, icon and status in the
    // second, bar in the third, Cancel in the fourth. box clamps negative sizes to zero, so for a
    // height of 120 (q = 30) the title is 8 high and the icon area 10.
    const int w = getWidth();
    const int q = getHeight() / 4;
    auto box = [](int x, int y, int width, int height) {
        return juce::Rectangle<int>(x, y, juce::jmax(0, width), juce::jmax(0, height));
    };
    titleLabel.setBounds(box(4, 11, w - 8, q - 22));
    iconArea = box(110, q + 2, w - 220, q - 20);
    statusLabel.setBounds(box(4, q + 59, w - 8, q - 38));
    progressBar.setBounds(box(28, 2 * q + 35, w - 56, q - 40));
    cancelButton.setBounds(box(94, 3 * q + 16, w - 188, q - 32));
}

bool ProgressComponent::keyPressed(const juce::KeyPress& key)
{
    // Escape cancels only while Cancel is shown, so after jobStopping hides the button it does
    // nothing.
    if (key == juce::KeyPress::escapeKey && cancelButton.isVisible())
    {
        // Leaving the modal state with 0 is how cancellation is signalled, the same as clicking
        // Cancel.
        exitModalState(0);
        return true;
    }
    return false;
}

void ProgressComponent::buttonClicked(juce::Button* button)
{
    if (button == &cancelButton)
        exitModalState(0);
}

void ProgressComponent::handleAsyncUpdate()
{
    // Triggers that arrive before this runs collapse into one update that uses the latest stored
    // values.
    panelProgress = pendingProgress.load();
    percentageText = TimeRemaining::percentageText(panelProgress);
    progressBar.setTextToDisplay(percentageText);
    progressBar.repaint();

    juce::String status;
    {
        const juce::ScopedLock sl(textLock);
        status = statusText;
        if (titlePending)
        {
            setLabelText(titleLabel, pendingTitle);
            titlePending = false;
        }
    }

    // Priority order: a notice, then the time-remaining estimate, then the status text. While
    // showTimeRemaining is on, the status text is never shown, and an empty estimate leaves the
    // previous label in place.
    if (overridingNotice.isNotEmpty())
    {
        setLabelText(statusLabel, overridingNotice);
    }
    else if (showTimeRemaining)
    {
        const auto text = estimate.update(panelProgress, now());
        if (text.isNotEmpty())
            setLabelText(statusLabel, text);
    }
    else if (status.isNotEmpty())
    {
        setLabelText(statusLabel, status);
    }
}

void ProgressComponent::setOverridingNotice(const juce::String& text)
{
    // The notice is read without a lock in handleAsyncUpdate, so it may only be set on the message
    // thread.
    JUCE_ASSERT_MESSAGE_THREAD
    overridingNotice = text;
    triggerAsyncUpdate();
}

void ProgressComponent::timerCallback()
{
    // The timer acts only after jobFinished. It then resets the progress, leaves the modal state,
    // hides the panel and stops itself, so it fires only once.
    if (! finished)
        return;
    setPanelProgress(kMinimumProgress);
    if (isCurrentlyModal(false))
        exitModalState(0);
    setVisible(false);
    stopTimer();
}
