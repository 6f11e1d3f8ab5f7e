/*
 * Builds the per-recording call-out: a name editor, colour swatches, the export options panel,
 * Export and Delete buttons, and the recording's overview player. Edits go to the host through a
 * weak reference, so each use checks that the host still exists. Export, delete and option changes
 * are all deferred through the AsyncUpdater: buttonClicked() and the delete dialog's callback set
 * a flag, and handleAsyncUpdate() then either starts the export or dismisses the call-out. With no
 * flag set, it just refreshes the format label.
 */
#include "recordingspage/PodcastMenuCallout.h"

#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "recordingspage/PodcastExportLauncher.h"
#include "settings/Settings.h"

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> wasteBin(juce::Colour colour)
{
    auto image = juce::Drawable::createFromImageData(BinaryData::waste_bin_svg, BinaryData::waste_bin_svgSize);
    if (image != nullptr)
        image->replaceColour(juce::Colours::black, colour);
    return image;
}
} // namespace

// The host is held weakly and the recording is copied, so the menu outlives neither the host nor a
// reused row.
PodcastMenuCallout::PodcastMenuCallout(RecordingCalloutHost& owner, const RecordingInfo& listed)
    : overviewPanel(listed), list(&owner), recording(listed)
{
    setComponentID("PodcastMenuCallout");
    nameHeading.setText(TRANS("Name"), juce::dontSendNotification);
    colourHeading.setText(TRANS("Colour"), juce::dontSendNotification);
    optionsHeading.setText(TRANS("Export Options"), juce::dontSendNotification);
    nameEditor.setText(recording.name, juce::dontSendNotification);
    // Editing starts on a single or double click, and losing focus keeps the typed text.
    nameEditor.setEditable(true, true, false);
    nameEditor.addListener(this);
    nameEditor.setComponentID("nameEditor");
    formatLabel.setJustificationType(juce::Justification::centredRight);
    formatLabel.setText(Settings::getInstance()->exportOptions.getFormatText(), juce::dontSendNotification);

    swatches.selectColour(recording.colour);
    swatches.addChangeListener(this);

    exportButton.setButtonText(TRANS("Export"));
    exportButton.addListener(this);
    deleteButton.addListener(this);
    // Recordings on a read-only volume cannot be deleted from here.
    deleteButton.setEnabled(! recording.readOnlyVolume);

    // setSize() reruns resized(), which grows or shrinks the options panel with the call-out.
    optionsPanel.onExpandedChanged = [this](bool expanded) {
        setSize(kWidth, expanded ? kExpandedHeight : kHeight);
    };
    // Deferred, so the format label is refreshed by handleAsyncUpdate().
    optionsPanel.onOptionsChanged = [this] { triggerAsyncUpdate(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &nameHeading, &nameEditor, &colourHeading, &swatches, &optionsHeading, &formatLabel, &optionsPanel,
             &exportButton, &deleteButton, &overviewPanel })
        addAndMakeVisible(c);

    if (const auto* loudness = owner.findLoudness(recording))
        overviewPanel.setLoudness(*loudness);

    applyColours();
    setSize(kWidth, kHeight);
}

PodcastMenuCallout::~PodcastMenuCallout()
{
    swatches.removeChangeListener(this);
    // The host is told the menu is gone only if it still exists.
    if (list != nullptr)
        list->menuClosed(this);
}

void PodcastMenuCallout::applyColours()
{
    const bool dark = Palette::isDarkMode();
    nameEditor.setColour(juce::Label::backgroundColourId, dark ? juce::Colour(0xff131313) : juce::Colours::white);
    nameEditor.setColour(juce::Label::textColourId, Palette::panelText());
    nameEditor.setColour(juce::Label::outlineColourId, Palette::colour(2).withAlpha(0.4f));
    colourHeading.setColour(juce::Label::textColourId, Palette::panelText());
    colourHeading.setColour(juce::Label::backgroundColourId, Palette::colour(3));
    for (auto* label : { &nameHeading, &optionsHeading, &formatLabel })
        label->setColour(juce::Label::textColourId, Palette::colour(2));

    const auto normal = Palette::colour(3).contrasting(1.0f);
    // The images are normal, mouse-over and pressed; only the resting state uses the theme's
    // contrast colour.
    deleteButton.setImages(wasteBin(normal).get(), wasteBin(juce::Colours::white).get(),
                           wasteBin(juce::Colours::white).get());
}

void PodcastMenuCallout::lookAndFeelChanged()
{
    applyColours();
}

void PodcastMenuCallout::resized()
{
    // The swatches end at y 203, so the options panel starts at 228. It is 340-203-65 = 72 pixels
    // tall when collapsed and 491-203-65 = 223 when expanded, enough for the session row, which
    // ends at 217. That keeps it above the buttons at hc-37.
    const int wc = kControlsWidth, hc = getHeight();
    nameHeading.setBounds(10, 10, 200, 23);
    nameEditor.setBounds(20, nameHeading.getBottom() + 5, 180, 27);
    colourHeading.setBounds(10, nameEditor.getBottom() + 10, 200, 23);
    swatches.setBounds(20, colourHeading.getBottom() + 5, 220, 100);
    optionsHeading.setBounds(10, swatches.getBottom() + 2, wc, 23);
    // It shares the options heading's row, right-justified and 20 pixels narrower, so the format
    // text ends up at the row's right.
    formatLabel.setBounds(10, swatches.getBottom() + 2, wc - 20, 23);
    optionsPanel.setBounds(20, swatches.getBottom() + 25, wc - 40, juce::jmax(0, hc - swatches.getBottom() - 65));
    exportButton.setBounds(wc / 2 - 90, hc - 37, 70, 30);
    deleteButton.setBounds(wc / 2 + 20, hc - 37, 70, 30);
    overviewPanel.setBounds(wc, 10, getWidth() - wc - 10, hc - 17);
}

bool PodcastMenuCallout::keyPressed(const juce::KeyPress& key)
{
    return overviewPanel.keyPressed(key);
}

void PodcastMenuCallout::parentHierarchyChanged()
{
    // On screen the keys go to the overview, so the space bar plays at once.
    juce::Component::SafePointer<RecordingOverviewView> view(&overviewPanel.view);
    // Deferred because the component may not be showing yet when its parent changes; the
    // SafePointer guards against the view being deleted before the call runs.
    juce::MessageManager::callAsync([view] {
        if (view != nullptr && view->isShowing())
            view->grabKeyboardFocus();
    });
}

void PodcastMenuCallout::labelTextChanged(juce::Label* label)
{
    if (label == &nameEditor && list != nullptr)
        list->setRecordingName(recording, nameEditor.getText());
}

void PodcastMenuCallout::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &swatches || list == nullptr)
        return;
    const int index = swatches.getLastClickedIndex();
    // A negative index means no swatch was clicked.
    if (index < 0)
        return;
    // The swatch shown is the colour the host returns, not necessarily the one clicked.
    swatches.selectColour(list->setRecordingColour(recording, swatches.getColour(index), true));
}

void PodcastMenuCallout::buttonClicked(juce::Button* button)
{
    if (button == &exportButton)
    {
        exportRequested = true;
        triggerAsyncUpdate();
        return;
    }
    if (button != &deleteButton || list == nullptr)
        return;

    // The dialog's callback may run after the menu, the host or both are gone, so it captures a
    // safe pointer, a weak reference and a copy of the recording.
    juce::Component::SafePointer<PodcastMenuCallout> self(this);
    auto safeList = list;
    const auto target = recording;
    const auto question = fillIn(TRANS("Are you sure you want to delete {name}?"), { { "name", nameEditor.getText() } });
    list->getDialogs().askOkCancel(question,
                                   TRANS("Delete"), TRANS("Cancel"), [self, safeList, target](bool confirmed) {
                                       if (confirmed && safeList != nullptr)
                                           safeList->deleteRecording(target);
                                       if (self != nullptr)
                                       {
                                           // This is set whether or not the user confirmed, so
                                           // cancelling also closes the menu.
                                           self->deleteDone = true;
                                           self->triggerAsyncUpdate();
                                       }
                                   });
}

void PodcastMenuCallout::dismiss()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PodcastMenuCallout::handleAsyncUpdate()
{
    // Export takes priority over delete; with neither flag set, only the format label is
    // refreshed.
    if (exportRequested)
    {
        exportRequested = false;
        auto safeList = list;
        // The recording is looked up again by identity; if it is no longer listed, the menu just
        // closes.
        const auto* listed = list != nullptr ? list->findRecording(recording) : nullptr;
        if (listed == nullptr)
        {
            dismiss();
            return;
        }
        // It is copied because the menu is dismissed before the queued export runs.
        const auto target = *listed;
        // From a fresh call: the job's panel closes this menu while it runs.
        juce::MessageManager::callAsync([safeList, target] {
            if (safeList == nullptr)
                return;
            // Another card with the same names may sit where this one was.
            if (! target.isUnchangedOnDisk())
            {
                // The host is told to rescan instead of exporting a recording that has changed.
                safeList->recordingChanged();
                return;
            }
            PodcastExportLauncher::exportPodcast(target, safeList->getDialogs(),
                                                 [safeList, target](const PodcastExportLauncher::Outcome& outcome) {
                                                     // Only a successful export is noted, and its
                                                     // loudness is stored only if it was measured.
                                                     if (safeList != nullptr && outcome.succeeded)
                                                         safeList->noteExported({ target }, outcome.folder);
                                                     if (safeList != nullptr && outcome.succeeded && outcome.loudness.measured)
                                                         safeList->setLoudness(target, outcome.loudness);
                                                 });
        });
        // The call-out closes right away; the queued export runs afterwards.
        dismiss();
        return;
    }
    if (deleteDone)
    {
        deleteDone = false;
        dismiss();
        return;
    }
    formatLabel.setText(Settings::getInstance()->exportOptions.getFormatText(), juce::dontSendNotification);
}
