/*
 * Implements a pad tile. updateFromModel copies the name, colour, jingle size and play-mode flags
 * of this tile's slot in the current bank from the hub's model, or resets them when disconnected.
 * setName and setColour change the local copy and optionally send it to the console. paint fills a
 * rounded tile whose colours depend on whether it is lit. Clicks and file drags go to the
 * listeners, and the dragged files are first narrowed to those matching the audio wildcard.
 */
#include "soundboardpage/SoundboardPad.h"

#include "appearance/Palette.h"
#include "menu/ApplicationActions.h"
#include "podcastercomms/PodcastComms.h"
#include "soundboard/SoundboardViewRules.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr float kDisconnectedAlpha = 0.5f;
constexpr juce::uint32 kOutlineDark = 0xFFB3B3B3;
constexpr juce::uint32 kOutlineLight = 0xFF7F7F7F;
} // namespace

SoundboardPad::SoundboardPad(int number) : padNumber(number), colour(PadState::defaultColour)
{
    // This is explicitly the Component's name, not the pad name that the two-argument setName
    // keeps.
    juce::Component::setName("Recordings");
}

int SoundboardPad::getModelIndex() const
{
    // The model turns the tile's number into an index within its current bank, so the result
    // changes when the bank does.
    return PodcastComms::getInstance()->soundboard.padIndexInCurrentBank(padNumber);
}

void SoundboardPad::updateFromModel(bool connected)
{
    if (connected)
    {
        const auto pad = PodcastComms::getInstance()->soundboard.getPad(getModelIndex());
        jingleSize = pad.jingleSize;
        bleep = PlayModes::isBleep(pad.playMode);
        trashTalk = PlayModes::isTrashTalk(pad.playMode);
        if (pad.colour != colour)
        {
            colour = pad.colour;
            repaint();
        }
        // false: a name that came from the console is not sent back to it. setName also clears any
        // preview name.
        setName(pad.name, false);
    }
    else
    {
        // Disconnected tiles show the default colour and no name, and they are unlit, because a
        // jingle size of 0 and both flags false make isLit false.
        colour = PadState::defaultColour;
        jingleSize = 0;
        bleep = trashTalk = false;
        name.clear();
        previewName.clear();
    }
    setEnabled(connected);
    // A disconnected tile is disabled, so clicks and drags ignore it, and it is drawn at half
    // opacity.
    setAlpha(connected ? 1.0f : kDisconnectedAlpha);
    repaint();
}

void SoundboardPad::setName(const juce::String& newName, bool sendToConsole)
{
    // The name is cut first, so the comparison sees what would really be kept. An unchanged name
    // returns before anything is sent, but the preview is cleared even then.
    const auto cut = limitPadName(newName);
    previewName.clear();
    if (cut == name)
        return;
    name = cut;
    repaint();
    if (sendToConsole)
        PodcastComms::getInstance()->setPadName(getModelIndex(), name);
}

void SoundboardPad::setColour(juce::uint32 newColour, bool sendToConsole)
{
    if (newColour == colour)
        return;
    colour = newColour;
    repaint();
    if (sendToConsole)
        PodcastComms::getInstance()->setPadColour(getModelIndex(), colour, true);
}

void SoundboardPad::setPreviewName(const juce::String& newName)
{
    // A preview name is drawn instead of the real name until an empty preview or a setName clears
    // it.
    previewName = limitPadName(newName);
    repaint();
}

bool SoundboardPad::isLit() const
{
    // A pad is lit when it has a sound or plays in bleep or trash-talk mode; only lit pads show
    // their chosen colour.
    return jingleSize > 0 || bleep || trashTalk;
}

juce::Colour SoundboardPad::getFillColour() const
{
    // An unlit pad fills with the fixed grey kUnlitColour, whatever colour is stored.
    return juce::Colour(isLit() ? SoundboardView::displayColourFor(colour) : kUnlitColour);
}

juce::Colour SoundboardPad::getTextColour() const
{
    // Black text is used only on a lit pad whose colour the view rules say needs it; every other
    // case gets white.
    if (isLit() && SoundboardView::wantsBlackText(colour))
        return juce::Colours::black;
    return juce::Colours::white;
}

void SoundboardPad::paint(juce::Graphics& g)
{
    const auto inner = getLocalBounds().reduced(kInset);
    g.setColour(getFillColour());
    g.fillRoundedRectangle(inner.toFloat(), kCornerRadius);
    // A very bright lit pad gets a one-pixel outline in the appearance's grey, so its edge still
    // shows against the page.
    if (isLit() && SoundboardView::isVeryBright(colour))
    {
        g.setColour(juce::Colour(Palette::isDarkMode() ? kOutlineDark : kOutlineLight));
        // Half a pixel in, so the line covers whole pixels.
        g.drawRoundedRectangle(inner.toFloat().reduced(0.5f), kCornerRadius, 1.0f);
    }

    g.setColour(getTextColour());
    // The font height scales with the tile: a pad 100 pixels high gets a 16-pixel font.
    g.setFont(getFont(kTextShare * float(getHeight()), 0));
    // The text is fitted into at most kMaxTextLines lines, and a minimum scale of 1.0 means it is
    // never squeezed sideways.
    g.drawFittedText(previewName.isNotEmpty() ? previewName : name, inner, juce::Justification::centred,
                     kMaxTextLines, 1.0f);
}

void SoundboardPad::mouseDown(const juce::MouseEvent&)
{
    auto* hub = PodcastComms::getInstance();
    // A click on bank 0 while the console is busy is ignored, and so is a click on a disabled pad;
    // any other click asks the listeners to open the editor.
    if (hub->soundboard.getCurrentBank() == 0 && hub->consoleBusy.load() != 0)
        return;
    if (! isEnabled())
        return;
    listeners.call([this](Listener& l) { l.editRequested(this); });
}

//==============================================================================
bool SoundboardPad::dragsAreWelcome()
{
    auto* hub = PodcastComms::getInstance();
    const bool busyOnFirstBank = hub->soundboard.getCurrentBank() == 0 && hub->consoleBusy.load() != 0;
    // Any modal component, such as an alert or the call-out pad editor, blocks drags.
    return ! busyOnFirstBank && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

bool SoundboardPad::isInterestedInFileDrag(const juce::StringArray& files)
{
    // The pad wants a drag only if at least one file matches the audio wildcard; the enter, exit
    // and drop callbacks pass on only the matching files.
    return dragsAreWelcome() && isEnabled()
        && ! SoundboardView::acceptedFiles(files, ApplicationActions::get().audioFileWildcard()).isEmpty();
}

void SoundboardPad::fileDragEnter(const juce::StringArray& files, int, int)
{
    const auto accepted = SoundboardView::acceptedFiles(files, ApplicationActions::get().audioFileWildcard());
    listeners.call([this, &accepted](Listener& l) { l.filesDraggedOverPad(this, accepted); });
}

void SoundboardPad::fileDragExit(const juce::StringArray& files)
{
    const auto accepted = SoundboardView::acceptedFiles(files, ApplicationActions::get().audioFileWildcard());
    listeners.call([this, &accepted](Listener& l) { l.fileDragExitedPad(this, accepted); });
}

void SoundboardPad::filesDropped(const juce::StringArray& files, int, int)
{
    const auto accepted = SoundboardView::acceptedFiles(files, ApplicationActions::get().audioFileWildcard());
    listeners.call([this, &accepted](Listener& l) { l.filesDroppedOnPad(this, accepted); });
}
