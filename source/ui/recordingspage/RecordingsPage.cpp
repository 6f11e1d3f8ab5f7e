/*
 * Lays out the Podcasts page and keeps its parts in step: the transfer-mode switch and its label,
 * a notice naming cards that do not answer, the recordings list and the action bar. The list
 * drives the page: each change it broadcasts reaches changeListenerCallback, which rewrites the
 * notice and updates the action bar. Both of these re-run resized only when a part's visibility
 * flips, because resized takes the notice's and bar's heights out of the list's. The switch
 * follows PodcastComms news through updateSwitch, and a click on it is confirmed through the
 * dialogs object before the hub is told. The page owns the dialogs and lends them to the list by
 * reference, so replacing them must go through setDialogs.
 */
#include "recordingspage/RecordingsPage.h"

#include "appearance/Palette.h"
#include "devicemanager/DeviceManager.h"
#include "localisation/Localisation.h"
#include "recordingspage/BatchExportLauncher.h"

#include <BinaryData.h>

namespace
{
// The switch sits a fixed offset right of the page's centre, and resized ends the label exactly
// where the switch begins.
constexpr int kSwitchOffsetX = 50, kSwitchY = 1, kSwitchWidth = 38, kSwitchHeight = 22;
constexpr int kLabelWidth = 200, kLabelHeight = 24;
// The not-responding notice, between the switch and the list: its text lines
// up with the rows' and is about their size (the look and feel sizes a
// label's font by its height).
constexpr int kNoticeX = 18, kNoticeHeight = 20;

// Gives null when there is no DeviceManager instance; callers treat that the same as a console
// that is not connected.
ConsoleProtocol* consoleProtocol()
{
    auto* manager = DeviceManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->protocol.get() : nullptr;
}
} // namespace

RecordingsPage::RecordingsPage()
    : RecordingsPage(makeSystemVolumeSource(), std::make_unique<SystemRecordingsDialogs>())
{
}

// dialogs is declared before list in the class, so it is already set when the list is handed
// *dialogs; the list keeps only a pointer to that object.
RecordingsPage::RecordingsPage(std::shared_ptr<MountedVolumeSource> volumes, std::unique_ptr<RecordingsDialogs> dialogsToUse)
    : dialogs(std::move(dialogsToUse)), list(std::move(volumes), *dialogs)
{
    setName("RecordingsPage");
    setComponentID("RecordingsPage");

    transferModeSwitch.setComponentID("IOSStyle");
    transferModeSwitch.addListener(this);
    // The switch starts hidden; updateSwitch shows it only while a console is connected and its
    // firmware is not outdated.
    addChildComponent(transferModeSwitch);

    transferModeLabel.setText(TRANS("Podcast Transfer Mode"), juce::dontSendNotification);
    transferModeLabel.setJustificationType(juce::Justification::centredRight);
    transferModeLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(transferModeLabel);

    notRespondingLabel.setComponentID("NotRespondingLabel");
    notRespondingLabel.setJustificationType(juce::Justification::centredLeft);
    notRespondingLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    notRespondingLabel.setMinimumHorizontalScale(1.0f);
    // Hidden until changeListenerCallback finds a card that does not respond.
    addChildComponent(notRespondingLabel);

    // The list and the action bar also start hidden; resized reads their visibility to share out
    // the page's height.
    addChildComponent(list);
    list.addChangeListener(this);
    addChildComponent(actionBar);
    actionBar.onExport = [this] { exportMarked(); };
    actionBar.onClear = [this] { list.clearMarks(); };
    actionBar.onSelectNew = [this] { list.markRows(list.getNewRecordings()); };
    // This uses getInstance, while the destructor uses getInstanceWithoutCreating, so that tearing
    // the page down does not create the hub.
    PodcastComms::getInstance()->addListener(this);
    // Called once here so the empty-card picture and the label colours exist before the first
    // paint.
    lookAndFeelChanged();
    updateSwitch();
}

RecordingsPage::~RecordingsPage()
{
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->removeListener(this);
    list.removeChangeListener(this);
    transferModeSwitch.removeListener(this);
}

void RecordingsPage::setDialogs(std::unique_ptr<RecordingsDialogs> newDialogs)
{
    // The old dialogs object is destroyed here, so the list must be pointed at the new one before
    // anything asks it for dialogs.
    dialogs = std::move(newDialogs);
    list.setDialogs(*dialogs);
}

void RecordingsPage::lookAndFeelChanged()
{
    // The picture is rebuilt on each look-and-feel change so that its black can be recoloured from
    // the current palette; if it is null, paint skips it.
    emptyPicture = juce::Drawable::createFromImageData(BinaryData::no_recordings_svg, BinaryData::no_recordings_svgSize);
    if (emptyPicture != nullptr)
        emptyPicture->replaceColour(juce::Colours::black, Palette::colour(2).withMultipliedAlpha(0.6f));
    transferModeLabel.setColour(juce::Label::textColourId, Palette::colour(2));
    notRespondingLabel.setColour(juce::Label::textColourId, Palette::colour(2));
    repaint();
}

void RecordingsPage::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // A hung card reader or network share is named, so an empty list is not
    // taken for an empty card.
    juce::StringArray names;
    for (const auto& root : list.getCatalogue().getNotResponding())
        names.add(root.getFileName().isNotEmpty() ? root.getFileName() : root.getFullPathName());
    // Example: two roots named A and B give "A, B is not responding". A root whose file name is
    // empty, such as a drive root, is shown by its full path instead.
    const auto text = names.isEmpty() ? juce::String()
                                      : fillIn(TRANS("{card} is not responding"), { { "card", names.joinIntoString(", ") } });
    notRespondingLabel.setText(text, juce::dontSendNotification);
    notRespondingLabel.setTooltip(text);
    // resized runs only when the notice's visibility flips, since showing it moves the list down
    // by kNoticeHeight.
    if (notRespondingLabel.isVisible() != text.isNotEmpty())
    {
        notRespondingLabel.setVisible(text.isNotEmpty());
        resized();
    }
    updateActionBar();
    repaint();
}

juce::Rectangle<float> RecordingsPage::getEmptyPictureArea() const
{
    const int w = getWidth(), h = getHeight();
    // Example: on a page 600 pixels high, s = 100, giving a 100x100 square centred across the page
    // with its top at 300 - 150 = 150, just above the middle.
    const int s = h / 6;
    return juce::Rectangle<int>(w / 2 - s / 2, h / 2 - s - s / 2, s, s).toFloat();
}

void RecordingsPage::paint(juce::Graphics& g)
{
    g.fillAll(Palette::panelBackground());
    // The empty-card picture shows only while the list is hidden.
    if (emptyPicture != nullptr && ! list.isVisible())
        emptyPicture->drawWithin(g, getEmptyPictureArea(), juce::RectanglePlacement::centred, 1.0f);
}

void RecordingsPage::resized()
{
    const int w = getWidth(), h = getHeight();
    const int noticeHeight = notRespondingLabel.isVisible() ? kNoticeHeight : 0;
    // A hidden notice gets zero height, so the list then starts right at kListTop.
    notRespondingLabel.setBounds(kNoticeX, kListTop, juce::jmax(0, w - 2 * kNoticeX), noticeHeight);
    // The action line takes the bottom of the page from the list while it shows.
    const int barHeight = actionBar.isVisible() ? RecordingsActionBar::kHeight : 0;
    // Example: on a page 500 pixels high with the notice and bar both showing, the list is 500 -
    // 34 - 20 - RecordingsActionBar::kHeight high; the result is clamped at zero.
    list.setBounds(0, kListTop + noticeHeight, w, juce::jmax(0, h - kListTop - noticeHeight - barHeight));
    actionBar.setBounds(0, h - barHeight, w, barHeight);
    transferModeSwitch.setBounds(w / 2 + kSwitchOffsetX, kSwitchY, kSwitchWidth, kSwitchHeight);
    transferModeLabel.setBounds(transferModeSwitch.getX() - kLabelWidth, transferModeSwitch.getY(), kLabelWidth, kLabelHeight);
}

void RecordingsPage::updateActionBar()
{
    const bool wasVisible = actionBar.isVisible();
    // Marked rows take priority over the offer of new recordings, and new recordings are offered
    // only while the list is visible.
    const auto fresh = list.getNewRecordings();
    if (list.isMarking())
        actionBar.showMarked(static_cast<int>(list.getMarkedRecordings().size()));
    else if (! fresh.empty() && list.isVisible())
        actionBar.showNew(static_cast<int>(fresh.size()));
    else
        actionBar.showNothing();
    if (actionBar.isVisible() != wasVisible)
        resized();
}

void RecordingsPage::exportMarked()
{
    // The export finishes later, so the callback first checks that the page still exists before
    // touching the list.
    juce::Component::SafePointer<RecordingsPage> self(this);
    BatchExportLauncher::exportRecordings(list.getMarkedRecordings(), *dialogs, [self](const BatchExportLauncher::Outcome& outcome) {
        if (self == nullptr || ! outcome.started)
            return;
        // outcome.exported is noted even when the job was cancelled; only a job that was not
        // cancelled clears the marks.
        self->list.noteExported(outcome.exported, outcome.folder);
        if (! outcome.cancelled)
            self->list.clearMarks();
    });
}

void RecordingsPage::startRescanning()
{
    list.startRescanning();
}

void RecordingsPage::stopRescanning()
{
    list.stopRescanning();
}

void RecordingsPage::soundboardChanged(bool)
{
    updateSwitch();
}

void RecordingsPage::updateSwitch()
{
    auto* protocol = consoleProtocol();
    // Without a connected console on current firmware, the switch and label are hidden and the
    // toggle state is left as it was.
    const bool present = protocol != nullptr && protocol->isConnected() && ! protocol->isFirmwareOutdated();
    transferModeSwitch.setVisible(present);
    transferModeLabel.setVisible(present);
    if (! present)
        return;
    const auto* hub = PodcastComms::getInstanceWithoutCreating();
    const bool busy = hub != nullptr && hub->consoleBusy.load() != 0;
    transferModeSwitch.setToggleState(protocol->isFirstProduct.load() != 0 && ! busy, juce::dontSendNotification);
}

void RecordingsPage::buttonClicked(juce::Button* button)
{
    if (button != &transferModeSwitch)
        return;
    // The click has already flipped the switch; off means into transfer mode.
    const bool enter = ! transferModeSwitch.getToggleState();
    const auto question = enter ? TRANS("Are you sure you would like to switch to Podcast Transfer Mode?")
                                : TRANS("Are you sure you would like to leave Podcast Transfer Mode?");
    juce::Component::SafePointer<RecordingsPage> self(this);
    // On OK, the switch is set to the value of enter, which is the opposite of the state the click
    // left it in.
    dialogs->askOkCancel(question, TRANS("OK"), TRANS("Cancel"), [self, enter](bool ok) {
        if (! ok || self == nullptr)
            return;
        auto* hub = PodcastComms::getInstance();
        hub->pausePolling();
        if (enter)
            hub->enterPodcastTransferMode();
        else
            hub->leavePodcastTransferMode();
        self->transferModeSwitch.setToggleState(enter, juce::dontSendNotification);
    });
}
