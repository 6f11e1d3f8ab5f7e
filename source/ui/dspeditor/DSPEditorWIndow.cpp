/*
 * Builds the effects editor window around a DSPMainComponent and keeps the hub's `selectedChannel`
 * in step with whether the window can be seen. `applyShown` is the single path for showing and
 * hiding. Hiding takes the window off the desktop and points the poll at
 * `EffectsChannels::numChannels`, so no channel is read. Showing puts it back, brings it to the
 * front, restores the content's channel, flags `presetApplied` and resumes polling. The destructor
 * saves the position and open state, then takes the content down before the look-and-feel objects
 * it draws with.
 */
#include "dspeditor/DSPEditorWIndow.h"

#include "appearance/Palette.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

DSPEditorWIndow::DSPEditorWIndow(WindowHost& owner)
    : juce::DocumentWindow({}, Palette::panelBackground(), juce::DocumentWindow::allButtons, true),
      host(owner)
{
    setComponentID("DSPEditorWIndow");
    setUsingNativeTitleBar(false);
    setResizable(false, false);

    windowLookAndFeel = std::make_unique<TarvikLookAndFeel>();
    desktopLookAndFeel.install(*windowLookAndFeel);

    // The window owns the content through `content`, so it is installed non-owned; the `true`
    // sizes the window to fit it.
    content = std::make_unique<DSPMainComponent>(owner);
    content->setSize(DSPMainComponent::kWidth, DSPMainComponent::kHeight);
    setContentNonOwned(content.get(), true);

    const auto stored = Settings::getInstance()->getUserSettings()->getValue(SettingsKeys::dspWinPos);
    // A stored text is used only if its rectangle is exactly `kWindowHeight` tall. For example,
    // "10 20 600 390" gives 390, so the window is centred instead.
    if (stored.isNotEmpty() && storedHeight(stored) == kWindowHeight)
        restoreWindowStateFromString(stored);
    else
        centreWithSize(getWidth(), getHeight());

    // On the desktop only while shown.
    setVisible(false);
    // The constructor leaves the window hidden and off the desktop, and the poll reads no channel
    // until `applyShown(true)`.
    removeFromDesktop();
    showChannelToPoll(false);
}

void DSPEditorWIndow::showChannelToPoll(bool shown)
{
    // With no editor showing, the effects poll has no channel to read and the
    // console's USB link stays quiet.
    PodcastComms::getInstance()->selectedChannel
        = juce::uint8(shown ? content->getSelectedChannel() : EffectsChannels::numChannels);
}

void DSPEditorWIndow::minimisationStateChanged(bool isNowMinimised)
{
    juce::DocumentWindow::minimisationStateChanged(isNowMinimised);
    // A hidden window already polls no channel; only a visible window's minimise state may switch
    // the poll on or off.
    if (isVisible())
        showChannelToPoll(! isNowMinimised);
}

DSPEditorWIndow::~DSPEditorWIndow()
{
    auto* settings = Settings::getInstance();
    settings->getUserSettings()->setValue(SettingsKeys::dspWinPos, getWindowStateAsString());
    // Saved before teardown; `DSPMainComponent::refreshDeviceState` reads it back through
    // `getDspWindowOpen` to reopen the window.
    settings->setDspWindowOpen(isOnDesktopAndVisible());
    settings->writePadModes();

    // The content is detached before it is destroyed, and the look-and-feel is cleared before the
    // objects holding it are released.
    clearContentComponent();
    content.reset();
    setLookAndFeel(nullptr);
    desktopLookAndFeel.release();
    windowLookAndFeel.reset();
}

int DSPEditorWIndow::storedHeight(const juce::String& windowState)
{
    // Example: "fs 10 20 600 418" drops "fs", leaving "10 20 600 418", which parses to a height of
    // 418. Fewer than four tokens gives -1.
    auto tokens = juce::StringArray::fromTokens(windowState, false);
    tokens.removeEmptyStrings();
    if (tokens.size() > 0 && tokens[0] == "fs")
        tokens.remove(0);
    if (tokens.size() < 4)
        return -1;
    return juce::Rectangle<int>::fromString(tokens.joinIntoString(" ")).getHeight();
}

void DSPEditorWIndow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
    setBackgroundColour(juce::Colour(Palette::isDarkMode() ? 0xff262626 : 0xffebebeb));
    setOpaque(true);
    repaint();
}

void DSPEditorWIndow::applyShown(bool show)
{
    if (! show)
    {
        // The order of `removeFromDesktop` and `setVisible(false)` is the reverse of the show path
        // below.
        removeFromDesktop();
        setVisible(false);
        showChannelToPoll(false);
        return;
    }

    // `addToDesktop` runs only when needed, because the window may still be on the desktop.
    // `toFront(true)` also gives it focus.
    if (! isOnDesktop())
        addToDesktop();
    setVisible(true);
    toFront(true);
    showChannelToPoll(true);

    auto* hub = PodcastComms::getInstance();
    // The next effects poll refreshes every editor and takes a new revert point.
    hub->presetApplied = 1;
    hub->resumePolling();
}

void DSPEditorWIndow::closeButtonPressed()
{
    host.showEffectsWindow(false, true);
}

void DSPEditorWIndow::maximiseButtonPressed()
{
    // The maximise button opens the effects preset menu; the window never maximises.
    const auto bounds = getBounds();
    // Menu 1 of the host's model is the one shown. A result of 0 means dismissed, and nothing is
    // selected.
    auto menu = host.getMenuModel().getMenuForIndex(1, {});
    // The menu returns later, when the window may already be gone; the safe pointer then reads
    // null and the callback does nothing.
    juce::Component::SafePointer<DSPEditorWIndow> safe(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(getMaximiseButton()),
                       [safe, bounds](int result) {
                           if (safe == nullptr)
                               return;
                           if (result != 0)
                               safe->host.getMenuModel().menuItemSelected(result, 1);
                           // Puts back the bounds taken before the menu opened, so the window
                           // keeps its place and size.
                           safe->setBounds(bounds);
                       });
}
