/*
 * Provides the firmware update window and its single page. FirmwareUpdateWindow is a
 * DocumentWindow with a native title bar. Its content is a member holder, not owned by the window,
 * that carries the wordmark button above FWPage1. The window goes on the desktop only in
 * showCentredOver and comes off in hideWindow. FWPage1 rebuilds its text on every paint from the
 * fields its owner writes. It picks one of four messages, adds the warning, and relabels the
 * second button to match. Update hides both windows through the host, pauses polling and runs an
 * UpdateFirmwareThread; the other button only hides the window.
 */
#include "firmwareupdate/FirmwareUpdateWindow.h"

#include "appearance/Palette.h"
#include "appearance/Wordmark.h"
#include "common/AppInfo.h"
#include "localisation/Localisation.h"
#include "firmwareupdate/UpdateFirmwareThread.h"
#include "podcastercomms/PodcastComms.h"
#include "tarvik_modules/fonts/TextWrapping.h"
#include "tarvik_modules/fonts/tarvikfonts.h"
#include "versions/FirmwareVersion.h"

namespace
{
// These are the same ARGB greys the language selector and the export job icon use.
constexpr juce::uint32 kDarkBackground = 0xff262626;
constexpr juce::uint32 kLightBackground = 0xffebebeb;
constexpr juce::uint32 kDarkText = 0xffcccccc;
constexpr juce::uint32 kLightText = 0xff191919;
// Separates the two sentences inside one AttributedString.
const char* const kLineBreak = "\r\n";

// Reads the mode at each call, so a change of mode shows on the next paint.
juce::Colour windowBackground() { return juce::Colour(Palette::isDarkMode() ? kDarkBackground : kLightBackground); }
} // namespace

//==============================================================================
FWPage1::FWPage1(WindowHost& owner) : host(owner)
{
    updateButton.setButtonText(TRANS("Update"));
    laterButton.setButtonText(TRANS("Later"));
    for (auto* button : { &updateButton, &laterButton })
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }
}

FWPage1::~FWPage1()
{
    updateButton.removeListener(this);
    laterButton.removeListener(this);
}

juce::AttributedString FWPage1::buildText()
{
    const auto font = getFont(kFontHeight, 0);
    const auto accent = Palette::colour(2);
    // Also true for an interrupted or fonts-only update, so in those cases the second button reads
    // "Later". With equal versions and neither flag set, it reads "No thanks".
    const bool outdated = interruptedUpdate || finishFonts || isVersionOutdated(consoleVersion, referenceVersion);

    juce::AttributedString text;
    text.setJustification(juce::Justification::centred);
    text.setWordWrap(juce::AttributedString::byWord);
    text.setLineSpacing(0.0f);

    // finishFonts is tested first, so with both flags set the fonts message wins.
    if (finishFonts)
    {
        text.append(TRANS("Your {product} has its new firmware, but its fonts were not sent.")
                            .replace("{product}", AppInfo::name())
                        + kLineBreak,
                    font, juce::Colour(Palette::isDarkMode() ? kDarkText : kLightText));
        text.append(TRANS("Would you like to finish the update now?"), font, accent);
    }
    else if (interruptedUpdate)
    {
        text.append(TRANS("The last firmware update did not complete.") + kLineBreak, font,
                    juce::Colour(Palette::isDarkMode() ? kDarkText : kLightText));
        text.append(TRANS("Would you like to update it now?"), font, accent);
    }
    else if (outdated)
    {
        text.append(fillIn(TRANS("Your firmware version {version} is out of date."),
                           { { "version", firmwareVersionText(consoleVersion) } })
                        + kLineBreak,
                    font, juce::Colour(Palette::isDarkMode() ? kDarkText : kLightText));
        text.append(TRANS("Would you like to update it now?"), font, accent);
    }
    else
    {
        text.append(fillIn(TRANS("Your firmware version {version} is up to date."),
                           { { "version", firmwareVersionText(consoleVersion) } })
                        + kLineBreak,
                    font, accent);
        text.append(TRANS("Would you like to update anyway?"), font, accent);
    }
    // Every branch ends with the warning, on a line of its own.
    text.append(kLineBreak + warningText(), font, accent);

    // buildText runs inside paint, so the label is brought in line each time the page is drawn.
    const auto laterText = outdated ? TRANS("Later") : TRANS("No thanks");
    if (laterButton.getButtonText() != laterText)
        laterButton.setButtonText(laterText);
    return text;
}

juce::String FWPage1::warningText()
{
    // The three pieces around the product name cannot follow every language's
    // word order; a translation that only has them still gets them.
    const juce::String sentence = "Please ensure your {product} is not Recording and do not unplug while the firmware is updating!";
    // With no translation loaded, the mappings are null, so the English sentence is used with
    // {product} filled in. A translation that has the whole sentence is used the same way. Only a
    // translation lacking it falls back to the three pieces.
    const auto* strings = juce::LocalisedStrings::getCurrentMappings();
    if (strings == nullptr || strings->getMappings().containsKey(sentence))
        return juce::translate(sentence).replace("{product}", AppInfo::name());
    return TRANS("Please ensure your ") + AppInfo::name()
           + TRANS(" is not Recording and do not unplug while the firmware is updating!");
}

juce::Rectangle<float> FWPage1::textArea() const
{
    // Keeps 8 pixels on each side: a width of 450 gives 434. jmax stops a page narrower than 16
    // from getting a negative width.
    return juce::Rectangle<int>(8, 0, juce::jmax(0, getWidth() - 16), kTextHeight).toFloat();
}

void FWPage1::createTextLayout(juce::TextLayout& layout)
{
    createWrappedLayout(layout, buildText(), textArea().getWidth());
}

void FWPage1::paint(juce::Graphics& g)
{
    // No background of its own: the window's fill shows through.
    juce::TextLayout layout;
    // Laid out afresh on each paint, which also refreshes the second button's label.
    createTextLayout(layout);
    layout.draw(g, textArea());
}

void FWPage1::resized()
{
    const int w = getWidth(), h = getHeight();
    // Both buttons sit 140 pixels either side of the centre. At width 450, Update spans 85 to 185
    // and the other spans 265 to 365, 50 pixels above the bottom.
    updateButton.setBounds(w / 2 - 140, h - 50, 100, 30);
    laterButton.setBounds(w / 2 + 40, h - 50, 100, 30);
}

void FWPage1::buttonClicked(juce::Button* button)
{
    if (button == &updateButton)
    {
        // Done through the host before the job is created, so the progress panel comes up with
        // both windows hidden.
        host.showEffectsWindow(false, false);
        host.showFirmwareUpdateWindow(false);
        PodcastComms::getInstance()->pausePolling();

        // finishFonts becomes the job's fontsOnly, so a console that only lacks its fonts gets
        // just the fonts phase.
        AudioUtils::UpdateFirmwareThread job(finishFonts);
        job.runThread();
        // What follows is driven by the presence monitor's reports.
        return;
    }

    // Only hides the window; the version fields and flags stay as they were for the next showing.
    if (button == &laterButton)
        host.showFirmwareUpdateWindow(false);
}

//==============================================================================
FirmwareUpdateWindow::FirmwareUpdateWindow(const juce::String& title, WindowHost& owner)
    : juce::DocumentWindow(title, windowBackground(),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      page(owner), host(owner)
{
    setComponentID("FirmwareUpdateWindow");
    // Put on the desktop only when an update is offered: a window added now
    // would be mapped by the native title bar's peer even while hidden.
    setUsingNativeTitleBar(true);
    // Gives an initial size only. setContentNonOwned below, with resize set, sizes the window to
    // the 450 by 280 content.
    centreWithSize(400, 250);

    contentHolder.addAndMakeVisible(logoButton);
    contentHolder.addAndMakeVisible(page);
    // The wordmark needs no button face of its own.
    logoButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    logoButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    // Built before the content is set, so the first layout already has an image.
    rebuildLogo();
    contentHolder.setSize(kContentWidth, kContentHeight);
    setContentNonOwned(&contentHolder, true);
}

// The holder is a member the window does not own, so it is detached before the members are
// destroyed.
FirmwareUpdateWindow::~FirmwareUpdateWindow() { clearContentComponent(); }

// These are the flags showCentredOver passes to addToDesktop.
int FirmwareUpdateWindow::getDesktopWindowStyleFlags() const { return kWindowStyle; }

void FirmwareUpdateWindow::rebuildLogo()
{
    // DrawableButton::setImages copies the drawables, so the local image can go when this returns.
    auto image = createWordmark(Palette::isDarkMode());
    logoButton.setImages(image.get(), image.get(), image.get());
}

void FirmwareUpdateWindow::lookAndFeelChanged()
{
    // Called on a mode change: the wordmark and fill are redone for the new mode before the base
    // class handles the change.
    rebuildLogo();
    setBackgroundColour(windowBackground());
    juce::DocumentWindow::lookAndFeelChanged();
}

void FirmwareUpdateWindow::paint(juce::Graphics& g) { g.fillAll(windowBackground()); }

void FirmwareUpdateWindow::resized()
{
    // The base class places the content first, so the children below are laid out within the
    // holder's size.
    juce::DocumentWindow::resized();
    // The native title bar sits outside: the content is the whole window.
    const int w = contentHolder.getWidth(), h = contentHolder.getHeight();
    // At 450 by 280, the logo is 418 by 48 at (16, 16) and the page takes the 200 pixels below y
    // 80.
    logoButton.setBounds(16, 16, juce::jmax(0, w - 32), 48);
    page.setBounds(0, 80, w, juce::jmax(0, h - 80));
}

void FirmwareUpdateWindow::showCentredOver(juce::Component& component)
{
    // hideWindow takes the window off the desktop, so each showing adds it again.
    if (! isOnDesktop())
        addToDesktop(getDesktopWindowStyleFlags());
    const auto centre = component.getScreenBounds().getCentre();
    auto bounds = getBounds().withCentre(centre);
    // The main window usually sits at the screen's left edge, and this window
    // is wider than it: keep the whole window on the display.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre))
        bounds = bounds.constrainedWithin(display->userArea);
    setBounds(bounds);
    setVisible(true);
    toFront(true);
    // Redrawn so the text reflects fields written since the last showing.
    page.repaint();
}

void FirmwareUpdateWindow::hideWindow()
{
    removeFromDesktop();
    setVisible(false);
}
